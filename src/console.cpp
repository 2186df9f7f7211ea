#include "console.h"

#include <cerrno>
#include <unistd.h>

namespace {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report it
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void writeOut(std::string_view text) { writeAll(STDOUT_FILENO, text); }

void writeErr(std::string_view text) { writeAll(STDERR_FILENO, text); }

void sayLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  writeOut(text);  // one write, so the line cannot be split by a child's output
}

Answer readAnswer(std::FILE* in, std::string_view prompt) {
  writeOut(prompt);
  Answer answer;
  bool readAnything = false;
  bool tooLong = false;
  int c;
  while ((c = std::getc(in)) != EOF) {
    readAnything = true;
    if (c == '\n') break;
    if (answer.text.size() < maxAnswerBytes + 1) {
      answer.text.push_back(static_cast<char>(c));
    } else {
      tooLong = true;  // keep reading to the line's end, keeping nothing more
    }
  }
  if (!readAnything) return Answer{AnswerKind::EndOfInput, {}};
  if (c == '\n' && !answer.text.empty() && answer.text.back() == '\r') answer.text.pop_back();
  if (tooLong || answer.text.size() > maxAnswerBytes) return Answer{AnswerKind::TooLong, {}};
  answer.kind = AnswerKind::Line;
  return answer;
}
