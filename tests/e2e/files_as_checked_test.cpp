// What the checks before the first step saw is what the run writes over:
// a file changed or made while npm runs is left alone and named; a huge
// file costs nothing to compare; a link or non-file where npm writes the
// project's package.json stops the run before its first command; the sweep
// of killed runs' temporary files takes only the tool's own.

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "test_support.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

// With these words and --yes the runs below get no answers on stdin: run and runChangingMeanwhile
// pass an empty input.
const Lines smallYes = {"-k", "a", "--name", "shop", "-s", "express", "--yes"};
const Lines smallOverwrite = {"-k", "a", "--name", "shop", "-s", "express", "--yes", "--overwrite"};
const Lines mediumYes = {"-k", "b", "--name", "shop", "-s", "express", "--yes"};
const std::string dryRunStop =
    "Probelauf: nichts wird angelegt, geschrieben oder ausgeführt. Der Lauf endet vor dem ersten Schritt:\n";

// Both helpers strip the warnings about taken default ports, so exact comparisons of the output do
// not depend on what listens on the machine that runs the tests.
class FilesAsInspected : public InScratch {
 protected:
  // The extra words go behind the case's own, so one list of arguments serves a run and, with
  // --dry-run added, its dry run.
  RunResult run(const Lines& args, const Lines& extra = {}) {
    RunOptions options;
    options.args = args;
    options.args.insert(options.args.end(), extra.begin(), extra.end());
    RunResult result = runGeruest(scratch, "", options);
    result.out = withoutDefaultPortWarnings(result.out);
    return result;
  }

  // A run whose npm install waits until `meanwhile` has changed the project.
  RunResult runChangingMeanwhile(const Lines& args, const std::function<void()>& meanwhile) {
    // Both files lie beside the work directory, not in it, so they are no entries of the project
    // under test.
    const fs::path marker = scratch.root / "marker", release = scratch.root / "release";
    RunOptions options;
    options.args = args;
    options.env = {"STANDIN_MARKER=" + marker.string(), "STANDIN_HOLD_MATCH=npm install --prefix backend express*",
                   "STANDIN_RELEASE=" + release.string()};
    Started started = startGeruest(scratch, "", options);
    // Once the install is held, the checks before the first step are over, and the files that
    // follow the install are not yet written. A change made now falls between the two; without
    // this wait it could come before the checks and be taken for the user's earlier content.
    waitForText(marker, "held npm install");
    meanwhile();
    // Creating the file is the signal, its content does not matter. It must exist before
    // finishGeruest, which would otherwise wait 60 s for a held run and then kill it.
    writeFile(release, "");
    RunResult result = finishGeruest(started);
    result.out = withoutDefaultPortWarnings(result.out);
    return result;
  }
};

// The two texts tell a file that was there at the check and is different now (true) from one that
// was absent then (false). No newline at the end, as holdsLine compares whole lines without it.
std::string leftLine(const std::string& path, bool wasThere) {
  return path + (wasThere ? " hat sich seit der Prüfung vor dem ersten Schritt verändert; geruest lässt es, wie es ist."
                          : " ist seit der Prüfung vor dem ersten Schritt angelegt worden; geruest lässt es, wie es "
                            "ist.");
}

