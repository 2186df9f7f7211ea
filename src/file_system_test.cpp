/*
 * Runs the path, directory, reading and safe-writing calls against real files, links and FIFOs,
 * and compares both their answers and what is left on disk afterwards. Outcomes are mostly
 * flattened to text, "(no error)" standing for success, so that one comparison covers the
 * operation, the path shown and the reason. Relative paths count from the working directory, which
 * makes a test that enters another directory change back to dir before it goes on. Settings that
 * cannot be undone or would hamper later tests, such as system call filters and file size limits,
 * are applied in a child process only. Mounts need root, and those tests skip themselves without
 * it.
 */
#include "file_system.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <clocale>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

#include "path_walk.h"
#include "safe_write.h"
#include "test_support.h"

namespace fs = std::filesystem;

using namespace test_support;
using FileSystem = ScratchDir;

namespace {

// The path holds a doubled slash, a "." and a trailing slash, none of which counts as a component:
// the walk sees a, b and c. It opens a, gets ENOENT for b and c and makes each with mkdirat. The
// modes come out as 0755 only while the umask clears none of those bits.
TEST_F(FileSystem, MakeDirectoriesCreatesEveryMissingComponentWithTheMode) {
  fs::create_directory("a");
  EXPECT_EQ(errorText(makeDirectories("a//b/./c/", 0755)), "(no error)");
  EXPECT_TRUE(fs::is_directory("a/b/c"));
  EXPECT_EQ(modeOf("a/b"), 0755u);
  EXPECT_EQ(modeOf("a/b/c"), 0755u);
  // Existing directories are fine, relative or absolute.
  EXPECT_EQ(errorText(makeDirectories("a/b/c", 0700)), "(no error)");
  EXPECT_EQ(errorText(makeDirectories((dir / "a").string(), 0700)), "(no error)");
  // Two calls with 0700 have passed over these directories without changing them. The mode goes to
  // mkdirat alone, which is reached only when opening a component fails with ENOENT, so an
  // existing directory keeps its bits.
  EXPECT_EQ(modeOf("a/b/c"), 0755u);
}

TEST_F(FileSystem, MakeDirectoriesNamesTheComponentThatCannotBeADirectory) {
  struct Case {
    std::string file;  // a plain file standing in the way
    std::string path;
    std::string text;
  };
  // Each component is opened with O_DIRECTORY, so the kernel answers ENOTDIR at the plain file
  // itself, and the error carries the path up to there and not the whole request. The last case
  // shows that the final component is held to the same rule as those on the way.
  const Case cases[] = {
      {"backend", "backend/src/static", "mkdir backend: not a directory"},
      {"x/y", "x/y/z", "mkdir x/y: not a directory"},
      {"f", "f", "mkdir f: not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A bare name such as "backend" has an empty parent path, for which "." stands in. "x/y" does
    // need its x before the file can be put there.
    fs::create_directories(fs::path(c.file).parent_path().empty() ? "." : fs::path(c.file).parent_path());
    put(c.file, "plain");
    EXPECT_EQ(errorText(makeDirectories(c.path, 0755)), c.text);
    EXPECT_EQ(get(c.file), "plain");
  }
  // A dangling symbolic link is no directory either.
  fs::create_symlink("nowhere", "link");
  // Opening the link gives ENOENT, so the walk tries mkdirat, which answers EEXIST because the
  // link occupies the name. The second open gives ENOENT again, and since a mode was given that is
  // reported as ENOTDIR: "no such file" would mislead about a name that is taken.
  EXPECT_EQ(errorText(makeDirectories("link/sub", 0755)), "mkdir link: not a directory");
}

TEST_F(FileSystem, MakeDirectoriesRemovesWhatItMadeWhenALaterComponentFails) {
  fs::create_directory("a");
  put("a/plain", "in the way");
  const std::string tooLong(300, 'x');
  struct Case {
    std::string path;
    std::string text;
  };
  // In the first case new1 and new2 are made before the long name fails, and they must go in
  // reverse order, as a directory can be removed only when empty. In the second the walk makes
  // a/made, steps back to a through ".." and then meets the plain file. The removal works from a
  // descriptor of each parent, so it does not matter that the walk has moved on.
  const Case cases[] = {
      {"a/new1/new2/" + tooLong, "mkdir a/new1/new2/" + tooLong + ": file name too long"},
      {"a/made/../plain/x", "mkdir a/made/../plain: not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(errorText(makeDirectories(c.path, 0755)), c.text);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator("a")) left.push_back(entry.path().string());
    // The recursive listing would show any directory left at any depth, so a single entry proves
    // both that the new ones are gone and that what stood there before was spared.
    EXPECT_EQ(left, std::vector<std::string>{"a/plain"});
  }
}

TEST_F(FileSystem, DirectoriesAreWalkedOneComponentAtATimeAsTheKernelResolvesThem) {
  // Longer than PATH_MAX as a whole: each call sees one component.
  std::string deep;
  // Fifty names of 100 bytes with 49 slashes make 5049 bytes, above the 4096 of PATH_MAX on Linux.
  // The assertion below keeps the test meaningful if either number changes.
  for (int i = 0; i < 50; ++i) deep += (i > 0 ? "/" : "") + std::string(100, 'd');
  ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));
  EXPECT_EQ(errorText(makeDirectories(deep, 0700)), "(no error)");
  EXPECT_EQ(errorText(enterDirectory(deep, std::nullopt)), "(no error)");
  put("here", "deep down");
  // The working directory is now the deep one, so a second walk of the same relative path must
  // start from the scratch directory again. Finding "here" after it shows that both calls entered
  // the same directory.
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  EXPECT_EQ(errorText(enterDirectory(deep, std::nullopt)), "(no error)");
  EXPECT_EQ(get("here"), "deep down");
  ASSERT_EQ(::chdir(dir.c_str()), 0);

  // ".." after a link leads to the parent of the link's target.
  fs::create_directories("deep/target");
  fs::create_symlink("deep/target", "lnk");
  // The walk follows lnk into deep/target, ".." takes it to deep, and made is created there.
  // Cancelling "lnk/.." as text would have put it beside the link instead, which the last of these
  // checks rules out.
  EXPECT_EQ(errorText(makeDirectories("lnk/../made", 0755)), "(no error)");
  EXPECT_TRUE(fs::is_directory("deep/made"));
  EXPECT_FALSE(fs::exists("made"));
  // Entering makes what is missing only when asked to.
  EXPECT_EQ(errorText(enterDirectory("lnk/missing", std::nullopt)), "mkdir lnk/missing: no such file or directory");
  EXPECT_EQ(errorText(enterDirectory("lnk/made-on-entry", 0755)), "(no error)");
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  EXPECT_TRUE(fs::is_directory("deep/target/made-on-entry"));
}

// The checks of one round share their walks: each answer is the one the
// walk of its own gives, also the second time and after other paths.
TEST_F(FileSystem, ChecksSharingTheirWalksAnswerAsEachWalkAlone) {
  fs::create_directories("a/b");
  put("a/b/file", "x");
  put("plain", "x");
  fs::create_symlink("a", "lnk");
  ASSERT_EQ(::mkfifo("a/fifo", 0644), 0);
  fs::create_directories("closed/inner");
  // Takes away search permission, so that "closed/inner/x" is a failure and not a missing path.
  // Root is not held back by the bits, but the test still holds then, because it compares two
  // answers and expects no fixed text.
  ASSERT_EQ(::chmod("closed", 0), 0);
  const std::vector<std::string> paths = {"a/b/file", "a/b/new", "a/b", "a/fifo", "lnk/b/file", "lnk", "plain/x",
                                          "gone/y/z", "gone", "a/gone/z", "a/b/../b/file", "closed/inner/x",
                                          "plain", "new"};
  auto inspected = [](const EntryStatus& status) {
    return std::to_string(static_cast<int>(status.kind)) + " " + errorText(status.error);
  };
  auto forecast = [&](const WriteForecast& write) { return inspected(write.entry) + " " + errorText(write.error); };
  WalkMemo memo;
  // The first round fills the memo while asking, the second asks again when it already holds every
  // path. The list mixes successes, links, missing parents and failures, so an answer kept for one
  // path would show up if it were given for another.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& path : paths) {
      SCOPED_TRACE(path + (round ? " (again)" : ""));
      EXPECT_EQ(inspected(inspectEntry(path, {}, &memo)), inspected(inspectEntry(path)));
      EXPECT_EQ(forecast(forecastWrite(path, {}, {}, &memo)), forecast(forecastWrite(path, {}, {})));
      // With "gone" counted as made by an earlier step, "gone/y/z" stops at its first missing
      // component, finds it in the list and gives no error. "a/gone/z" shares only the name: its
      // missing prefix is "a/gone", so there the directory a is asked whether it takes a new
      // entry.
      EXPECT_EQ(errorText(predictProjectDirectories(path, {}, {"gone"}, &memo)),
                errorText(predictProjectDirectories(path, {}, {"gone"})));
    }
  }
  // Gives back the permissions, without which an ordinary user could not remove closed/inner when
  // the scratch directory is cleared.
  ASSERT_EQ(::chmod("closed", 0755), 0);
}

