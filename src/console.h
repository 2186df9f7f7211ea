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

// Whether a write to standard output has failed (a closed pipe, a full disk):
// the run goes on, and ends with status 1.
bool outputWasLost();

// Answer lines longer than this are read to their end and rejected.
inline constexpr std::size_t maxAnswerBytes = 65536;

// Interrupted: a stop signal arrived while waiting for the line.
enum class AnswerKind { Line, TooLong, EndOfInput, Interrupted };

struct Answer {
  AnswerKind kind = AnswerKind::EndOfInput;
  std::string text;  // the line without its line feed (and a carriage return before it)
};

// Prints the prompt (no line break) and reads exactly one line from `in`.
Answer readAnswer(std::FILE* in, std::string_view prompt);