TEST_F(FilesAsInspected, FilesMadeWhileNpmRunsAreNotReplaced) {
  struct Case {
    std::string what;
    Lines args;
    Lines made;         // while the backend's install runs
    std::string after;  // the line their lines follow: in kind b, the backend's block
  };
  // Kind b's backend files are written in the backend's lane, beside the frontend's.
  const Case cases[] = {
      {"kind a", smallYes, {"Dockerfile", "backend/src/index.ts"}, ""},
      {"kind b's backend lane", mediumYes, {"backend/tsconfig.json", "backend/src/index.ts"},
       "standin: " + mediumExpressDevTools},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This empties only the work directory and the log. The marker and the release file are
    // outside it and must be removed by hand: a marker left by the first case would end the wait
    // at once, before the second run is held.
    emptyWork(scratch);
    fs::remove(scratch.root / "marker");
    fs::remove(scratch.root / "release");
    RunResult result = runChangingMeanwhile(c.args, [&] {
      // writeFile makes no directories, so this also needs the run to have made backend/src before
      // the install; otherwise it throws.
      for (const std::string& path : c.made) writeFile(at(path), "// mine\n");
    });
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    for (const std::string& path : c.made) {
      EXPECT_EQ(readFile(at(path)), "// mine\n") << path;
      EXPECT_TRUE(holdsLine(result.out, leftLine(path, false))) << result.out;
    }
    // holdsLine above accepts a line anywhere in the output. Here the lines must stand directly
    // behind the last command of the lane, in the order of c.made, so nothing of the other lane
    // may come between them.
    if (!c.after.empty()) {
      std::string lines = c.after + "\n";
      for (const std::string& path : c.made) lines += leftLine(path, false) + "\n";
      EXPECT_NE(result.out.find(lines), std::string::npos) << result.out;
    }
    EXPECT_TRUE(holdsLine(result.out, "Das Projekt wurde mit Fehlern erstellt: 2 Dateien blieben, weil sie sich seit "
                                      "der Prüfung verändert haben."))
        << result.out;
    // The others are written as always.
    EXPECT_NE(readFile(at("docker-compose.yml")).find("traefik.http.routers.shop.rule"), std::string::npos);
    EXPECT_EQ(temporaryFiles(scratch.work), Lines{});
  }
}

TEST_F(FilesAsInspected, FilesChangedWhileNpmRunsAreNotReplaced) {
  // A first complete run supplies the generated files, so that the second one finds a project to
  // compare with.
  ASSERT_EQ(run(smallYes).exitStatus, 0);
  const std::string generatedIndex = readFile(at("backend/src/index.ts"));
  // The user's Dockerfile, replaced with consent; the compose file and
  // index.ts as generated (not written again).
  writeFile(at("Dockerfile"), "FROM mine\n");
  // "FROM mine" and "FROM mime" both make 10 bytes with the newline, so a comparison of sizes
  // would miss the first change. The second change gives the path a different file instead of new
  // content in the old one.
  RunResult result = runChangingMeanwhile(smallOverwrite, [&] {
    // Of the same size, in place: only the times tell.
    writeFile(at("Dockerfile"), "FROM mime\n");
    // Put in place by rename, as editors save.
    writeFile(at("compose.new"), "services: {}\n");
    // compose.new lies in the same directory, so the rename stays within one file system and
    // replaces the target in one step.
    fs::rename(at("compose.new"), at("docker-compose.yml"));
  });
  EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
  // The newline after Dockerfile shows that it is named alone: the compose file was still as
  // generated when this line was printed, and its later change does not add it.
  EXPECT_TRUE(result.out.starts_with(smallStart + "Ersetzt: Dockerfile\n")) << result.out;
  EXPECT_EQ(readFile(at("Dockerfile")), "FROM mime\n");
  EXPECT_EQ(readFile(at("docker-compose.yml")), "services: {}\n");
  EXPECT_EQ(readFile(at("backend/src/index.ts")), generatedIndex);
  EXPECT_TRUE(holdsLine(result.out, leftLine("Dockerfile", true))) << result.out;
  EXPECT_TRUE(holdsLine(result.out, leftLine("docker-compose.yml", true))) << result.out;
  EXPECT_TRUE(holdsLine(result.out, "Das Projekt wurde mit Fehlern erstellt: 2 Dateien blieben, weil sie sich seit "
                                    "der Prüfung verändert haben."))
      << result.out;

  // Unchanged meanwhile: replaced with the consent given, status 0.
  writeFile(at("Dockerfile"), "FROM mine\n");
  // The same hold with nothing changed. It shows that the status 1 above came from the changes and
  // not from the hold or from --overwrite.
  RunResult calm = runChangingMeanwhile(smallOverwrite, [] {});
  EXPECT_EQ(calm.exitStatus, 0) << calm.out;
  EXPECT_NE(readFile(at("Dockerfile")), "FROM mine\n");
}