// A walk from the root closes the directories it opened, so that the next
// one may get the same descriptor numbers for others: each still gets the
// answers of its own directories.
TEST_F(FileSystem, ChecksSharingTheirWalksAnswerForEachAbsolutePathItsOwnDirectories) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a read-only tmpfs needs root";
  fs::create_directory("writable");
  fs::create_directory("readonly");
  if (::mount("geruest-test", "readonly", "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=4k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << describeErrno(errno);
  }
  // Declared only after the mount has succeeded, so a skipped test unmounts nothing. Being a
  // local, it runs at the end of the test body, before the fixture is torn down. MNT_DETACH takes
  // the mount out of the tree even if something still holds a descriptor in it.
  struct Unmount {
    ~Unmount() { ::umount2("readonly", MNT_DETACH); }
  } unmount;
  // The project checks follow no link in an absolute path either. If the scratch directory were
  // reached through a link, each of these walks would stop there with "too many levels of symbolic
  // links", so the resolved path is used.
  const std::string here = fs::canonical(dir).string();
  const std::string refused = "open " + here + "/readonly/f: " + describeErrno(EROFS);
  WalkMemo memo;
  EXPECT_EQ(errorText(forecastWrite(here + "/writable/f", {}, {}, &memo).error), "(no error)");
  // The writable directory was asked first, so an answer remembered under its descriptor number
  // would wrongly let this write through. A refused file is reported as "open" with its own path,
  // a refused directory below as "mkdir" with the first missing component.
  EXPECT_EQ(errorText(forecastWrite(here + "/readonly/f", {}, {}, &memo).error), refused);
  EXPECT_EQ(errorText(predictProjectDirectories(here + "/writable/new", {}, {}, &memo)), "(no error)");
  EXPECT_EQ(errorText(predictProjectDirectories(here + "/readonly/new", {}, {}, &memo)),
            "mkdir " + here + "/readonly/new: " + describeErrno(EROFS));
}

TEST_F(FileSystem, WritesSharingTheirWalksAnswerAsEachWriteAloneAndFollowNoLinkPutInTheWayLater) {
  fs::create_directories("a/b");
  fs::create_directories("elsewhere/b");
  put("plain", "x");
  fs::create_symlink("a", "lnk");
  WalkMemo memo;
  // The same answers, a write through the memo's directories and one alone.
  const std::vector<std::string> failing = {"lnk/b/f", "plain/f", "gone/f", "a/gone/f", "a/b"};
  for (const std::string& path : failing) {
    SCOPED_TRACE(path);
    EXPECT_EQ(errorText(writeFileSafely(path, "m", 0644, WritePolicy::Replace, {}, &memo).error),
              errorText(writeFileSafely(path, "m", 0644, WritePolicy::Replace).error));
  }
  EXPECT_EQ(errorText(writeFileSafely("a/b/one", "1", 0644, WritePolicy::IfMissing, {}, &memo).error), "(no error)");
  // An occupied name is an outcome of its own under IfMissing and no error. The content checked
  // next must still be the "1" of the first write.
  EXPECT_TRUE(writeFileSafely("a/b/one", "2", 0644, WritePolicy::IfMissing, {}, &memo).existed);
  EXPECT_EQ(get("a/b/one"), "1");
  std::variant<std::string, Error> read = readRegularFile("a/b/one", 100, &memo);
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read), "1");

  // The directory the memo holds is swapped for a link: the next write goes
  // where the memo's walk went, never behind the link.
  fs::rename("a", "a.moved");
  fs::create_symlink("elsewhere", "a");
  EXPECT_EQ(errorText(writeFileSafely("a/b/two", "2", 0644, WritePolicy::Replace, {}, &memo).error), "(no error)");
  EXPECT_EQ(get("a.moved/b/two"), "2");
  EXPECT_FALSE(fs::exists("elsewhere/b/two"));
  // Without the memo the link is refused, as always.
  EXPECT_EQ(errorText(writeFileSafely("a/b/three", "3", 0644, WritePolicy::Replace).error),
            "open a: " + describeErrno(ELOOP));
  EXPECT_FALSE(fs::exists("elsewhere/b/three"));
}

