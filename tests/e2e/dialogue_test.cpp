// The dialogue and the React Native kind, run as the real binary.

#include <gtest/gtest.h>

#include <chrono>

#include "harness.h"

using namespace e2e;

namespace {

class Dialogue : public InScratch {
 protected:
  RunResult run(const std::string& input, const RunOptions& options = {}) { return runGeruest(scratch, input, options); }
};

const std::string reactNativeStart = "Initialisiere ein neues React Native Projekt...\n";
const std::string inputEnded = "\nDie Eingabe ist zu Ende. Es wurde nichts erstellt.\n";
const std::string reactNativeNext = "Nächste Schritte:\n  Metro starten: cd MyReactNativeApp && npx react-native start\n";

TEST_F(Dialogue, ReactNativeRunsItsToolOnceWithTheFixedCommandLine) {
  RunResult result = run("c\nshop\n");
  EXPECT_EQ(result.out, menu + namePrompt + reactNativeStart + "standin: " + reactNativeLine + "\n" + reactNativeNext);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(recordedCommands(scratch), std::vector<std::string>{reactNativeLine});
}

TEST_F(Dialogue, ReactNativeToolThatNpxMayNotFetchIsExplained) {
  RunOptions options;
  options.env = {"STANDIN_FAIL_MATCH=npx*", "STANDIN_NPM_YES=false"};
  RunResult result = run("c\nshop\n", options);
  EXPECT_EQ(result.out, menu + namePrompt + reactNativeStart + "standin: " + reactNativeLine + "\n" +
                            "Fehler beim Ausführen des Befehls npx: exit status 1\n"
                            "Die npm-Konfiguration sagt yes=false: npx holt @react-native-community/cli nicht ohne "
                            "Zustimmung. Erlauben für einen Lauf: npm_config_yes=true vor den Befehl setzen "
                            "(npm_config_yes=true geruest ...); auf Dauer: npm config set yes true.\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(recordedCommands(scratch), (std::vector<std::string>{reactNativeLine, "npm config get yes"}));
}

TEST_F(Dialogue, ReactNativeCommandIgnoresTheProjectName) {
  run("c\nanother-name\n");
  EXPECT_EQ(recordedCommands(scratch), std::vector<std::string>{reactNativeLine});
}

TEST_F(Dialogue, MenuAcceptsCaseAndSurroundingWhiteSpaceAndRejectsTheRest) {
  struct Case {
    std::string answer;
    bool accepted;
  };
  const Case cases[] = {
      {"C", true},
      {"  c\t", true},
      {"c\r", true},                 // a CRLF line end
      {"\xC2\xA0" "c\xE3\x80\x80", true},  // NBSP before, ideographic space after
      {"\xE2\x80\xA8" "c", true},    // line separator
      {"ab", false},
      {"1", false},
      {"", false},
      {"c c", false},
      {"\xE2\x80\x8B" "c", false},   // zero-width space is no white space
      {"\xC1\x83", false},            // an overlong "C" is no letter
      {"\xC0\xA0" "c", false},        // an overlong blank is no white space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answer: " + c.answer);
    RunResult result = runGeruest(scratch, c.answer + "\nc\nname\n");
    std::string rejected = c.accepted ? "" : menu + "Ungültige Eingabe. Bitte wähle eine gültige Option.\n" ;
    // Accepted answers go straight to the name; rejected ones show the whole menu again.
    std::string expectedStart = c.accepted ? menu + namePrompt : menu + "Ungültige Eingabe. Bitte wähle eine gültige Option.\n" + menu + namePrompt;
    EXPECT_EQ(result.out.substr(0, expectedStart.size()), expectedStart);
    writeFile(scratch.log, "");
  }
}

TEST_F(Dialogue, ProjectNameIsValidatedAsTypedAndRepeatedAlone) {
  const std::string invalid = "Ungültiger Projektname. Bitte gib einen gültigen Namen ein.\n";
  // Longer than a DNS label (63) is no name either: it becomes the host name.
  for (const std::string& name : std::vector<std::string>{"My-App", "my app", "my_app", "m\xC3\xA4rchen", "", " shop", "shop ", "---",
                                 std::string(64, 'a')}) {
    SCOPED_TRACE("name: " + name);
    RunResult result = run("c\n" + name + "\n" + std::string(63, 'a') + "\n");
    EXPECT_EQ(result.out, menu + namePrompt + invalid + namePrompt + reactNativeStart + "standin: " + reactNativeLine +
                              "\n" + reactNativeNext);
    EXPECT_EQ(result.exitStatus, 0);
  }
}

TEST_F(Dialogue, WithoutATerminalTenRejectedAnswersToOneQuestionEndTheRun) {
  // As `yes | geruest` would feed it: it must end, and write nothing.
  std::string yes;
  for (int i = 0; i < 1000; ++i) yes += "y\n";
  const std::string rejected = "Ungültige Eingabe. Bitte wähle eine gültige Option.\n";
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += menu + rejected;
  RunResult result = run(yes);
  EXPECT_EQ(result.out, expected + "Zu viele ungültige Eingaben. Es wurde nichts erstellt.\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(std::filesystem::is_empty(scratch.work));

  // Nine, then a good one: the count starts again at the next question.
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += "x\n";
  RunResult recovered = run(nine + "c\n" + nine + "shop\n");
  EXPECT_EQ(recovered.exitStatus, 0) << recovered.out;
  EXPECT_EQ(recordedCommands(scratch), std::vector<std::string>{reactNativeLine});
}

TEST_F(Dialogue, EveryRejectionAtAPortQuestionCountsAlsoANoAtItsConfirmation) {
  HeldPort held;
  const std::string port = std::to_string(held.port);
  const std::string inUse = "Port " + port + " ist bereits belegt.\n";
  const std::string tooMany = "Zu viele ungültige Eingaben. Es wurde nichts erstellt.\n";
  const std::string badConfirmation = "Ungültige Eingabe. Bitte gib 'j' oder 'n' ein.\n";
  RunOptions options;
  options.args = {"-n", "-k", "a", "--name", "x", "-s", "express"};
  struct Case {
    std::string label;
    std::string repeated;  // fed a thousand times, as `yes` would
    std::string tenRejections;  // what the ten rejections show
  };
  std::string tenNo, fiveMixed;
  for (int i = 0; i < 10; ++i) tenNo += portPrompt("Backend", 8800) + inUse + continuePrompt;
  for (int i = 0; i < 5; ++i) {
    fiveMixed += portPrompt("Backend", 8800) + inUse + continuePrompt + badConfirmation + continuePrompt;
  }
  const Case cases[] = {
      // The "n" is no answer to another question: it turns the port down.
      {"port in use, then n", port + "\nn\n", tenNo + "\n" + tooMany},
      {"port in use, a bad confirmation, then n", port + "\nvielleicht\nn\n", fiveMixed + "\n" + tooMany},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string input;
    for (int i = 0; i < 1000; ++i) input += c.repeated;
    const auto start = std::chrono::steady_clock::now();
    RunResult result = run(input, options);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    EXPECT_EQ(result.out, c.tenRejections);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.work));
  }
}

TEST_F(Dialogue, EndlessInputWithoutALineEndEndsWithinASecond) {
  // geruest < /dev/zero: the first line never ends.
  RunOptions options;
  options.wrapper = {"/bin/sh", "-c", "exec \"$0\" < /dev/zero"};
  const auto start = std::chrono::steady_clock::now();
  RunResult result = run("", options);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += menu + "Ungültige Eingabe. Bitte wähle eine gültige Option.\n";
  EXPECT_EQ(result.out, expected + "Zu viele ungültige Eingaben. Es wurde nichts erstellt.\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(std::filesystem::is_empty(scratch.work));
  EXPECT_TRUE(recordedCommands(scratch).empty());
}

TEST_F(Dialogue, FrameworkIsAskedForTheWebKindsOnly) {
  const std::string invalid = "Ungültige Serverwahl. Bitte wähle 'express' oder 'fastify'.\n";
  RunResult result = run("a\nshop\nkoa\nExpress\n\n");
  EXPECT_EQ(result.out.substr(0, (menu + namePrompt + serverPrompt + invalid + serverPrompt + portPrompt("Backend", 8800)).size()),
            menu + namePrompt + serverPrompt + invalid + serverPrompt + portPrompt("Backend", 8800));
}

TEST_F(Dialogue, MediumKindAsksThreePortsInOrder) {
  RunResult result = run("b\nshop\nfastify\n\n\n\n");
  std::string dialogue = menu + namePrompt + serverPrompt + portPrompt("Backend", 8800) + portPrompt("nginx", 80) +
                         portPrompt("Frontend", 3000);
  EXPECT_EQ(result.out.substr(0, dialogue.size()), dialogue);
}

TEST_F(Dialogue, EndOfInputBeforeTheDialogueIsCompleteEndsWithStatusOneAndRunsNothing) {
  // At every prompt, the port prompts too: their default is taken only for an
  // empty line, never for a missing one (also not after a rejected answer).
  HeldPort held;
  const std::string inUse = std::to_string(held.port) + "\n";
  for (const std::string& input : std::vector<std::string>{"", "x\n", "c\n", "c\nBad\n", "a\nshop\n", "a\nshop\nkoa\n", "a\nshop\nexpress\n",
                                  "a\nshop\nexpress\nabc\n", "a\nshop\nexpress\n" + inUse, "b\nshop\nexpress\n\n",
                                  "b\nshop\nexpress\n\n\n", "b\nshop\nexpress\n\n\n80a"}) {
    SCOPED_TRACE("input: " + input);
    RunResult result = run(input);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(result.out.ends_with(inputEnded)) << result.out;
    EXPECT_TRUE(recordedCommands(scratch).empty());
    EXPECT_TRUE(std::filesystem::is_empty(scratch.work));
  }
}

TEST_F(Dialogue, LineLongerThanTheBoundIsRejectedWholeAtEveryPrompt) {
  const std::string longAnswer(65537, 'c');
  RunResult menuResult = run(longAnswer + "\nc\nshop\n");
  const std::string rejectedMenu = menu + "Ungültige Eingabe. Bitte wähle eine gültige Option.\n" + menu + namePrompt;
  EXPECT_EQ(menuResult.out.substr(0, rejectedMenu.size()), rejectedMenu);
  EXPECT_EQ(menuResult.exitStatus, 0);

  // A line of exactly the bound is still an answer; one byte more is not, and its tail is no answer.
  writeFile(scratch.log, "");
  RunResult boundResult = run("c" + std::string(65535, ' ') + "\nshop\n");
  EXPECT_EQ(boundResult.out.substr(0, (menu + namePrompt).size()), menu + namePrompt);
  writeFile(scratch.log, "");
  RunResult nameResult = run("c\n" + std::string(65537, 'a') + "\nshop\n");
  EXPECT_EQ(nameResult.out, menu + namePrompt + "Ungültiger Projektname. Bitte gib einen gültigen Namen ein.\n" +
                                namePrompt + reactNativeStart + "standin: " + reactNativeLine + "\n" + reactNativeNext);

  // Each whole block of the bound and one byte more is one rejected answer,
  // the moment it has come; the piece after the last is part of the same
  // line and no answer either.
  writeFile(scratch.log, "");
  RunResult blocks = run(std::string(3 * 65537 + 10, 'c') + "\nc\nshop\n");
  std::string threeRejected;
  for (int i = 0; i < 3; ++i) threeRejected += menu + "Ungültige Eingabe. Bitte wähle eine gültige Option.\n";
  EXPECT_EQ(blocks.out.substr(0, (threeRejected + menu + namePrompt).size()), threeRejected + menu + namePrompt);
  EXPECT_EQ(blocks.exitStatus, 0);
}

TEST_F(Dialogue, ReactNativeFailureIsReportedAndEndsWithStatusOne) {
  RunOptions options;
  options.env = {"STANDIN_FAIL_MATCH=npx*", "STANDIN_FAIL_STATUS=7"};
  RunResult result = run("c\nshop\n", options);
  EXPECT_EQ(result.out, menu + namePrompt + reactNativeStart + "standin: " + reactNativeLine + "\n" +
                            "Fehler beim Ausführen des Befehls npx: exit status 7\n");
  EXPECT_EQ(result.exitStatus, 1);
}

TEST_F(Dialogue, FailureTextsOfTheCommandRunner) {
  struct Case {
    std::string what;
    RunOptions options;
    std::string failure;
  };
  RunOptions missing;
  missing.path = "/nonexistent";  // the machine's own npx must not be found
  RunOptions killed;
  killed.env = {"STANDIN_KILL_MATCH=npx*"};
  // A relative PATH entry (here the empty one, the working directory) is never searched.
  RunOptions relative;
  relative.path = ":.:bin:/nonexistent";
  const Case cases[] = {
      {"missing", missing, "exec: \"npx\": executable file not found in $PATH"},
      {"killed", killed, "signal: killed"},
      {"relative", relative, "exec: \"npx\": executable file not found in $PATH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(scratch.log, "");
    // A runnable npx in the working directory, found only through relative entries.
    std::filesystem::create_directories(scratch.work / "bin");
    std::filesystem::copy_file(scratch.bin / "npx", scratch.work / "npx", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(scratch.bin / "npx", scratch.work / "bin" / "npx", std::filesystem::copy_options::overwrite_existing);
    RunResult result = run("c\nshop\n", c.options);
    EXPECT_TRUE(result.out.ends_with("Fehler beim Ausführen des Befehls npx: " + c.failure + "\n")) << result.out;
    EXPECT_EQ(result.exitStatus, 1);
    if (c.what != "killed") {
      EXPECT_TRUE(recordedCommands(scratch).empty());
    }
  }
}

}  // namespace
