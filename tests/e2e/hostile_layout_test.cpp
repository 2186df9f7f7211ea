// The dry run tells the truth: for each layout that makes the real run stop
// or fail, the dry run prints the same line and ends with the same status,
// and changes nothing.

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

#include "harness.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

// Every answer from the command line, none from --yes: files to replace
// are replaced, named line by line, as with piped answers.
const Lines smallArgs = {"-k", "a", "--name", "shop", "-s", "express", "--backend-port", "8800"};
// Kind b takes three ports where kind a takes one, and they must differ: two equal ones are a
// usage error with status 64, and the run would not get as far as the layout.
const Lines mediumArgs = {"-k",           "b",    "--name",          "shop", "-s", "express", "--backend-port",
                          "8800",         "--nginx-port", "8081", "--frontend-port", "3000"};

// The directory goes in as the tool prints it, relative to the project: linkLine("backend/src")
// starts "Fehler: backend/src ist ein symbolischer Link."
std::string linkLine(const std::string& directory) {
  return "Fehler: " + directory +
         " ist ein symbolischer Link. In ein Verzeichnis, das über einen Link erreicht wird, schreibt geruest nicht; "
         "es wird nichts weiter ausgeführt.";
}

// One row of the table. The same args run twice, first with --dry-run added, and line and
// exitStatus hold for both runs.
struct Layout {
  std::string what;
  Lines args;
  // Makes the layout in the working directory; gets the user the run is for.
  std::function<void(const fs::path& work, const Unprivileged& user)> make;
  // What both runs print ("panic: ..." on standard error for the real one;
  // "{work}" stands for the working directory's absolute path); empty: none.
  std::string line;
  // 1 for a stop or a failed step, 2 for a panic, 0 for a layout that turns out to be no obstacle.
  int exitStatus;
  // When set, the run goes through the unprivileged user's wrapper, and the row is left out where
  // no such user can be had.
  bool unprivileged = false;  // permissions must apply
};

// Only the last component becomes a link: for "backend/src/static", backend and backend/src are
// real directories. The target exists and lies beside the working directory, so the link does not
// dangle and could be written through.
void directoryLink(const fs::path& work, const std::string& directory) {
  fs::create_directories((work / directory).parent_path());
  fs::create_directories(work.parent_path() / "elsewhere");
  fs::create_directory_symlink(work.parent_path() / "elsewhere", work / directory);
}

void plainFile(const fs::path& at) {
  fs::create_directories(at.parent_path());
  writeFile(at, "plain\n");
}

// Directories of the run's user, one per component.
void usersDirectories(const fs::path& work, const fs::path& relative, const Unprivileged& user) {
  // create_directories would leave the components in between with the tests' user, so each one is
  // made and handed over by itself: "backend/src/static" takes three rounds.
  fs::path path = work;
  for (const fs::path& part : relative) {
    // The path must be relative: appending an absolute part would replace what has been built so
    // far.
    path /= part;
    fs::create_directory(path);
    handOver(path, user);
  }
}