TEST_F(FileSystem, CheckDirectoryTellsWhatMakingItWouldMeetAndMakesNothing) {
  fs::create_directories("d");
  put("f", "plain");
  fs::create_directories("deep/target");
  fs::create_symlink("deep/target", "lnk");
  fs::create_symlink("nowhere", "dangling");
  // The physical path comes from the kernel's own name for the open directory, in which links are
  // already resolved. The expected prefix has to be resolved the same way to compare equal.
  const std::string here = fs::canonical(dir).string();
  const std::string tooLong(300, 'x');
  using Verdict = DirectoryCheck::Verdict;
  struct Case {
    std::string path;
    Verdict verdict;
    std::string component;     // the one refused, as written
    std::string error;
    std::string physicalPath;  // where the name misleads a shell
  };
  // For "lnk/new/../../p" the walk follows lnk and counts new as one to be made. The first ".."
  // takes new back without a lookup, the second takes back lnk, which marks the name as read
  // differently by a shell, and the kernel arrives in deep. With p still to be made, the physical
  // path is deep plus "/p". In "new/../d" the count likewise goes from one to zero, so the verdict
  // is Exists although new is not there.
  const Case cases[] = {
      {"d", Verdict::Exists, "", "", ""},
      {"./d/", Verdict::Exists, "", "", ""},
      {"/", Verdict::Exists, "", "", ""},
      {"d/new/deeper", Verdict::CanBeMade, "", "", ""},
      {"new/../d", Verdict::Exists, "", "", ""},
      {"f", Verdict::NotADirectory, "f", "mkdir f: not a directory", ""},
      {"d/../f/x", Verdict::NotADirectory, "d/../f", "mkdir d/../f: not a directory", ""},
      {"dangling/x", Verdict::NotADirectory, "dangling", "mkdir dangling: not a directory", ""},
      {"new/" + tooLong, Verdict::CannotBeMade, "new/" + tooLong, "mkdir new/" + tooLong + ": file name too long", ""},
      {tooLong, Verdict::CannotBeMade, tooLong, "mkdir " + tooLong + ": file name too long", ""},
      // A ".." that takes back a link, or climbs above the start.
      {"lnk/../p", Verdict::CanBeMade, "", "", here + "/deep/p"},
      {"lnk/new/../../p", Verdict::CanBeMade, "", "", here + "/deep/p"},
      {"lnk/..", Verdict::Exists, "", "", here + "/deep"},
      {"../x", Verdict::CanBeMade, "", "", fs::path(here).parent_path().string() + "/x"},
      // Links passed, none taken back: the name is read alike.
      {"lnk/sub/../p", Verdict::CanBeMade, "", "", ""},
      {"lnk", Verdict::Exists, "", "", ""},
      {"d/../new", Verdict::CanBeMade, "", "", ""},
  };
  // The two cases with an overlong name get the same reason by different routes. On its own the
  // name is looked up and the kernel refuses it. Below "new" there is no directory to look it up
  // in, so its 300 bytes are compared with the limit of the last directory reached.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DirectoryCheck check = checkDirectory(c.path);
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.component, c.component);
    EXPECT_EQ(check.error.text, c.error);
    EXPECT_EQ(check.physicalPath, c.physicalPath);
  }
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(".")) entries.push_back(entry.path().filename().string());
  // The order of a directory listing is unspecified, so the names are sorted before they are
  // compared with the five made at the start. The emptiness checks then cover the directories that
  // "d/new/deeper" and the lnk cases would have changed.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"d", "dangling", "deep", "f", "lnk"}));
  EXPECT_TRUE(fs::is_empty("d"));
  EXPECT_TRUE(fs::is_empty("deep/target"));
}

// The temporary files of the safe writer left in a directory.
std::vector<std::string> leftovers(const fs::path& directory = ".") {
  // Any name ending in ".tmp" counts, not just the writer's own pattern, so a test that calls this
  // must not use such names for its own files. Links to directories are not entered, and the paths
  // returned begin with the directory given.
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(".tmp")) names.push_back(entry.path().string());
  }
  return names;
}

std::string kindOf(const fs::path& path) {
  // Asks about the entry itself: a link is "link" wherever it points, so a dangling one is told
  // apart from "missing".
  fs::file_status status = fs::symlink_status(path);
  switch (status.type()) {
    case fs::file_type::not_found: return "missing";
    case fs::file_type::regular: return "file";
    case fs::file_type::directory: return "directory";
    case fs::file_type::symlink: return "link";
    case fs::file_type::fifo: return "fifo";
    default: return "other";
  }
}

std::string written(const std::string& path, std::string_view content, WritePolicy policy, mode_t mode = 0644,
                    std::string_view shownAs = {}) {
  // Puts both parts of the outcome in one string: "existed (no error)" is an occupied name under
  // IfMissing, a plain "(no error)" a completed write. The changed flag is left out, so tests of
  // writing over an inspected file look at the outcome directly.
  WriteOutcome outcome = writeFileSafely(path, content, mode, policy, shownAs);
  return (outcome.existed ? "existed " : "") + errorText(outcome.error);
}

