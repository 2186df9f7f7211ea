#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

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

// No answer will come: the input ended, or a stop signal arrived.
inline bool noMoreAnswers(const Answer& answer) {
  return answer.kind == AnswerKind::EndOfInput || answer.kind == AnswerKind::Interrupted;
}
