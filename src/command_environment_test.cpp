// A command's environment: the tool's, without what the command names in
// unsetEnvironment, for the commands the tool reads and those it runs alike.

#include <gtest/gtest.h>

#include <cstdlib>

#include "captured_command.h"
#include "command_runner.h"

namespace {

class CommandEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("GERUEST_TEST_GONE", "there", 1);
    ::setenv("GERUEST_TEST_KEPT", "kept", 1);
    ::setenv("GERUEST_TEST_GONE_TOO", "prefix of none", 1);
  }
  void TearDown() override {
    for (const char* name : {"GERUEST_TEST_GONE", "GERUEST_TEST_KEPT", "GERUEST_TEST_GONE_TOO"}) ::unsetenv(name);
  }
};

const std::string printAll =
    "echo \"${GERUEST_TEST_GONE-unset} ${GERUEST_TEST_KEPT-unset} ${GERUEST_TEST_GONE_TOO-unset}\"";

TEST_F(CommandEnvironment, OnlyTheNamedVariablesAreLeftOut) {
  struct Case {
    std::vector<std::string> unset;
    std::string out;
  };
  const Case cases[] = {
      {{}, "there kept prefix of none\n"},
      {{"GERUEST_TEST_GONE"}, "unset kept prefix of none\n"},  // a name, not a prefix
      {{"GERUEST_TEST_GONE", "GERUEST_TEST_GONE_TOO", "NOT_SET_AT_ALL"}, "unset kept unset\n"},
  };
  for (const Case& c : cases) {
    CapturedOutput answer = runCaptured({"/bin/sh", {"-c", printAll}, "", c.unset});
    EXPECT_TRUE(answer.succeeded);
    EXPECT_EQ(answer.out, c.out);
  }
  // the tool's own environment stays as it was
  EXPECT_STREQ(std::getenv("GERUEST_TEST_GONE"), "there");
}

TEST_F(CommandEnvironment, ACommandTheToolRunsGetsTheSameEnvironment) {
  const Command command{"/bin/sh", {"-c", "[ -z \"${GERUEST_TEST_GONE+set}\" ] && [ \"$GERUEST_TEST_KEPT\" = kept ]"}, "",
                        {"GERUEST_TEST_GONE"}};
  EXPECT_TRUE(execCommand(command).succeeded);
  EXPECT_FALSE(execCommand({"/bin/sh", {"-c", "[ -z \"${GERUEST_TEST_GONE+set}\" ]"}, ""}).succeeded);
}

}  // namespace