TEST_F(FileSystem, ReplaceWritesTheWholeContentAndKeepsThePermissionBits) {
  ::umask(022);
  put("long", std::string(1000, 'o'));
  fs::permissions("long", fs::perms::owner_read | fs::perms::owner_write);
  put("readonly", "old");
  fs::permissions("readonly", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  EXPECT_EQ(written("long", "new", WritePolicy::Replace), "(no error)");
  EXPECT_EQ(get("long"), "new");  // no tail of the longer old content
  // The write was given 0644 by default, yet the 0600 of the old file stays. Replacing a regular
  // file carries its permission bits over, and the mode argument counts only for a name without
  // one.
  EXPECT_EQ(modeOf("long"), 0600u);
  // As a checkout does: the directory decides, not the file's own write bits.
  EXPECT_EQ(written("readonly", "replaced", WritePolicy::Replace), "(no error)");
  EXPECT_EQ(get("readonly"), "replaced");
  EXPECT_EQ(modeOf("readonly"), 0444u);

  // New files get the mode less the umask, for either policy.
  EXPECT_EQ(written("fresh", "x", WritePolicy::Replace, 0666), "(no error)");
  // With the umask of 022 set above, 0666 becomes 0644, and 0660 below becomes 0640.
  EXPECT_EQ(modeOf("fresh"), 0644u);
  EXPECT_EQ(written("guarded", "y", WritePolicy::IfMissing, 0660), "(no error)");
  EXPECT_EQ(modeOf("guarded"), 0640u);
  EXPECT_EQ(get("guarded"), "y");
  EXPECT_EQ(written("empty", "", WritePolicy::Replace), "(no error)");
  EXPECT_TRUE(fs::is_regular_file("empty"));
  EXPECT_EQ(fs::file_size("empty"), 0u);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(FileSystem, ReplaceTakesThePlaceOfALinkOrFifoWithoutOpeningIt) {
  fs::create_directory("outside");
  put("outside/target", "the target");
  struct Case {
    std::string what;
    // Returns void because ASSERT_EQ, used for the FIFO, leaves its function with a plain return.
    // It ends only the lambda, not the test.
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"link to a file", [](const std::string& name) { fs::create_symlink("outside/target", name); }},
      {"link to a directory", [](const std::string& name) { fs::create_symlink("outside", name); }},
      {"dangling link", [](const std::string& name) { fs::create_symlink("outside/nowhere", name); }},
      {"fifo", [](const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "entry" + std::to_string(n++);
    c.make(name);
    EXPECT_EQ(written(name, "generated", WritePolicy::Replace, 0640), "(no error)");
    EXPECT_EQ(kindOf(name), "file");
    EXPECT_EQ(get(name), "generated");
    // None of these entries is a regular file whose bits could be kept, so the new file has the
    // mode asked for and not that of the link's target or the FIFO.
    EXPECT_EQ(modeOf(name), 0640u);
  }
  EXPECT_EQ(get("outside/target"), "the target");
  EXPECT_FALSE(fs::exists("outside/nowhere"));
  // The distance between the iterators is the number of entries. One means that only the target is
  // there, and that nothing was written through the link to the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator("outside"), fs::directory_iterator()), 1);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(FileSystem, IfMissingCountsAnyEntryAsExistingAndLeavesItAlone) {
  put("file", "mine");
  fs::create_directory("dir");
  fs::create_symlink("file", "link");
  fs::create_symlink("nowhere", "dangling");
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  // The directory belongs in this list: under IfMissing it is one more occupied name, while
  // Replace reports it as an error. Comparing the kind before and after catches a link that was
  // replaced by a file with the same content.
  for (const std::string name : {"file", "dir", "link", "dangling", "fifo"}) {
    std::string kind = kindOf(name);
    EXPECT_EQ(written(name, "new", WritePolicy::IfMissing), "existed (no error)") << name;
    EXPECT_EQ(kindOf(name), kind) << name;
  }
  EXPECT_EQ(get("file"), "mine");
  EXPECT_FALSE(fs::exists("nowhere"));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(FileSystem, SafeWriteErrorsNameTheOperationAndTheTarget) {
  put("f", "old");
  fs::create_directories("d");
  fs::create_directories("a/real");
  fs::create_symlink("real", "a/linked");
  fs::create_symlink("nowhere", "dangling");
  const std::string longName(300, 'n');
  struct Case {
    std::string path, shownAs, text;
  };
  // An overlong last component fails when the entry itself is looked at, hence "stat"; as a parent
  // it fails the walk, hence "open". A link on the way is named by its own prefix, while a missing
  // or non-directory parent is reported under the whole path. With a shown name, the prefix of
  // that name with as many components is used.
  const Case cases[] = {
      {"missing/out.txt", "", "open missing/out.txt: no such file or directory"},
      {"f/child", "", "open f/child: not a directory"},
      {"a/linked/x", "", "open a/linked: too many levels of symbolic links"},
      {"dangling/x", "", "open dangling: too many levels of symbolic links"},
      {longName, "", "stat " + longName + ": file name too long"},
      {longName + "/x", "", "open " + longName + "/x: file name too long"},
      // The shown name stands for the path, and for its components.
      {"missing/out.txt", "/work/shop/missing/out.txt", "open /work/shop/missing/out.txt: no such file or directory"},
      {"a/linked/x", "/work/shop/a/linked/x", "open /work/shop/a/linked: too many levels of symbolic links"},
  };
  for (WritePolicy policy : {WritePolicy::Replace, WritePolicy::IfMissing}) {
    for (const Case& c : cases) {
      EXPECT_EQ(written(c.path, "x", policy, 0644, c.shownAs), c.text) << c.path;
    }
  }
  // Outside the loop because the policies differ here: IfMissing would accept the directory as an
  // existing entry. "." has to be refused as well, though it names the working directory itself.
  EXPECT_EQ(written("d", "x", WritePolicy::Replace), "open d: is a directory");
  EXPECT_EQ(written(".", "x", WritePolicy::Replace), "open .: is a directory");
  EXPECT_EQ(get("f"), "old");
  EXPECT_TRUE(fs::is_empty("a/real"));
  EXPECT_FALSE(fs::exists("nowhere"));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Runs the write in a child whose files may grow to `limit` bytes only, with
// SIGXFSZ ignored so that the write fails with EFBIG instead of killing it.
std::string writtenUnderFileSizeLimit(rlim_t limit, const std::string& path, std::string_view content,
                                      WritePolicy policy) {
  // The child has its own copy of the memory, so its result comes back as text through the pipe.
  // The limit stays with the child and cannot cut short what the test process writes later.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "pipe failed";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit bound{limit, limit};
    std::string text = ::setrlimit(RLIMIT_FSIZE, &bound) == 0 ? written(path, content, policy) : "setrlimit failed";
    writeAll(pipeFds[1], text);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buffer[512];
  // Reads until the end of the pipe, which comes only once every writing end is closed; that is
  // why the parent gives up its own copy first. Waiting for the child comes after the reading, so
  // that it cannot be stuck on a full pipe.
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return text;
}

// A write that fails part-way leaves the old file byte for byte, or no file
// where there was none, and no temporary file.
void expectFailedWriteLeavesNoTrace(const std::function<std::string(const std::string&, WritePolicy)>& write,
                                    const std::string& directory, const std::string& reason) {
  const std::string old = "old content\n";
  for (WritePolicy policy : {WritePolicy::Replace, WritePolicy::IfMissing}) {
    const bool replace = policy == WritePolicy::Replace;
    SCOPED_TRACE(replace ? "Replace" : "IfMissing");
    // Replace gets a name with old content and IfMissing a free one, so both halves of the promise
    // are tested with one failing write each. The expected operation is "write": the opening has
    // to succeed and the failure come while the content goes in.
    const std::string path = directory + (replace ? "/existing" : "/new");
    if (replace) put(path, old);
    EXPECT_EQ(write(path, policy), "write " + path + ": " + reason);
    if (replace) {
      EXPECT_EQ(get(path), old);
    } else {
      EXPECT_EQ(kindOf(path), "missing");
    }
    EXPECT_EQ(leftovers(directory), std::vector<std::string>{});
  }
}

TEST_F(FileSystem, WriteCutShortByTheFileSizeLimitLeavesNoTrace) {
  fs::create_directory("d");
  // 64 KiB against a limit of 4096 bytes: the beginning fits and the rest does not, so the failure
  // comes part-way and not before the first byte.
  const std::string big(64 * 1024, 'x');
  expectFailedWriteLeavesNoTrace(
      [&](const std::string& path, WritePolicy policy) { return writtenUnderFileSizeLimit(4096, path, big, policy); },
      "d", "file too large");
}

TEST_F(FileSystem, WriteOnAFullFileSystemLeavesNoTrace) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  fs::create_directory("small");
  if (::mount("geruest-test", "small", "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << describeErrno(errno);
  }
  struct Unmount {
    ~Unmount() { ::umount2("small", MNT_DETACH); }
  } unmount;
  // 1 MiB cannot fit in the 64 KiB mount, so the space runs out during the write. The small file
  // written at the end fits only if the space taken by both failed attempts has been given back.
  const std::string big(1024 * 1024, 'x');
  expectFailedWriteLeavesNoTrace(
      [&](const std::string& path, WritePolicy policy) { return written(path, big, policy); }, "small",
      "no space left on device");
  // The file system is not left full either.
  EXPECT_EQ(written("small/after", "fits", WritePolicy::Replace), "(no error)");
}

TEST_F(FileSystem, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
  // The new content is 8 MiB so that writing it takes long enough for a kill to land in the
  // middle. Its size also tells the two versions apart in the failure message.
  const std::string old = "old content\n", fresh(8 * 1024 * 1024, 'n');
  put("f", old);
  int sawOld = 0, sawNew = 0;
  for (int round = 0; round < 20; ++round) {
    pid_t child = ::fork();
    if (child == 0) {
      writeFileSafely("f", fresh, 0644, WritePolicy::Replace);
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(round * 500));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::string now = get("f");
    ASSERT_TRUE(now == old || now == fresh) << "round " << round << ": " << now.size() << " bytes";
    // Counts one of the two by using the conditional as the thing incremented. Only the old count
    // is asserted later: whether any write finishes within the longest delay, 19 times 500
    // microseconds, depends on the machine.
    ++(now == old ? sawOld : sawNew);
    put("f", old);
    // What a kill can leave is a temporary name between link and rename,
    // never the target half written; a later run takes it away.
    if (!leftovers().empty()) {
      // A run for another name must leave the file alone, and the run for "f" must then take it.
      // Clearing it in the same round is what lets the next one expect exactly one leftover.
      removeStaleTemporaryFiles(".", {"other"});
      EXPECT_EQ(leftovers().size(), 1u) << "only the temporary files of the names given go";
      removeStaleTemporaryFiles(".", {"f"});
      EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
  }
  EXPECT_GT(sawOld, 0);  // some kills came in the middle of the write
}

TEST_F(FileSystem, ConcurrentReplacementsLeaveOneWholeVersionAtEveryMoment) {
  // Different lengths and bytes: a mix or a cut would show.
  const std::string a(100000, 'a'), b(70001, 'b');
  put("shared", a);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    // Each pass reads from a single open descriptor, which keeps showing the file it was opened on
    // even after another takes the name. A read that fails counts as torn too, since the name must
    // never be missing between two versions.
    while (!done) {
      auto content = readRegularFile("shared");
      const std::string* text = std::get_if<std::string>(&content);
      if (!text || (*text != a && *text != b)) ++torn;
      ++reads;
    }
  });
  for (int round = 0; round < 300; ++round) {
    // Each string is written by one thread and read only after that thread is joined, so they need
    // no lock. The counters shared with the running reader are atomic.
    std::string errorA, errorB;
    std::thread writerA([&] { errorA = written("shared", a, WritePolicy::Replace); });
    std::thread writerB([&] { errorB = written("shared", b, WritePolicy::Replace); });
    writerA.join();
    writerB.join();
    std::string now = get("shared");
    if (errorA != "(no error)" || errorB != "(no error)" || (now != a && now != b)) {
      // Records the failure and breaks instead of asserting: a fatal assertion would return at
      // once, and destroying a std::thread that is still joinable ends the whole program.
      ADD_FAILURE() << "round " << round << ": " << errorA << ", " << errorB << ", " << now.size() << " bytes";
      break;  // the reader must still be stopped
    }
  }
  // Must come before the join, which would otherwise wait for a loop that never ends. The count of
  // reads guards against a pass in which the reader never got to look.
  done = true;
  reader.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(FileSystem, ConcurrentWritesIfMissingHaveExactlyOneWinner) {
  const std::string a(50000, 'a'), b(30001, 'b');
  for (int round = 0; round < 300; ++round) {
    const std::string path = "new" + std::to_string(round);
    WriteOutcome outcomeA, outcomeB;
    std::thread writerA([&] { outcomeA = writeFileSafely(path, a, 0644, WritePolicy::IfMissing); });
    std::thread writerB([&] { outcomeB = writeFileSafely(path, b, 0644, WritePolicy::IfMissing); });
    writerA.join();
    writerB.join();
    ASSERT_EQ(errorText(outcomeA.error), "(no error)");
    ASSERT_EQ(errorText(outcomeB.error), "(no error)");
    // Exactly one of the two must have found the name taken; equal flags would mean two winners or
    // none. The content then has to be that of the writer whose flag is false. Each round uses a
    // new name, as a name once taken has no winner any more.
    ASSERT_NE(outcomeA.existed, outcomeB.existed) << path;
    ASSERT_EQ(get(path), outcomeA.existed ? b : a) << path;
  }
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(FileSystem, LinkNoReplaceGivesTheNameOnlyWhereItIsFree) {
  put("from", "content");
  put("taken", "mine");
  // The result is the error number itself, with 0 for success, and not -1 with errno. A refusal
  // leaves both files as they were, while a success moves the name: "from" is gone afterwards.
  EXPECT_EQ(linkNoReplace(AT_FDCWD, "from", "taken"), EEXIST);
  EXPECT_EQ(get("taken"), "mine");
  EXPECT_EQ(get("from"), "content");

  EXPECT_EQ(linkNoReplace(AT_FDCWD, "from", "free"), 0);
  EXPECT_EQ(get("free"), "content");
  EXPECT_FALSE(fs::exists("from"));
}

// Makes the system call fail with `error` in this process whenever its
// flags argument carries every bit of `flags`: a file system that refuses
// unnamed files (openat with O_TMPFILE), a writer that may not create a
// named one (O_CREAT), a kernel that refuses to link from a descriptor
// (linkat with AT_EMPTY_PATH).
bool refuseCallWith(int call, int flagsArgument, int flags, int error) {
  // Loads the call number and, if it is another call, skips four instructions to the final ALLOW.
  // Otherwise it loads the flags argument, masks it and compares the result with the mask itself,
  // so that all bits must be set. This matters for O_TMPFILE, which includes the bit of
  // O_DIRECTORY: a plain directory open must pass. The arguments are 64 bits wide and the load
  // takes 32, which on a little-endian machine is the half that holds the flags.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
               static_cast<__u32>(offsetof(seccomp_data, args) + sizeof(__u64) * static_cast<unsigned>(flagsArgument))),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, static_cast<__u32>(flags)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(flags), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<__u32>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  // An unprivileged process may install a filter only after giving up the gaining of new
  // privileges. Neither step can be taken back, so this must be called in a child process.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST_F(FileSystem, TheWriterNeedsNoNamedFileWhereUnnamedOnesAreThereAndFallsBackWhereNot) {
  struct Case {
    std::string what;
    int call, flagsArgument, flags, error;
  };
  // The second number is the position of the flags among the arguments, counted from zero: 2 for
  // openat, 4 for linkat. The first case takes away named temporary files and the next two the
  // unnamed ones, so the writer must manage with either kind alone.
  const Case cases[] = {
      {"no named temporary file may be made", __NR_openat, 2, O_CREAT, EPERM},
      {"O_TMPFILE refused: EOPNOTSUPP", __NR_openat, 2, O_TMPFILE, EOPNOTSUPP},
      {"O_TMPFILE refused: EISDIR", __NR_openat, 2, O_TMPFILE, EISDIR},
      {"no link from a descriptor: through /proc", __NR_linkat, 4, AT_EMPTY_PATH, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("d");
    fs::create_directory("d");
    put("d/replaced", "old content");
    fs::permissions("d/replaced", fs::perms::owner_read | fs::perms::owner_write);
    put("d/inspected", "old");
    pid_t child = runInChild([&] {
      // 99 and 98 say that the refusal could not be set up or did not take effect. They cannot be
      // mistaken for the number of failed checks below, which is seven at most.
      if (!refuseCallWith(c.call, c.flagsArgument, c.flags, c.error)) return 99;
      // Refused as asked: the probe fails as the writer's own call would.
      const bool refused = c.call == __NR_openat
                               ? ::openat(AT_FDCWD, "d", c.flags | O_WRONLY | O_DIRECTORY, 0644) < 0
                               : ::linkat(AT_FDCWD, "d", AT_FDCWD, "d/x", c.flags) != 0;
      if (!refused || errno != c.error) return 98;
      int failures = 0;
      failures += written("d/replaced", "replaced", WritePolicy::Replace, 0644) != "(no error)";
      failures += written("d/new", "new", WritePolicy::Replace, 0640) != "(no error)";
      failures += written("d/guarded", "guarded", WritePolicy::IfMissing, 0664) != "(no error)";
      failures += written("d/guarded", "again", WritePolicy::IfMissing) != "existed (no error)";
      // Bound to what was inspected: over that only, a new one only where the name is free.
      const auto seen = compareWithFile("d/inspected", "").identity;
      failures += writeFileOverInspected("d/inspected", "new", 0644, seen).changed;
      // The first write has put a new file in place, so the identity in seen no longer fits and
      // the second must report a change. Against "d/guarded" an empty identity means that the name
      // was expected free, which it is not.
      failures += !writeFileOverInspected("d/inspected", "again", 0644, seen).changed;
      failures += !writeFileOverInspected("d/guarded", "over", 0644, std::nullopt).changed;
      return failures;
    });
    ASSERT_EQ(exitStatusOf(child), 0);
    EXPECT_EQ(get("d/replaced"), "replaced");
    // 0600 is the mode the old file had, not the 0644 passed in; the new files show the mode they
    // were given. 0664 for the guarded one holds only under a umask that leaves the group its
    // write bit.
    EXPECT_EQ(modeOf("d/replaced"), 0600u);
    EXPECT_EQ(get("d/new"), "new");
    EXPECT_EQ(modeOf("d/new"), 0640u);
    EXPECT_EQ(get("d/guarded"), "guarded");
    EXPECT_EQ(modeOf("d/guarded"), 0664u);
    EXPECT_EQ(get("d/inspected"), "new");
    EXPECT_EQ(leftovers("d"), std::vector<std::string>{});
  }
}

TEST_F(FileSystem, StaleTemporaryFilesOfEndedRunsGoAndNothingElse) {
  const std::string dead = std::to_string(endedProcess());
  const std::string alive = std::to_string(::getppid());
  const std::string own = std::to_string(::getpid());
  // Builds a temporary name for the target "f": a dot, the target, the mark, the process number
  // and a counter. The names in kept each miss this pattern or its conditions in one respect, so
  // loosening any part of the match makes one of them vanish.
  auto ours = [](const std::string& pid, const std::string& number) { return ".f.geruest-" + pid + "-" + number + ".tmp"; };
  fs::create_directory("d");
  put("d/f", "old");
  const std::vector<std::string> removed = {ours(dead, "0"), ours(dead, "17")};
  const std::vector<std::string> kept = {
      ours(alive, "0"),  // its run is still writing
      ours(own, "0"),    // this process's own
      ".f." + dead + ".0.tmp",  // a user's look-alike without the tool's mark
      ".f.2024.05.tmp",
      ".f.geruest-" + dead + ".tmp",  // not the pattern
      ours(dead, "0") + "~",
      ".f.geruest-" + dead + "-x.tmp",
      ".f.geruest-0x" + dead + "-0.tmp",
      ".f.geruest-" + dead + "-0-1.tmp",
      ".f.Geruest-" + dead + "-0.tmp",
      ".g.geruest-" + dead + "-0.tmp",  // another file's
      "f.geruest-" + dead + "-0.tmp",
  };
  auto make = [&] {
    for (const std::string& name : removed) put("d/" + name, "left by a killed run");
    for (const std::string& name : kept) put("d/" + name, "not stale");
    // Of the pattern, but no regular file: not the writer's.
    fs::create_symlink("f", "d/" + ours(dead, "1"));
    fs::create_directory("d/" + ours(dead, "2"));
    put("outside", "target");
    fs::create_symlink("../outside", "d/" + ours(dead, "3"));
  };
  auto expectOnlyStaleOnesGone = [&] {
    // Looks at the entry without following it, so a link left behind would not pass for a removed
    // file because its target is missing.
    for (const std::string& name : removed) EXPECT_FALSE(fs::exists(fs::symlink_status("d/" + name))) << name;
    for (const std::string& name : kept) EXPECT_EQ(get("d/" + name), "not stale") << name;
    // This link points to d/f, a regular file, and the third one to a regular file outside. A
    // check that followed links would take both for temporary files of an ended run.
    EXPECT_TRUE(fs::is_symlink("d/" + ours(dead, "1")));
    EXPECT_TRUE(fs::is_directory("d/" + ours(dead, "2")));
    EXPECT_TRUE(fs::is_symlink("d/" + ours(dead, "3")));
    EXPECT_EQ(get("outside"), "target");
  };
  make();
  removeStaleTemporaryFiles("d", {"f", "h"});
  EXPECT_EQ(get("d/f"), "old");
  expectOnlyStaleOnesGone();

  // Many entries: the listing is read in more than one piece.
  for (int i = 0; i < 500; ++i) {
    // These carry the number of the ended process but belong to a target that is not asked for, so
    // they must all stay. They only make the listing long enough for the one stale file to be
    // found among many.
    put("d/.other-file-with-a-long-name-" + std::to_string(i) + ".geruest-" + dead + "-0.tmp", "");
  }
  put("d/" + ours(dead, "4"), "left");
  removeStaleTemporaryFiles("d", {"f"});
  EXPECT_FALSE(fs::exists("d/" + ours(dead, "4")));
  EXPECT_TRUE(fs::exists("d/.other-file-with-a-long-name-499.geruest-" + dead + "-0.tmp"));
  // A directory that is not there, or is a link, is no failure and is not followed.
  fs::create_directory_symlink("d", "linked");
  put("d/" + ours(dead, "5"), "left");
  removeStaleTemporaryFiles("linked", {"f"});
  removeStaleTemporaryFiles("missing", {"f"});
  // The call reports nothing, so the file still being there is the only sign that the link was not
  // followed. Under the name "d" the same file would have been removed.
  EXPECT_TRUE(fs::exists("d/" + ours(dead, "5")));
}

// Another user's file of the pattern is that user's business.
TEST_F(FileSystem, AStaleTemporaryFileOfAnotherUserStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string dead = std::to_string(endedProcess());
  auto ours = [&](const std::string& number) { return "d/.f.geruest-" + dead + "-" + number + ".tmp"; };
  fs::create_directory("d");
  put("d/f", "old");
  put(ours("6"), "another user's");
  // Changes the owner only, as a group of -1 leaves the group alone. File 7 has the same pattern
  // and process number but keeps its owner, which makes ownership the one difference between the
  // file that stays and the one that goes.
  ASSERT_EQ(::chown(ours("6").c_str(), 65534, static_cast<gid_t>(-1)), 0);
  put(ours("7"), "this user's");
  removeStaleTemporaryFiles("d", {"f"});
  EXPECT_EQ(get(ours("6")), "another user's");
  EXPECT_FALSE(fs::exists(ours("7")));
}

TEST_F(FileSystem, RemoveProjectDirectoryTakesTheTreeAndNothingBehindALink) {
  fs::create_directories("outside/deep");
  put("outside/deep/keep", "theirs");
  fs::create_directories("frontend/node_modules/a/b/c");
  put("frontend/node_modules/a/b/c/index.js", "x");
  put("frontend/package.json", "{}");
  // A FIFO has to be removed by its name: opening it for reading in the ordinary way would wait
  // for a writer. The nested directories beside it need the recursion, since each can be removed
  // only after its content.
  ASSERT_EQ(::mkfifo("frontend/fifo", 0644), 0);
  fs::create_directory_symlink("../outside", "frontend/node_modules/linked");
  fs::create_symlink("nowhere", "frontend/dangling");
  EXPECT_EQ(errorText(removeProjectDirectory("frontend")), "(no error)");
  EXPECT_FALSE(fs::exists(fs::symlink_status("frontend")));
  EXPECT_EQ(get("outside/deep/keep"), "theirs");

  // A link or a file at the path is no directory to remove.
  fs::create_directory_symlink("outside", "linked");
  put("plain", "mine");
  EXPECT_EQ(errorText(removeProjectDirectory("linked")), "remove linked: not a directory");
  EXPECT_EQ(errorText(removeProjectDirectory("plain")), "remove plain: not a directory");
  // The link is on the way here and not at the end, so the walk to the parent stops at it and the
  // reason differs from the two cases above. The error names the link, not the path asked for.
  EXPECT_EQ(errorText(removeProjectDirectory("linked/deep")), "remove linked: too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink("linked"));
  EXPECT_EQ(get("plain"), "mine");
  EXPECT_EQ(get("outside/deep/keep"), "theirs");
}

// The predictions are held to what the calls then answer, case by case.
TEST_F(FileSystem, PredictionsAnswerAsTheCallsThenDo) {
  fs::create_directories("a/real");
  put("plain", "mine");
  fs::create_directories("x");
  put("x/y", "mine");
  fs::create_symlink("real", "a/linked");
  fs::create_symlink("nowhere", "dangling");
  fs::create_directory("dir");
  const std::string longName(300, 'n');
  const std::vector<std::string> none;
  const std::string directories[] = {"a/real", "a/new/deeper", "plain", "plain/src", "x/y/z", "a/linked",
                                     "a/linked/src", "dangling", longName};
  for (const std::string& path : directories) {
    std::string predicted = errorText(predictProjectDirectories(path, {}, none));
    // The prediction is taken first, because this call really makes the directory: asked
    // afterwards, "a/new/deeper" would simply exist and the comparison would show nothing.
    EXPECT_EQ(predicted, errorText(makeProjectDirectories(path, 0755))) << path;
  }
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  const std::string files[] = {"new.txt", "plain", "fifo", "dir", "missing/out.txt", "plain/child", "a/linked/x",
                               "dangling/x", "a/real/f", longName, longName + "/x"};
  for (const std::string& path : files) {
    // Forecast and inspection both come before the write, which creates new.txt and puts a regular
    // file in place of the FIFO. For "dir" the two errors differ on purpose: the entry can be
    // inspected without trouble, yet a write to it fails.
    WriteForecast forecast = forecastWrite(path, {}, none);
    EntryStatus inspected = inspectEntry(path);
    EXPECT_EQ(forecast.entry.kind, inspected.kind) << path;
    EXPECT_EQ(errorText(forecast.entry.error), errorText(inspected.error)) << path;
    EXPECT_EQ(errorText(forecast.error), errorText(writeFileSafely(path, "x", 0644, WritePolicy::Replace).error)) << path;
  }
  // Directories an earlier step makes count as there; the writer makes none itself.
  EXPECT_EQ(errorText(forecastWrite("made/by/step/f", {}, {"made/by/step"}).error), "(no error)");
  // The parent "made" counts as there because "made/by/step" starts with it and goes on with a
  // slash. "made/other" in the next case matches nothing in the list, and as the writer makes no
  // parents, the forecast is ENOENT.
  EXPECT_EQ(errorText(forecastWrite("made/f", {}, {"made/by/step"}).error), "(no error)");
  EXPECT_EQ(errorText(forecastWrite("made/other/f", {}, {"made/by/step"}).error), "open made/other/f: no such file or directory");
  // The walk stops at the first missing component, "made", which is on the list. What lies below
  // it is not asked about further, since the directory it would be made in does not exist yet.
  EXPECT_EQ(errorText(predictProjectDirectories("made/by", {}, {"made"})), "(no error)");
  EXPECT_EQ(errorText(forecastWrite("missing/out.txt", "/work/shop/missing/out.txt", none).error),
            "open /work/shop/missing/out.txt: no such file or directory");
  EXPECT_FALSE(fs::exists("made"));
}

TEST_F(FileSystem, ProjectDirectoriesAreMadeWithTheModeAndNoLinkIsFollowed) {
  ::umask(022);
  // The umask of 022 turns 0777 into 0755 for every directory made, parents included. The later
  // call with 0700 finds them all and changes none.
  EXPECT_EQ(errorText(makeProjectDirectories("a//b/./c/", 0777)), "(no error)");
  EXPECT_TRUE(fs::is_directory("a/b/c"));
  EXPECT_EQ(modeOf("a"), 0755u);
  EXPECT_EQ(modeOf("a/b/c"), 0755u);
  EXPECT_EQ(errorText(makeProjectDirectories("a/b/c", 0700)), "(no error)");
  EXPECT_EQ(modeOf("a/b/c"), 0755u);

  fs::create_directory("real");
  put("plain", "mine");
  fs::create_directories("x");
  put("x/y", "mine");
  fs::create_symlink("real", "linked");
  fs::create_symlink("nowhere", "dangling");
  struct Case {
    std::string path, shownAs, text;
  };
  // "linked" points to a real directory and is refused even as the last component, where
  // makeDirectories would accept it. The last case stops at the second of three components, so the
  // error shows the first two components of the shown name.
  const Case cases[] = {
      {"plain", "", "mkdir plain: not a directory"},
      {"plain/src/static", "", "mkdir plain: not a directory"},
      {"x/y/z", "", "mkdir x/y: not a directory"},
      {"linked/src", "", "mkdir linked: too many levels of symbolic links"},
      {"linked", "", "mkdir linked: too many levels of symbolic links"},
      {"dangling", "", "mkdir dangling: too many levels of symbolic links"},
      {"dangling/src", "", "mkdir dangling: too many levels of symbolic links"},
      {"x/y/z", "/work/shop/x/y/z", "mkdir /work/shop/x/y: not a directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorText(makeProjectDirectories(c.path, 0755, c.shownAs)), c.text) << c.path;
  }
  EXPECT_TRUE(fs::is_empty("real"));
  EXPECT_FALSE(fs::exists("nowhere"));
  EXPECT_EQ(get("plain"), "mine");
}

TEST_F(FileSystem, InspectEntryFollowsNoLinkAndTellsFailuresFromMissingPaths) {
  put("f", "");
  fs::create_directory("d");
  put("d/inside", "");
  fs::create_symlink("d", "ld");
  fs::create_symlink("nowhere", "dangling");
  ASSERT_EQ(::mkfifo("p", 0644), 0);
  const std::string longName(300, 'n');
  struct Case {
    std::string path;
    EntryKind kind;
    std::string error;
  };
  // Missing has two meanings that only the error tells apart: without one the path is free, with
  // one nothing could be learnt about it. "none/x/y" is of the first kind, as its first component
  // is absent, and "f/child" of the second, as a plain file stands where a directory is needed.
  const Case cases[] = {
      {"f", EntryKind::RegularFile, "(no error)"},
      {"d", EntryKind::Directory, "(no error)"},
      {".", EntryKind::Directory, "(no error)"},
      {"d/inside", EntryKind::RegularFile, "(no error)"},
      {"p", EntryKind::Other, "(no error)"},
      {"ld", EntryKind::SymbolicLink, "(no error)"},
      {"dangling", EntryKind::SymbolicLink, "(no error)"},
      // The first component that is no directory decides.
      {"ld/inside", EntryKind::SymbolicLink, "(no error)"},
      {"dangling/x", EntryKind::SymbolicLink, "(no error)"},
      {"f/child", EntryKind::Missing, "stat f/child: not a directory"},
      {"none", EntryKind::Missing, "(no error)"},
      {"d/none", EntryKind::Missing, "(no error)"},
      {"none/x/y", EntryKind::Missing, "(no error)"},
      {longName, EntryKind::Missing, "stat " + longName + ": file name too long"},
      {"d/" + longName + "/x", EntryKind::Missing, "stat d/" + longName + "/x: file name too long"},
  };
  for (const Case& c : cases) {
    EntryStatus status = inspectEntry(c.path);
    EXPECT_EQ(status.kind, c.kind) << c.path;
    EXPECT_EQ(errorText(status.error), c.error) << c.path;
  }
  EXPECT_EQ(errorText(inspectEntry(longName, "/work/shop/" + longName).error),
            "stat /work/shop/" + longName + ": file name too long");
}

TEST_F(FileSystem, ReadRegularFileKeepsEveryByte) {
  // 200000 bytes need at least four reads of the 65536-byte buffer: three full ones give 196608
  // and 3392 remain. The zero byte near the start would cut the content short if it were handled
  // as a C string anywhere.
  std::string content(200000, 'a');
  content[5] = '\0';
  content[150000] = '\n';
  put("big", content);
  auto read = readRegularFile("big");
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read), content);
}

TEST_F(FileSystem, ReadRegularFileReadsNothingElseAndNeverBlocks) {
  put("f", "file");
  fs::create_directory("d");
  fs::create_symlink("f", "link");
  fs::create_symlink("d", "ld");
  put("d/inside", "inside");
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  // The refusals come about in three ways. A directory and a FIFO do open, the FIFO without
  // waiting thanks to O_NONBLOCK, and are then turned away by their status. A link at the name
  // fails the open itself with ELOOP, which is given the same text. A link on the way keeps the
  // reason ELOOP and is named itself.
  const std::pair<std::string, std::string> cases[] = {
      {"nope.json", "open nope.json: no such file or directory"},
      {"d", "open d: not a regular file"},
      {"fifo", "open fifo: not a regular file"},
      {"link", "open link: not a regular file"},
      {"ld/inside", "open ld: too many levels of symbolic links"},
      {"f/child", "open f/child: not a directory"},
      {"none/child", "open none/child: no such file or directory"},
  };
  for (const auto& [path, text] : cases) {
    auto read = readRegularFile(path);
    ASSERT_TRUE(std::holds_alternative<Error>(read)) << path;
    EXPECT_EQ(std::get<Error>(read).text, text);
  }
  EXPECT_EQ(kindOf("fifo"), "fifo");
}

TEST_F(FileSystem, CurrentDirectoryIsAbsolute) {
  auto current = currentDirectory();
  ASSERT_TRUE(std::holds_alternative<std::string>(current));
  // The kernel returns a path with its links resolved, so the scratch directory is resolved as
  // well before the two are compared.
  EXPECT_EQ(fs::path(std::get<std::string>(current)), fs::canonical(dir));
}

TEST(JoinPath, JoinsAndCleans) {
  struct Case {
    std::string base, name, joined;
  };
  // "a/../.." with "b" is cleaned as "a/../../b": the first ".." takes back a, the second has
  // nothing left to take back and is kept, giving "../b". Below the root such a ".." is dropped,
  // so "/.." with "x" gives "/x". Two empty parts stay empty, whereas "." with "." gives ".".
  const Case cases[] = {
      {"./frontend", "package.json", "frontend/package.json"},
      {"/work/shop", ".vscode", "/work/shop/.vscode"},
      {"/work/shop/", "tasks.json", "/work/shop/tasks.json"},
      {"a//b", "./c/", "a/b/c"},
      {"a/../..", "b", "../b"},
      {"/..", "x", "/x"},
      {"a/b", "../../..", ".."},
      {".", ".", "."},
      {"", "x", "x"},
      {"x", "", "x"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(joinPath(c.base, c.name), c.joined) << c.base << " + " << c.name;
  }
}

// The texts of errno values are the C library's English ones in every
// language: the tool reads its message locale from the environment, and the
// system's German catalogue must not change what these lines say.
TEST(DescribeErrno, IsTheCLocaleTextWhateverTheMessageLocale) {
  // Collected before the locale changes, to have the English texts to compare with. Each is held
  // in a string of its own, since strerror may reuse its buffer at the next call.
  std::vector<std::string> inC;
  for (int error = 0; error < 140; ++error) inC.push_back(systemText(std::strerror(error)));
  // Fatal on purpose: if the locale could not be set, the messages would stay English and the
  // comparison would pass without testing anything.
  ASSERT_NE(std::setlocale(LC_MESSAGES, "de_DE.UTF-8"), nullptr)
      << "the locale de_DE.UTF-8 is missing (scripts/test.sh generates it)";
  for (int error = 0; error < 140; ++error) {
    EXPECT_EQ(describeErrno(error), inC[static_cast<std::size_t>(error)]) << error;
  }
  EXPECT_EQ(describeErrno(ENOENT), "no such file or directory");
  EXPECT_EQ(describeErrno(4242), "unknown error 4242");
  std::setlocale(LC_MESSAGES, "C");
}

}  // namespace

namespace {

TEST_F(FileSystem, ComparingReadsNoMoreThanTheNewTextNeeds) {
  EXPECT_FALSE(compareWithFile("missing", "x").identity.has_value());
  put("f", "same text\n");
  Compared same = compareWithFile("f", "same text\n");
  ASSERT_TRUE(same.identity.has_value());
  EXPECT_TRUE(same.same);
  // The length is equal here, so the bytes have to be read to find the one that differs. The text
  // in the next line is one byte shorter than the file, which the size settles without opening it.
  EXPECT_FALSE(compareWithFile("f", "same texT\n").same);
  EXPECT_FALSE(compareWithFile("f", "same text").same);
  // A terabyte with no disk behind it: the size alone tells.
  put("huge", "");
  fs::resize_file("huge", 1ull << 40);
  Compared huge = compareWithFile("huge", "small\n");
  ASSERT_TRUE(huge.identity.has_value());
  EXPECT_FALSE(huge.same);
  EXPECT_EQ(huge.identity->size, static_cast<off_t>(1ull << 40));
  // No regular file: an identity, never the same.
  fs::create_symlink("f", "link");
  // A FIFO reports a size of 0, the same as the empty text it is compared with below. Only the
  // check for a regular file keeps it from counting as equal.
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  for (const char* entry : {"link", "fifo"}) {
    Compared other = compareWithFile(entry, "");
    EXPECT_TRUE(other.identity.has_value()) << entry;
    EXPECT_FALSE(other.same) << entry;
  }
}

TEST_F(FileSystem, WritingOverWhatWasInspectedLeavesWhatChangedMeanwhile) {
  // Expected new, taken meanwhile: left alone.
  put("taken", "theirs");
  // An empty identity says that the name was seen free. Finding it taken is reported as changed
  // with no error, so a caller has to look at both before it counts the file as written.
  WriteOutcome taken = writeFileOverInspected("taken", "ours", 0644, std::nullopt);
  EXPECT_TRUE(taken.changed);
  EXPECT_FALSE(taken.error);
  EXPECT_EQ(get("taken"), "theirs");
  // Expected new and still free: written.
  WriteOutcome fresh = writeFileOverInspected("fresh", "ours", 0644, std::nullopt);
  EXPECT_FALSE(fresh.changed);
  EXPECT_EQ(get("fresh"), "ours");

  // Only the identity is wanted, so the text is empty: any file with content differs by its size
  // and is not read.
  auto inspected = [](const std::string& path) { return compareWithFile(path, "").identity; };
  // Inspected and unchanged: replaced.
  put("f", "old");
  const auto seen = inspected("f");
  WriteOutcome replaced = writeFileOverInspected("f", "new", 0644, seen);
  EXPECT_FALSE(replaced.changed);
  EXPECT_FALSE(replaced.error);
  EXPECT_EQ(get("f"), "new");
  // Written in place with the same size: only the times tell.
  const auto before = inspected("f");
  // The new content also has three bytes and goes into the same file, so the timestamps alone can
  // give it away. The pause lets the clock behind them move on, as two writes in quick succession
  // may get equal times.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  put("f", "mew");
  WriteOutcome inPlace = writeFileOverInspected("f", "ours", 0644, before);
  EXPECT_TRUE(inPlace.changed);
  EXPECT_EQ(get("f"), "mew");
  // Put in place by rename, or removed: not the one inspected.
  const auto again = inspected("f");
  put("g", "renamed over");
  // The renamed file brings its own inode, so it is recognised as another one whatever its size
  // and times.
  fs::rename("g", "f");
  EXPECT_TRUE(writeFileOverInspected("f", "ours", 0644, again).changed);
  EXPECT_EQ(get("f"), "renamed over");
  const auto last = inspected("f");
  fs::remove("f");
  // An identity was given but nothing stands at the name any more. That counts as changed, and the
  // file is not created again: a removal made meanwhile is respected like any other change.
  EXPECT_TRUE(writeFileOverInspected("f", "ours", 0644, last).changed);
  EXPECT_FALSE(fs::exists(fs::symlink_status("f")));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

}  // namespace
