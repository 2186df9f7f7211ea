#include "console.h"

#include <unistd.h>

#include "file_system.h"

// A failed write to the terminal has nowhere left to be reported.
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