TEST_F(FilesAsInspected, AHugeSparseFileCostsNothingToCompare) {
  // Thirty gigabytes that take no disk space: reading them whole would not fit.
  writeFile(at("Dockerfile"), "");
  // 30 times 2^30 is 32212254720 bytes, beyond 32 bits, hence the ull. Growing the file this way
  // leaves a hole instead of written blocks.
  fs::resize_file(at("Dockerfile"), 30ull << 30);
  // The order of the three runs matters: the dry run and the refused run must both leave the huge
  // file in place, or the last run would have nothing huge to replace.
  RunResult dry = run(smallYes, {"--overwrite", "--dry-run"});
  EXPECT_EQ(dry.exitStatus, 0) << dry.out << dry.err;
  EXPECT_EQ(dry.err, "");
  EXPECT_TRUE(holdsLine(dry.out, "  Datei ersetzt: Dockerfile")) << dry.out;

  RunResult refused = run(smallYes);
  EXPECT_EQ(refused.exitStatus, 1) << refused.out << refused.err;
  EXPECT_TRUE(holdsLine(refused.out, "  Dockerfile")) << refused.out;
  // The full size is still there, so neither of the two runs so far has cut or replaced the file.
  EXPECT_EQ(fs::file_size(at("Dockerfile")), 30ull << 30);

  RunResult replaced = run(smallYes, {"--overwrite"});
  EXPECT_EQ(replaced.exitStatus, 0) << replaced.out << replaced.err;
  // A loose bound: it shows that the sparse file is gone without tying the test to the exact
  // length of the generated one.
  EXPECT_LT(fs::file_size(at("Dockerfile")), 100000u);
  EXPECT_NE(readFile(at("Dockerfile")).find("\nFROM "), std::string::npos);
}

// Every entry below the directory with its type, read without opening any
// (a FIFO would block a reader, a link lead elsewhere).
std::map<std::string, fs::file_type> entries(const fs::path& root) {
  std::map<std::string, fs::file_type> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // symlink_status gives the type of the link itself, so a dangling link is listed as well.
    // Contents are not compared here; a caller that cares about a link's target must read it
    // separately.
    found[fs::relative(entry.path(), root).string()] = entry.symlink_status().type();
  }
  return found;
}

TEST_F(FilesAsInspected, AHugeFileOfTheGeneratorIsNotReadForAnEdit) {
  RunOptions options;
  options.args = mediumYes;
  // The environment has to be set, which run does not offer, so runGeruest is called directly.
  // Warnings about ports may then stay in the output; the check for a single line below is not
  // disturbed by them.
  options.env = {"STANDIN_CRA_SOURCE_SIZE=30G"};
  RunResult result = runGeruest(scratch, "", options);
  EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(holdsLine(result.out, "Fehler beim Anpassen von frontend/src/index.tsx: die Datei ist größer als 4 MiB; "
                                    "so groß schreibt sie kein Generator, sie bleibt unverändert"))
      << result.out;
  EXPECT_EQ(fs::file_size(at("frontend/src/index.tsx")), 30ull << 30);
}

