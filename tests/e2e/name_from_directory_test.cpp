// The project name DIRECTORY suggests: the name question's default, taken by
// Enter and by --yes; a directory name that is no project name says why and
// offers the nearest one.

#include <gtest/gtest.h>

#include "harness.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

// Drives the program with a chosen directory argument and compares its output from the first
// character on, so a missing, extra or reordered prompt fails the test. Most tests run it through
// run(), which filters the output, and then read the name actually used back from the generated
// compose file with projectName(). The expected texts are joined in dialogue order: hint, name
// question, rejection, port question, start line. Tests that run several projects in the shared
// scratch work directory either empty it in between or use another directory.
class NameFromDirectory : public InScratch {
 protected:
  // Filters out through withoutDefaultPortWarnings, so the tests can match from the first
  // character; err stays as the program wrote it. Without input the run gets an empty string,
  // which suits the --yes cases.
  RunResult run(const Lines& args, const std::string& input = "") {
    RunOptions options;
    options.args = args;
    RunResult result = runGeruest(scratch, input, options);
    result.out = withoutDefaultPortWarnings(result.out);
    return result;
  }
  // The name the project was made with, as its compose file has it.
  std::string projectName(const fs::path& project) const {
    const std::string compose = readFile(scratch.work / project / "docker-compose.yml");
    const std::string key = "traefik.http.routers.";
    // Only the first router key counts, and the name ends at the next dot:
    // "traefik.http.routers.shop.x" yields "shop". The fallback "(none)" can't equal an expected
    // name, so a missing key shows up as a readable mismatch.
    std::size_t at = compose.find(key);
    if (at == std::string::npos) return "(none)";
    at += key.size();
    return compose.substr(at, compose.find('.', at) - at);
  }
};

const std::string invalidName = "Ungültiger Projektname. Bitte gib einen gültigen Namen ein.\n";

TEST_F(NameFromDirectory, AValidDirectoryNameIsTheDefaultThatEnterTakes) {
  struct Case {
    std::string directory;
    std::string answer;  // to the name question
    std::string shownDefault;
    std::string made;  // the project's name
    fs::path project;  // where it was made
    std::string said = {};  // after the answer: the name used, when the tool changed it
  };
  const Case cases[] = {
      {"shop", "", "shop", "shop", "shop"},
      {"shop", " \t", "shop", "shop", "shop"},                      // blanks are an Enter too
      {"shop", "other", "shop", "other", "shop"},                   // a typed name wins
      {"projects/web-shop/", "", "web-shop", "web-shop", "projects/web-shop"},
      {".", "", "work", "work", "."},                               // the working directory's own name
      {"--my-shop", "", "my-shop", "my-shop", "--my-shop", "Verwendet wird: my-shop\n"},  // as the question would take it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory + " / " + c.answer);
    // Several cases reuse the directory "shop", so a project left by the case before must not be
    // there.
    emptyWork(scratch);
    // The "--" ends the options; without it "--my-shop" would be read as an option instead of a
    // directory. The first newline ends the name answer, the second takes the default port.
    RunResult result = run({"-k", "a", "-s", "express", "--", c.directory}, c.answer + "\n\n");
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_TRUE(
        result.out.starts_with(namePromptWith(c.shownDefault) + c.said + portPrompt("Backend", 8800) + smallStart))
        << result.out;
    EXPECT_EQ(projectName(c.project), c.made);
  }
}

TEST_F(NameFromDirectory, YesTakesTheDirectorysNameWithoutAsking) {
  RunResult small = run({"-y", "-k", "a", "-s", "express", "shop"});
  EXPECT_EQ(small.exitStatus, 0) << small.out << small.err;
  EXPECT_TRUE(small.out.starts_with(smallStart)) << small.out;
  EXPECT_EQ(projectName("shop"), "shop");

  // This goes into another directory, so the project made above needn't be removed first.
  RunResult reactNative = run({"-y", "-k", "c", "app"});
  EXPECT_EQ(reactNative.exitStatus, 0) << reactNative.out << reactNative.err;
  EXPECT_TRUE(reactNative.out.starts_with("Initialisiere ein neues React Native Projekt...\n")) << reactNative.out;
}

