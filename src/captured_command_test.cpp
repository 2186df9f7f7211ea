#include "captured_command.h"

#include <csignal>

#include "signals.h"
#include "test_support.h"

using test_support::exitStatusOf;
using test_support::runInChild;

namespace {

class CapturedCommand : public test_support::ScratchDir {};

TEST_F(CapturedCommand, ReadsStandardOutputOnlyAndTellsSuccessFromFailure) {
  struct Case {
    Command command;
    bool found;
    bool succeeded;
    std::string out;
  };
  const Case cases[] = {
      {{"/bin/sh", {"-c", "echo v20.19.1; echo noise >&2"}, ""}, true, true, "v20.19.1\n"},
      {{"/bin/sh", {"-c", "echo partial; exit 3"}, ""}, true, false, "partial\n"},
      {{"/bin/sh", {"-c", "read line && echo read || echo end"}, ""}, true, true, "end\n"},  // input: the null device
      {{"/bin/sh", {"-c", "pwd"}, "sub"}, true, true, (dir / "sub").string() + "\n"},
      {{"/bin/sh", {"-c", "head -c 100000 /dev/zero"}, ""}, true, true, std::string(maxCapturedBytes, '\0')},
      {{"/nonexistent/node", {"--version"}, ""}, false, false, ""},
  };
  std::filesystem::create_directory("sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.args.empty() ? c.command.name : c.command.args.back());
    CapturedOutput result = runCaptured(c.command);
    EXPECT_EQ(result.found, c.found);
    EXPECT_EQ(result.succeeded, c.succeeded);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.interruptedBy, 0);
  }
}

TEST_F(CapturedCommand, EndsWithTheChildItselfOrIsEndedAtTheTimeLimit) {
  struct Case {
    std::string label;
    std::string script;
    bool timedOut;
    std::string out;  // after the first line, which is the pid of what it left behind, if any
  };
  const Case cases[] = {
      {"hangs", "exec sleep 60", true, ""},
      {"stops itself", "echo v1; kill -STOP $$; echo v2", true, ""},
      // The background process holds the pipe for 30 s: the answer is taken
      // once the child itself has ended, and the holder is ended then.
      {"leaves a child holding the pipe", "sleep 30 & echo $!; echo v20.19.1", false, "v20.19.1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CapturedOutput result = runCaptured({"/bin/sh", {"-c", c.script}, ""});
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.timedOut, c.timedOut);
    EXPECT_EQ(result.succeeded, !c.timedOut);
    EXPECT_EQ(result.interruptedBy, 0);
    if (c.timedOut) continue;
    const std::size_t lineEnd = result.out.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(lineEnd + 1), c.out);
    const pid_t holder = static_cast<pid_t>(std::stol(result.out.substr(0, lineEnd)));
    EXPECT_NE(::kill(holder, 0), 0) << "what the child left behind still runs";
  }
}

// A question with a limit of its own (the registry's) is held to that one,
// and its line names it.
TEST_F(CapturedCommand, ALimitOfItsOwnHoldsTheQuestionAsLongAsItSays) {
  const CapturedOutput answered = runCaptured({"/bin/sh", {"-c", "sleep 6; echo 11.2.0"}, ""}, 8);
  EXPECT_FALSE(answered.timedOut);
  EXPECT_TRUE(answered.succeeded);
  EXPECT_EQ(answered.out, "11.2.0\n");
  testing::internal::CaptureStdout();
  const CapturedOutput ended = runCaptured({"/bin/sh", {"-c", "exec sleep 60"}, ""}, 1);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ended.timedOut);
  EXPECT_FALSE(ended.succeeded);
  EXPECT_NE(said.find("hat nicht binnen 1 s geantwortet"), std::string::npos) << said;
}

TEST_F(CapturedCommand, StopSignalToTheToolAloneReachesTheChild) {
  // The child would sleep for a minute; the signal sent to the tool is
  // passed on, so it ends at once, and the interruption is reported.
  pid_t child = runInChild([] {
    installSignalHandling();
    pid_t tool = ::getpid();
    if (::fork() == 0) {
      ::usleep(200'000);
      ::kill(tool, SIGTERM);
      ::_exit(0);
    }
    CapturedOutput result = runCaptured({"/bin/sh", {"-c", "exec sleep 60"}, ""});
    return result.interruptedBy == SIGTERM && !result.succeeded ? 0 : 1;
  });
  EXPECT_EQ(exitStatusOf(child), 0);
}

TEST_F(CapturedCommand, AChildThatIgnoresTheStopIsKilledAfterTheGrace) {
  pid_t child = runInChild([] {
    installSignalHandling();
    pid_t tool = ::getpid();
    if (::fork() == 0) {
      ::usleep(200'000);
      ::kill(tool, SIGTERM);
      ::_exit(0);
    }
    CapturedOutput result = runCaptured({"/bin/sh", {"-c", "trap '' TERM; sleep 60; echo late"}, ""});
    return result.interruptedBy == SIGTERM && !result.succeeded && !result.timedOut && result.out.empty() ? 0 : 1;
  });
  EXPECT_EQ(exitStatusOf(child), 0);
}

}  // namespace
