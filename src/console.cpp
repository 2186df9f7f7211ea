#include "console.h"

#include <cerrno>
#include <unistd.h>

#include "file_system.h"
#include "signals.h"

namespace {

// The first failed write to standard output; set once, read at the end.
int lostOutput = 0;

}  // namespace

void writeOut(std::string_view text) {
  int error = writeAll(STDOUT_FILENO, text);
  if (error != 0 && lostOutput == 0) lostOutput = error;
}

// A failed write to standard error has nowhere left to be reported.
void writeErr(std::string_view text) { writeAll(STDERR_FILENO, text); }

void sayLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  writeOut(text);  // one write, so the line cannot be split by a child's output
}

int outputLostBy() { return lostOutput; }

Answer readAnswer(std::FILE* in, std::string_view prompt) {
  writeOut(prompt);
  Answer answer;
  bool readAnything = false;
  bool tooLong = false;
  int c;
  for (;;) {
    if (pendingInterruption()) return Answer{AnswerKind::Interrupted, {}};
    c = std::getc(in);
    if (c == EOF) {
      // A handler ran while read() waited; only a stop signal ends the wait.
      if (std::ferror(in) && errno == EINTR) {
        std::clearerr(in);
        continue;
      }
      break;
    }
    readAnything = true;
    if (c == '\n') break;
    if (answer.text.size() < maxAnswerBytes + 1) {
      answer.text.push_back(static_cast<char>(c));
    } else {
      tooLong = true;  // keep reading to the line's end, keeping nothing more
    }
  }
  if (pendingInterruption()) return Answer{AnswerKind::Interrupted, {}};
  if (!readAnything) return Answer{AnswerKind::EndOfInput, {}};
  if (c == '\n' && !answer.text.empty() && answer.text.back() == '\r') answer.text.pop_back();
  if (tooLong || answer.text.size() > maxAnswerBytes) return Answer{AnswerKind::TooLong, {}};
  answer.kind = AnswerKind::Line;
  return answer;
}