TEST_F(NameFromDirectory, AnInvalidDirectoryNameGivesNoDefaultButALineWithTheNearestName) {
  struct Case {
    std::string directory;
    std::string hint;
  };
  const std::string allowed =
      " taugt nicht als Projektname: erlaubt sind nur Kleinbuchstaben, Ziffern und Bindestriche, höchstens 63 Zeichen.";
  // The umlauts and ß are spelled out, so "Übergrößen" becomes "uebergroessen". For "日本" the line
  // ends without a suggestion.
  const Case cases[] = {
      {"My Shop", "Der Verzeichnisname „My Shop“" + allowed + " Vorschlag: my-shop\n"},
      {"Übergrößen", "Der Verzeichnisname „Übergrößen“" + allowed + " Vorschlag: uebergroessen\n"},
      {"日本", "Der Verzeichnisname „日本“" + allowed + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    emptyWork(scratch);
    // Enter is no answer here; the question's own rejection line stays.
    RunResult result = run({"-k", "a", "-s", "express", c.directory}, "\nshop\n\n");
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_TRUE(result.out.starts_with(c.hint + namePrompt + invalidName + namePrompt + portPrompt("Backend", 8800)))
        << result.out;
    // The directory keeps its unfit name; only the project inside it is called "shop".
    EXPECT_EQ(projectName(c.directory), "shop");
  }
}

TEST_F(NameFromDirectory, YesWithAnInvalidDirectoryNameAndNoNameIsAUsageErrorWithTheSameHint) {
  struct Case {
    Lines args;
    std::string line;
  };
  const std::string hint =
      "der Verzeichnisname „My Shop“ taugt nicht als Projektname (erlaubt sind nur Kleinbuchstaben, Ziffern und "
      "Bindestriche, höchstens 63 Zeichen); Vorschlag: --name=my-shop";
  // The missing options are listed together, and the hint follows only when --name is among them.
  // Without --kind, --server isn't listed either.
  const Case cases[] = {
      {{"-y", "-k", "a", "-s", "express", "My Shop"}, "--yes beantwortet keine Frage ohne Standardwert; es fehlt --name: " + hint},
      {{"-y", "-k", "b", "My Shop"}, "--yes beantwortet keine Frage ohne Standardwert; es fehlt --name, --server: " + hint},
      {{"-y", "My Shop"}, "--yes beantwortet keine Frage ohne Standardwert; es fehlt --kind, --name: " + hint},
      {{"-y", "-k", "c", "日本"},
       "--yes beantwortet keine Frage ohne Standardwert; es fehlt --name: der Verzeichnisname „日本“ taugt nicht als "
       "Projektname (erlaubt sind nur Kleinbuchstaben, Ziffern und Bindestriche, höchstens 63 Zeichen)"},
      // A valid one answers the name: only what is still missing is named.
      {{"-y", "-k", "b", "shop"}, "--yes beantwortet keine Frage ohne Standardwert; es fehlt --server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RunResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, 64);
    // The whole error text is compared, so one additional line would fail the case.
    EXPECT_EQ(result.err, "geruest: " + c.line + "\nMehr dazu: geruest --help\n");
    EXPECT_EQ(result.out, "");
    // No case creates anything, which is also why the loop needs no emptying between runs.
    EXPECT_TRUE(fs::is_empty(scratch.work));
  }
}

TEST_F(NameFromDirectory, WithNameOrWithoutDirectoryNothingChanges) {
  // With --name given, the single newline answers the port question, and the unfit directory name
  // isn't mentioned anywhere in the output.
  RunResult named = run({"-k", "a", "--name", "shop", "-s", "express", "My Shop"}, "\n");
  EXPECT_EQ(named.exitStatus, 0) << named.out;
  EXPECT_TRUE(named.out.starts_with(portPrompt("Backend", 8800) + smallStart)) << named.out;
  EXPECT_EQ(named.out.find("Verzeichnisname"), std::string::npos);

  emptyWork(scratch);
  RunResult here = run({"-k", "a", "-s", "express"}, "\nshop\n\n");
  EXPECT_TRUE(here.out.starts_with(namePrompt + invalidName + namePrompt)) << here.out;
}

}  // namespace