TEST_F(FilesAsInspected, ALinkOrNonFileWhereNpmWritesThePackageStopsRunAndDryRunAlike) {
  struct Case {
    std::string what;
    Lines args;
    std::string path;
    std::function<void(const fs::path&)> make;
    std::string line;
  };
  // The target exists and lies outside the work directory, so a write through the link would show
  // in elsewhere.json, which is read again at the end of each case.
  const auto link = [&](const fs::path& path) { fs::create_symlink(scratch.root / "elsewhere.json", path); };
  const auto directory = [](const fs::path& path) { fs::create_directory(path); };
  // ASSERT_EQ returns from the lambda only, which therefore must return void; the loop over the
  // cases would go on.
  const auto fifo = [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); };
  auto linkLine = [](const std::string& path) {
    return "Fehler: " + path +
           " ist ein symbolischer Link; npm und geruest schrieben durch ihn in eine Datei außerhalb des Projekts. Es "
           "wird nichts ausgeführt.";
  };
  auto notAFileLine = [](const std::string& path) {
    return "Fehler: " + path +
           " ist keine reguläre Datei; dort schreiben npm und geruest die package.json des Projekts. Es wird nichts "
           "ausgeführt.";
  };
  // The dangling link is a case of its own because a check that follows links would find nothing
  // there and take the path for free.
  const Case cases[] = {
      {"a link at the backend's", smallYes, "backend/package.json", link, linkLine("backend/package.json")},
      {"a dangling link at the backend's", smallYes, "backend/package.json",
       [](const fs::path& path) { fs::create_symlink("/nonexistent/package.json", path); },
       linkLine("backend/package.json")},
      {"a directory at the backend's", smallYes, "backend/package.json", directory,
       notAFileLine("backend/package.json")},
      {"a FIFO at the backend's", smallYes, "backend/package.json", fifo, notAFileLine("backend/package.json")},
      {"the medium kind's backend", mediumYes, "backend/package.json", link, linkLine("backend/package.json")},
      {"a link at the frontend's", mediumYes, "frontend/package.json", link, linkLine("frontend/package.json")},
      {"a directory at the frontend's", mediumYes, "frontend/package.json", directory,
       notAFileLine("frontend/package.json")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyWork(scratch);
    writeFile(scratch.root / "elsewhere.json", "{\"name\": \"another project\"}\n");
    // None of the make functions creates parents: for backend/package.json the directory backend
    // must be there first.
    fs::create_directories(at(c.path).parent_path());
    c.make(at(c.path));
    // Taken after the entry is made, so the comparison at the end proves that neither run added,
    // removed or retyped anything.
    const auto before = entries(scratch.work);

    RunResult dry = run(c.args, {"--dry-run"});
    EXPECT_EQ(dry.out, dryRunStop + c.line + "\n");
    EXPECT_EQ(dry.exitStatus, 1);

    RunResult result = run(c.args);
    // The heading ends in "..." for both kinds, so one check serves them; the number of lines then
    // rules out anything before it.
    EXPECT_TRUE(result.out.ends_with("...\n" + c.line + "\n")) << result.out;
    EXPECT_EQ(linesOf(result.out).size(), 2u) << result.out;  // the heading, then the line
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "");
    // The log was emptied at the start of the case, so this covers the dry run too.
    EXPECT_TRUE(recordedCommands(scratch).empty());
    EXPECT_EQ(entries(scratch.work), before);
    EXPECT_EQ(readFile(scratch.root / "elsewhere.json"), "{\"name\": \"another project\"}\n");
  }
}

TEST_F(FilesAsInspected, TheSweepTakesOnlyTheToolsOwnTemporaryFiles) {
  // The number of a process that has ended, so names built with it look like leftovers of a run
  // that is no longer there.
  const std::string dead = std::to_string(test_support::endedProcess());
  // The user's, beside files the run writes, and beside one it does not.
  const Lines users = {".Dockerfile.2024.05.tmp", ".Dockerfile." + dead + ".0.tmp",
                       "backend/src/static/.index.html.88888.0.tmp", ".notes.txt." + dead + ".0.tmp"};
  // Two of the user's names carry the same number. Only the "geruest-" before it differs in kind,
  // so the sweep may not go by a dead process number alone.
  const std::string killedRuns = ".Dockerfile.geruest-" + dead + "-0.tmp";
  fs::create_directories(at("backend/src/static"));
  for (const std::string& name : users) writeFile(at(name), "the user's\n");
  writeFile(at(killedRuns), "left by a killed run\n");
  RunResult result = run(smallYes);
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  for (const std::string& name : users) EXPECT_EQ(readFile(at(name)), "the user's\n") << name;
  EXPECT_FALSE(fs::exists(fs::symlink_status(at(killedRuns))));
}

}  // namespace
