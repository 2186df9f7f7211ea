#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// Output goes straight to the file descriptors, never through a buffer, so
// prompts show before an answer is read and our lines keep their place among
// the lines of the programs we start.
void writeOut(std::string_view text);
void writeErr(std::string_view text);
void sayLine(std::string_view line);

// 0, or the errno of the first write to standard output that failed (a closed
// pipe, a full disk): the run goes on, and ends with status 1.
int outputLostBy();
inline bool outputWasLost() { return outputLostBy() != 0; }

// Answer lines longer than this are read to their end and rejected.
inline constexpr std::size_t maxAnswerBytes = 65536;

// Interrupted: a stop signal arrived while waiting for the line.
enum class AnswerKind { Line, TooLong, EndOfInput, Interrupted };

struct Answer {
  AnswerKind kind = AnswerKind::EndOfInput;
  std::string text;  // the line without its line feed (and a carriage return before it)
};

// Prints the prompt (no line break) and reads exactly one line from `in`.
// Interrupted as soon as a stop signal is pending, even with a line at hand.
Answer readAnswer(std::FILE* in, std::string_view prompt);

// Why a question was left without an answer.
enum class Unanswered { InputEnded, Interrupted, TooManyInvalid };

// When the answers do not come from a terminal, this many rejected answers
// in a row to one question end the run: a script that feeds the wrong
// answers (or `yes`) would otherwise never end.
inline constexpr int maxRejectedAnswersInARow = 10;

// Counts the rejected answers to one question.
struct Rejections {
  bool interactive = true;  // at a terminal there is no limit
  int inARow = 0;
};
// Counts one more; true when that was one too many.
inline bool oneMoreRejection(Rejections& rejections) {
  return !rejections.interactive && ++rejections.inARow >= maxRejectedAnswersInARow;
}

template <typename T>
using Asked = std::variant<T, Unanswered>;

// Asks one question until `accept` (the answer line to an optional value)
// takes an answer; `rejected` is printed for every other answer, and
// `before` ahead of each prompt.
template <typename Accept>
auto ask(std::FILE* in, Rejections rejections, std::string_view prompt, std::string_view rejected, Accept accept,
         void (*before)() = nullptr) -> Asked<typename decltype(accept(std::string_view{}))::value_type> {
  for (;;) {
    if (before) before();
    Answer answer = readAnswer(in, prompt);
    if (answer.kind == AnswerKind::EndOfInput) return Unanswered::InputEnded;
    if (answer.kind == AnswerKind::Interrupted) return Unanswered::Interrupted;
    // A line too long matches no answer.
    if (answer.kind == AnswerKind::Line) {
      if (auto accepted = accept(answer.text)) return *accepted;
    }
    sayLine(rejected);
    if (oneMoreRejection(rejections)) return Unanswered::TooManyInvalid;
  }
}