std::vector<Layout> layouts() {
  // The inner lambda copies the name, because it is called long after this one has returned.
  auto link = [](std::string directory) {
    return [directory](const fs::path& work, const Unprivileged&) { directoryLink(work, directory); };
  };
  // Links come first, then entries of the wrong type, then permissions. Some lines come from a
  // check made ahead of the steps, others from the step that fails, with the failing call and its
  // path in the text.
  return {
      {"backend a link", smallArgs, link("backend"), linkLine("backend"), 1},
      {"backend/src a link", smallArgs, link("backend/src"), linkLine("backend/src"), 1},
      {"backend/src/static a link", smallArgs, link("backend/src/static"), linkLine("backend/src/static"), 1},
      {".vscode a link", smallArgs, link(".vscode"), linkLine(".vscode"), 1},
      {"frontend a link", mediumArgs, link("frontend"), linkLine("frontend"), 1},
      {"frontend a plain file", mediumArgs,
       [](const fs::path& work, const Unprivileged&) { plainFile(work / "frontend"); },
       "Fehler: frontend ist kein Verzeichnis; dort legt der Generator sein Verzeichnis an. Es wird nichts "
       "ausgeführt.",
       1},
      {"backend a plain file, first step", smallArgs,
       [](const fs::path& work, const Unprivileged&) { plainFile(work / "backend"); },
       "Fehler beim Erstellen des statischen Verzeichnisses: mkdir backend: not a directory", 1},
      {"backend a plain file, after the frontend", mediumArgs,
       [](const fs::path& work, const Unprivileged&) { plainFile(work / "backend"); },
       "Fehler beim Erstellen des Backend-Verzeichnisses: mkdir backend: not a directory", 1},
      {".vscode a plain file", smallArgs,
       [](const fs::path& work, const Unprivileged&) { plainFile(work / ".vscode"); },
       "Error writing tasks.json: stat {work}/.vscode/tasks.json: not a directory", 1},
      {"a directory where the Dockerfile goes", smallArgs,
       [](const fs::path& work, const Unprivileged&) { fs::create_directories(work / "Dockerfile"); },
       directoryAtFileLine("Dockerfile"), 1},
      {"a directory where backend/src/index.ts goes", mediumArgs,
       [](const fs::path& work, const Unprivileged&) { fs::create_directories(work / "backend/src/index.ts"); },
       directoryAtFileLine("backend/src/index.ts"), 1},
      {"the user's own frontend", mediumArgs,
       [](const fs::path& work, const Unprivileged&) {
         // The package.json is there before the run, so it cannot be the generator's work; the run
         // leaves the frontend's steps out and ends with status 1.
         fs::create_directories(work / "frontend");
         writeFile(work / "frontend/package.json", "{\"scripts\": {\"start\": \"vite --host\"}}\n");
       },
       "Die Schritte in frontend werden übersprungen: frontend/package.json bestand schon vor create-react-app.", 1},
      {"a DIRECTORY that cannot be entered", [] { Lines a = smallArgs; a.push_back("proj"); return a; }(),
       [](const fs::path& work, const Unprivileged& user) {
         // The user owns proj, but mode 000 takes the owner's search permission as well, so it is
         // chdir that fails.
         usersDirectories(work, "proj", user);
         fs::permissions(work / "proj", fs::perms::none);
       },
       "Fehler beim Erstellen des Projektverzeichnisses: chdir proj: permission denied", 1, true},
      {"a DIRECTORY below one that cannot be searched", [] { Lines a = smallArgs; a.push_back("locked/proj"); return a; }(),
       [](const fs::path& work, const Unprivileged&) {
         // proj exists, but a user who may not search locked cannot learn that, so the line names
         // mkdir and "permission denied".
         fs::create_directories(work / "locked/proj");
         fs::permissions(work / "locked", fs::perms::owner_all);  // the tests' own, not the run's user's
       },
       "Fehler beim Erstellen des Projektverzeichnisses: mkdir locked/proj: permission denied", 1, true},
      {"a DIRECTORY that cannot be written", [] { Lines a = smallArgs; a.push_back("proj"); return a; }(),
       [](const fs::path& work, const Unprivileged& user) {
         usersDirectories(work, "proj", user);
         // 0555 lets the user enter but add no entry, so the failure moves from chdir to the first
         // mkdir inside.
         fs::permissions(work / "proj", fs::perms(0555));
       },
       "Fehler beim Erstellen des statischen Verzeichnisses: mkdir backend: permission denied", 1, true},
      {"a DIRECTORY that can be entered but not read", [] { Lines a = smallArgs; a.push_back("proj"); return a; }(),
       [](const fs::path& work, const Unprivileged& user) {
         usersDirectories(work, "proj", user);
         // 0311 allows entering and adding entries but not listing them. No step depends on a
         // listing, so both runs end with 0, and the empty line turns the text checks off.
         fs::permissions(work / "proj", fs::perms(0311));
       },
       "", 0, true},
      {"backend/src that cannot be written, with an index.ts there", smallArgs,
       [](const fs::path& work, const Unprivileged& user) {
         usersDirectories(work, "backend/src/static", user);
         writeFile(work / "backend/src/index.ts", "earlier content\n");
         // Only backend/src is taken back; backend above it and static below it stay with the
         // run's user, so the earlier steps pass and the run gets as far as index.ts.
         if (::chown((work / "backend/src").c_str(), ::geteuid(), ::getegid()) != 0) ADD_FAILURE() << "chown";
         fs::permissions(work / "backend/src", fs::perms(0555));
       },
       "panic: open backend/src/index.ts: permission denied", 2, true},
  };
}

// Each row gets a scratch of its own. The dry run goes first, because it must leave the layout as
// it was and the real run then meets that same layout.
TEST(HostileLayout, TheDryRunPrintsWhatTheRealRunMeetsAndEndsWithItsStatus) {
  const Unprivileged user = unprivilegedUser();
  for (const Layout& layout : layouts()) {
    SCOPED_TRACE(layout.what);
    if (layout.unprivileged && !user.whyNot.empty()) {
      std::cout << "skipped (" << user.whyNot << "): " << layout.what << "\n";
      // GTEST_SKIP would leave the whole test here, and the rows after this one would not run.
      continue;
    }
    Scratch scratch = makeScratch();
    RunOptions options;
    if (layout.unprivileged) {
      // Before make, so that the owners and modes the layout sets have the last word.
      shareScratch(scratch, user);
      options.wrapper = user.wrapper;
    }
    std::string line = layout.line;
    if (std::size_t at = line.find("{work}"); at != std::string::npos) {
      // 6 is the length of "{work}". With /tmp/s/work as the directory, the text becomes "stat
      // /tmp/s/work/.vscode/tasks.json". canonical resolves links on the way, so the path is the
      // real one.
      line.replace(at, 6, fs::canonical(scratch.work).string());
    }
    layout.make(scratch.work, user);
    // Taken after make: the layout itself is part of what the dry run may not change.
    const auto before = snapshot(scratch.work);

    options.args = layout.args;
    options.args.push_back("--dry-run");
    RunResult dry = runGeruest(scratch, "", options);
    EXPECT_EQ(dry.exitStatus, layout.exitStatus) << dry.out << dry.err;
    if (!line.empty()) {
      // The dry run prints even a "panic: " line on standard output; its standard error must stay
      // empty.
      EXPECT_NE(dry.out.find(line + "\n"), std::string::npos) << dry.out;
    }
    EXPECT_EQ(dry.err, "");
    EXPECT_EQ(snapshot(scratch.work), before);
    EXPECT_TRUE(recordedCommands(scratch).empty());

    // Set anew, which also drops --dry-run.
    options.args = layout.args;
    RunResult real = runGeruest(scratch, "", options);
    EXPECT_EQ(real.exitStatus, layout.exitStatus) << real.out << real.err;
    const std::string& said = line.starts_with("panic: ") ? real.err : real.out;
    if (!line.empty()) {
      // With the line end in the search, text after the expected line would fail the row; text
      // before it on the same line would not.
      EXPECT_NE(said.find(line + "\n"), std::string::npos) << real.out << real.err;
    }
    removeScratch(scratch);
  }
}

}  // namespace
