#include "console.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

// Set once by main before anything is read or written; only read after that.
StopCheck stopCheck{};

// The first failed write to standard output; set once, read at the end.
int lostOutput = 0;
bool openLine = false;

// When the grace for output after a stop ends; unset until a stop is seen.
bool graceStarted = false;
timespec graceEnd{};

int stopPending() { return stopCheck.pending ? stopCheck.pending() : 0; }

timespec now() {
  timespec time{};
  ::clock_gettime(CLOCK_MONOTONIC, &time);
  return time;
}

// What is left of the grace; false when nothing is.
bool graceLeft(timespec& left) {
  if (!graceStarted) {
    graceStarted = true;
    graceEnd = now();
    graceEnd.tv_sec += stopGraceMilliseconds / 1000;
    graceEnd.tv_nsec += (stopGraceMilliseconds % 1000) * 1'000'000L;
    if (graceEnd.tv_nsec >= 1'000'000'000L) {
      graceEnd.tv_sec += 1;
      graceEnd.tv_nsec -= 1'000'000'000L;
    }
  }
  timespec current = now();
  left.tv_sec = graceEnd.tv_sec - current.tv_sec;
  left.tv_nsec = graceEnd.tv_nsec - current.tv_nsec;
  if (left.tv_nsec < 0) {
    left.tv_sec -= 1;
    left.tv_nsec += 1'000'000'000L;
  }
  return left.tv_sec >= 0;
}

// Waits until the descriptor is ready for `events` (or in a state that the
// next read or write reports); false when it gives up. The stop signals are
// blocked from the look at the flag until ppoll takes them as its own to end
// the wait, so that none can arrive unnoticed in between and leave the wait
// without an end. With a stop pending: a reader gives up at once, a writer
// once the grace has run out.
bool waitFor(int fd, short events, bool readerGivesUp) {
  // Ready already, as a pipe or terminal usually is: a look that cannot
  // wait needs no guard against a stop arriving meanwhile.
  if (!stopPending()) {
    pollfd ready{fd, events, 0};
    if (::poll(&ready, 1, 0) > 0) return true;
  }
  for (;;) {
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &stopCheck.signals, &previous);
    timespec left{};
    const timespec* timeout = nullptr;
    if (stopPending()) {
      if (readerGivesUp || !graceLeft(left)) {
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        return false;
      }
      timeout = &left;
    }
    pollfd watched{fd, events, 0};
    int result = ::ppoll(&watched, 1, timeout, &previous);
    int error = errno;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (result > 0) return true;
    if (result == 0) return false;                    // the grace ran out
    if (error != EINTR && error != EAGAIN) return true;  // the call itself will say what is wrong
  }
}

// Writes every byte; returns 0 or the errno of the failure (ETIMEDOUT when
// the grace after a stop ran out).
int writeWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    if (!waitFor(fd, POLLOUT, false)) return ETIMEDOUT;
    // No more than a pipe takes at once: once it has room for that, the
    // write does not wait.
    ssize_t written = ::write(fd, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Takes `count` bytes off the front of the buffer.
void consume(Input& in, std::size_t count) { in.buffered.erase(0, count); }

// Reads more into the buffer; false when a stop signal ended the wait.
bool readMore(Input& in) {
  if (!waitFor(in.fd, POLLIN, true)) return false;
  char chunk[65536];
  ssize_t got = ::read(in.fd, chunk, sizeof chunk);
  if (got > 0) {
    in.buffered.append(chunk, static_cast<std::size_t>(got));
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    in.ended = true;  // a read error ends the answers as the end does
  }
  return true;
}

}  // namespace

void setStopCheck(const StopCheck& check) { stopCheck = check; }

void writeOut(std::string_view text) {
  if (text.empty()) return;
  openLine = text.back() != '\n';
  int error = writeWhole(STDOUT_FILENO, text);
  if (error != 0 && lostOutput == 0) lostOutput = error;
}

// A failed write to standard error has nowhere left to be reported.
void writeErr(std::string_view text) { writeWhole(STDERR_FILENO, text); }

void sayLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  writeOut(text);  // one write, so the line cannot be split by a child's output
}

bool lineLeftOpen() { return openLine; }

int outputLostBy() { return lostOutput; }

Answer readAnswer(Input& in, std::string_view prompt) {
  writeOut(prompt);
  for (;;) {
    if (stopPending()) return Answer{AnswerKind::Interrupted, {}};
    const std::size_t end = in.buffered.find('\n');
    const std::size_t before = end == std::string::npos ? in.buffered.size() : end;
    if (in.inLongLine) {
      // Another whole block of the same line is another rejected answer.
      if (in.longLineBytes + before > maxAnswerBytes) {
        consume(in, maxAnswerBytes + 1 - in.longLineBytes);
        in.longLineBytes = 0;
        return Answer{AnswerKind::TooLong, {}};
      }
      if (end != std::string::npos) {
        consume(in, end + 1);
        in.inLongLine = false;
        in.longLineBytes = 0;
        continue;
      }
      in.longLineBytes += before;
      in.buffered.clear();
    } else if (before > maxAnswerBytes) {
      // Rejected without waiting for the line's end, which may never come.
      consume(in, maxAnswerBytes + 1);
      in.inLongLine = true;
      return Answer{AnswerKind::TooLong, {}};
    } else if (end != std::string::npos || (in.ended && !in.buffered.empty())) {
      Answer answer{AnswerKind::Line, in.buffered.substr(0, before)};
      consume(in, end == std::string::npos ? before : end + 1);
      if (end != std::string::npos && answer.text.ends_with('\r')) answer.text.pop_back();
      return answer;
    }
    if (in.ended) return Answer{AnswerKind::EndOfInput, {}};
    if (!readMore(in)) return Answer{AnswerKind::Interrupted, {}};
  }
}
