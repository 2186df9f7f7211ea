#include "file_system.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

using namespace test_support;
using FileSystem = ScratchDir;

TEST_F(FileSystem, MakeDirectoriesCreatesEveryMissingComponentWithTheMode) {
  fs::create_directory("a");
  EXPECT_EQ(errorText(makeDirectories("a//b/./c/", 0755)), "(no error)");
  EXPECT_TRUE(fs::is_directory("a/b/c"));
  EXPECT_EQ(modeOf("a/b"), 0755u);
  EXPECT_EQ(modeOf("a/b/c"), 0755u);
  // Existing directories are fine, relative or absolute.
  EXPECT_EQ(errorText(makeDirectories("a/b/c", 0700)), "(no error)");
  EXPECT_EQ(errorText(makeDirectories((dir / "a").string(), 0700)), "(no error)");
  EXPECT_EQ(modeOf("a/b/c"), 0755u);
}

TEST_F(FileSystem, MakeDirectoriesNamesTheComponentThatCannotBeADirectory) {
  struct Case {
    std::string file;  // a plain file standing in the way
    std::string path;
    std::string text;
  };
  const Case cases[] = {
      {"backend", "backend/src/static", "mkdir backend: not a directory"},
      {"x/y", "x/y/z", "mkdir x/y: not a directory"},
      {"f", "f", "mkdir f: not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    fs::create_directories(fs::path(c.file).parent_path().empty() ? "." : fs::path(c.file).parent_path());
    put(c.file, "plain");
    EXPECT_EQ(errorText(makeDirectories(c.path, 0755)), c.text);
    EXPECT_EQ(get(c.file), "plain");
  }
  // A dangling symbolic link is no directory either.
  fs::create_symlink("nowhere", "link");
  EXPECT_EQ(errorText(makeDirectories("link/sub", 0755)), "mkdir link: not a directory");
}

TEST_F(FileSystem, WholeFileWriteErrorsNameOperationPathAndReason) {
  fs::create_directory("d");
  put("f", "old");
  EXPECT_EQ(errorText(writeWholeFile("missing/out.txt", "x", 0644, false)),
            "open missing/out.txt: no such file or directory");
  EXPECT_EQ(errorText(writeWholeFile("d", "x", 0644, false)), "open d: is a directory");
  EXPECT_EQ(errorText(writeWholeFile("f/child", "x", 0644, false)), "open f/child: not a directory");
  EXPECT_EQ(errorText(writeWholeFile("f", "x", 0644, true)), "open f: file exists");
  EXPECT_EQ(get("f"), "old");
}

TEST_F(FileSystem, TruncatingWriteReplacesTheWholeContentAndKeepsPermissions) {
  put("f", std::string(1000, 'o'));
  fs::permissions("f", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(errorText(writeWholeFile("f", "new", 0644, false)), "(no error)");
  EXPECT_EQ(get("f"), "new");
  EXPECT_EQ(modeOf("f"), 0600u);

  ASSERT_EQ(errorText(writeWholeFile("g", "fresh", 0640, false)), "(no error)");
  EXPECT_EQ(modeOf("g"), 0640u);
}

TEST_F(FileSystem, NewFileNeverWritesThroughAnExistingName) {
  fs::create_symlink("target", "dangling");
  NewFileResult result = writeNewFile("dangling", "x", 0644);
  EXPECT_TRUE(result.existed);
  EXPECT_FALSE(result.error);
  EXPECT_FALSE(fs::exists("target"));

  result = writeNewFile("fresh", "content", 0666);
  EXPECT_FALSE(result.existed);
  EXPECT_EQ(errorText(result.error), "(no error)");
  EXPECT_EQ(get("fresh"), "content");
  EXPECT_EQ(modeOf("fresh"), 0666u);

  result = writeNewFile("nodir/x", "x", 0644);
  EXPECT_FALSE(result.existed);
  EXPECT_EQ(errorText(result.error), "open nodir/x: no such file or directory");
}

TEST_F(FileSystem, ReadWholeFileKeepsEveryByte) {
  std::string content(200000, 'a');
  content[5] = '\0';
  content[150000] = '\n';
  put("big", content);
  auto read = readWholeFile("big");
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read), content);

  fs::create_directory("d");
  auto missing = readWholeFile("nope.json");
  ASSERT_TRUE(std::holds_alternative<Error>(missing));
  EXPECT_EQ(std::get<Error>(missing).text, "open nope.json: no such file or directory");
  auto directory = readWholeFile("d");
  ASSERT_TRUE(std::holds_alternative<Error>(directory));
  EXPECT_EQ(std::get<Error>(directory).text, "read d: is a directory");
}

TEST_F(FileSystem, QueryTellsAMissingPathFromOtherFailures) {
  put("f", "");
  fs::create_directory("d");
  fs::create_symlink("nowhere", "dangling");
  EXPECT_EQ(queryPath("f"), PathState::Exists);
  EXPECT_EQ(queryPath("d"), PathState::Exists);
  EXPECT_EQ(queryPath("none"), PathState::Missing);
  EXPECT_EQ(queryPath("d/none"), PathState::Missing);
  EXPECT_EQ(queryPath("dangling"), PathState::Missing);
  EXPECT_EQ(queryPath("f/child"), PathState::Unknown);  // not a directory
}

TEST_F(FileSystem, CurrentDirectoryIsAbsolute) {
  auto current = currentDirectory();
  ASSERT_TRUE(std::holds_alternative<std::string>(current));
  EXPECT_EQ(fs::path(std::get<std::string>(current)), fs::canonical(dir));
}

TEST(JoinPath, JoinsAndCleans) {
  struct Case {
    std::string base, name, joined;
  };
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
