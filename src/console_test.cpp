#include "console.h"

#include <chrono>
#include <cstdint>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <vector>

#include "signals.h"
#include "test_support.h"

using test_support::exitStatusOf;
using test_support::runInChild;
using test_support::waitsInSystemCall;

namespace {

void noteSignal(int) {}

// Waits until the signal is no longer pending for the process (its handler
// has run, or the process has ended), at most 10 s.
bool delivered(pid_t pid, int signal) {
  const std::uint64_t bit = std::uint64_t{1} << (signal - 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::uint64_t pending = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) pending |= std::stoull(line.substr(7), nullptr, 16);
    }
    if ((pending & bit) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST(ReadAnswer, OnlyAStopSignalEndsTheWaitForALine) {
  struct Case {
    int signal;
    AnswerKind expected;
  };
  // SIGWINCH has a handler that does not restart the wait either: it must not
  // count as an interruption.
  for (const Case& c : {Case{SIGWINCH, AnswerKind::Line}, Case{SIGTERM, AnswerKind::Interrupted},
                        Case{SIGINT, AnswerKind::Interrupted}, Case{SIGUSR1, AnswerKind::Interrupted}}) {
    SCOPED_TRACE(c.signal);
    // A socket, so that the line can be sent after an interrupted child has
    // gone without a SIGPIPE for the tests.
    int answers[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, answers), 0);
    pid_t child = runInChild([&] {
      ::close(answers[1]);
      ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
      installSignalHandling();
      setStopCheck(StopCheck{pendingInterruption, caughtStopSignals()});
      struct sigaction action {};
      action.sa_handler = noteSignal;
      ::sigaction(SIGWINCH, &action, nullptr);
      Input in{answers[0]};
      Answer answer = readAnswer(in, "prompt: ");
      return static_cast<int>(answer.kind) + (answer.text == "shop" ? 10 : 0);
    });
    ::close(answers[0]);
    EXPECT_TRUE(waitsInSystemCall(child, SYS_ppoll, 10));  // for the line
    ::kill(child, c.signal);
    // The line comes once the signal has ended the read: a stop signal must
    // not wait for it, another signal must not lose it.
    EXPECT_TRUE(delivered(child, c.signal));
    ::send(answers[1], "shop\n", 5, MSG_NOSIGNAL);
    ::close(answers[1]);
    EXPECT_EQ(exitStatusOf(child), static_cast<int>(c.expected) + (c.expected == AnswerKind::Line ? 10 : 0));
  }
}

// Every answer the input gives, up to its end, as "line:<text>" or "too long".
std::vector<std::string> answersIn(const std::string& input) {
  Input in{test_support::readableFrom(input)};
  int savedOut = ::dup(STDOUT_FILENO);
  ::dup2(::open("/dev/null", O_WRONLY | O_CLOEXEC), STDOUT_FILENO);  // the prompts
  std::vector<std::string> answers;
  for (int i = 0; i < 100; ++i) {
    Answer answer = readAnswer(in, "? ");
    if (answer.kind == AnswerKind::EndOfInput) break;
    answers.push_back(answer.kind == AnswerKind::Line ? "line:" + answer.text : "too long");
  }
  ::dup2(savedOut, STDOUT_FILENO);
  ::close(savedOut);
  ::close(in.fd);
  return answers;
}

TEST(ReadAnswer, ALineLongerThanTheBoundIsRejectedBlockByBlockAndItsTailIsNoAnswer) {
  using Answers = std::vector<std::string>;
  const std::size_t block = maxAnswerBytes + 1;
  struct Case {
    std::string label;
    std::string input;
    Answers answers;
  };
  const Case cases[] = {
      {"lines", "a\nb\r\n\nlast", {"line:a", "line:b", "line:", "line:last"}},
      {"nothing", "", {}},
      {"a line of the bound", std::string(maxAnswerBytes, 'x') + "\nok\n", {"line:" + std::string(maxAnswerBytes, 'x'), "line:ok"}},
      {"one byte more", std::string(block, 'x') + "\nok\n", {"too long", "line:ok"}},
      {"three blocks and a tail", std::string(3 * block + 5, 'x') + "\nok\n", {"too long", "too long", "too long", "line:ok"}},
      {"no line end ever", std::string(2 * block + 7, '\0'), {"too long", "too long"}},
      {"a tail that ends the input", std::string(block + 3, 'x'), {"too long"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(answersIn(c.input), c.answers);
  }
}

}  // namespace
