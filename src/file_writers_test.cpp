#include "file_writers.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

using namespace test_support;
using FileWriters = ScratchDir;

namespace {

const TemplateFields ports = {{"FrontendPort", "0"}, {"BackendPort", "8800"}};

}  // namespace

TEST_F(FileWriters, GenerateReplacesTheWholeFileAndCreatesNewOnesWith0644) {
  put("existing", std::string(500, 'x'));
  fs::permissions("existing", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(errorText(generateFileFromTemplate("existing", "Kill{{.BackendPort}}", ports)), "(no error)");
  EXPECT_EQ(get("existing"), "Kill8800");
  EXPECT_EQ(modeOf("existing"), 0600u);

  ASSERT_EQ(errorText(generateFileFromTemplate("new", "%%a ${input:terminate}", ports)), "(no error)");
  EXPECT_EQ(get("new"), "%%a ${input:terminate}");
  EXPECT_EQ(modeOf("new"), 0644u);
}

TEST_F(FileWriters, GenerateHandsEveryFailureBack) {
  put("kept", "old");
  fs::create_directory("dir");
  struct Case {
    std::string path, text, error;
  };
  const Case cases[] = {
      {"missing/out.ts", "x", "open missing/out.ts: no such file or directory"},
      {"dir", "x", "open dir: is a directory"},
      // The template has the empty name; nothing is written after a template error.
      {"kept", "a {{.BackendPort", "template: :1: unclosed placeholder"},
      {"kept", "a\n{{.DirName}}", "template: :2: the data has no field DirName"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorText(generateFileFromTemplate(c.path, c.text, ports)), c.error);
  }
  EXPECT_EQ(get("kept"), "old");
}

TEST_F(FileWriters, WriteFileIfNotExistsWritesOnlyWhereNothingIs) {
  put("file", "mine");
  fs::create_directory("dir");
  fs::create_symlink("target", "dangling");
  struct Case {
    std::string path;
    std::string error;
  };
  const Case untouched[] = {
      {"file", "(no error)"},
      {"dir", "(no error)"},
      {"file/child", "(no error)"},  // the query fails otherwise than missing
      {"dangling", "(no error)"},    // not followed: the link's target stays absent
      {"nodir/x", "open nodir/x: no such file or directory"},
  };
  for (const Case& c : untouched) {
    EXPECT_EQ(errorText(writeFileIfNotExists(c.path, "{{.BackendPort}}")), c.error) << c.path;
  }
  EXPECT_EQ(get("file"), "mine");
  EXPECT_FALSE(fs::exists("target"));
  EXPECT_FALSE(fs::exists("nodir"));

  ASSERT_EQ(errorText(writeFileIfNotExists("fresh", "{{.BackendPort}}")), "(no error)");
  EXPECT_EQ(get("fresh"), "{{.BackendPort}}");  // literal text, no template
  EXPECT_EQ(modeOf("fresh"), 0644u);
}

TEST_F(FileWriters, WriteTemplateFileIfNotExistsRendersNewFilesWith0666) {
  ASSERT_EQ(errorText(writeTemplateFileIfNotExists("tasks.json", "Kill{{.BackendPort}} %%a", ports)), "(no error)");
  EXPECT_EQ(get("tasks.json"), "Kill8800 %%a");
  EXPECT_EQ(modeOf("tasks.json"), 0666u);
}

TEST_F(FileWriters, WriteTemplateFileIfNotExistsDoesNotParseForAnExistingPath) {
  put("file", "mine");
  for (const std::string path : {"file", "file/child"}) {
    EXPECT_EQ(errorText(writeTemplateFileIfNotExists(path, "{{.Broken", ports)), "(no error)") << path;
  }
  EXPECT_EQ(get("file"), "mine");
}

TEST_F(FileWriters, WriteTemplateFileIfNotExistsNeverWritesThroughALink) {
  // The query follows the link and finds nothing; the exclusive creation
  // still refuses the name, and that counts as an existing file.
  fs::create_symlink("target", "dangling");
  EXPECT_EQ(errorText(writeTemplateFileIfNotExists("dangling", "Kill{{.BackendPort}}", ports)), "(no error)");
  EXPECT_FALSE(fs::exists("target"));
}

TEST_F(FileWriters, WriteTemplateFileIfNotExistsReportsTemplateAndOpenErrors) {
  // A parse error leaves no file behind.
  EXPECT_EQ(errorText(writeTemplateFileIfNotExists("a.json", "x {{.Broken", ports)),
            "template: template:1: unclosed placeholder");
  EXPECT_FALSE(fs::exists("a.json"));

  // A rendering error leaves what was rendered before it.
  EXPECT_EQ(errorText(writeTemplateFileIfNotExists("b.json", "port {{.BackendPort}}\n{{.NginxPort}} tail", ports)),
            "template: template:2: the data has no field NginxPort");
  EXPECT_EQ(get("b.json"), "port 8800\n");

  EXPECT_EQ(errorText(writeTemplateFileIfNotExists("nodir/c.json", "x", ports)),
            "open nodir/c.json: no such file or directory");
}

TEST_F(FileWriters, CreateDirIfNotExistsMakesParentsAndAcceptsWhatExists) {
  ASSERT_EQ(errorText(createDirIfNotExists("a/b/.vscode")), "(no error)");
  EXPECT_TRUE(fs::is_directory("a/b/.vscode"));
  EXPECT_EQ(modeOf("a"), 0755u);
  EXPECT_EQ(modeOf("a/b/.vscode"), 0755u);

  put("plain", "mine");
  EXPECT_EQ(errorText(createDirIfNotExists("plain")), "(no error)");
  EXPECT_EQ(errorText(createDirIfNotExists("plain/sub")), "(no error)");
  EXPECT_EQ(get("plain"), "mine");

  // A missing path whose creation fails hands the error back.
  fs::create_symlink("nowhere", "dangling");
  EXPECT_EQ(errorText(createDirIfNotExists("dangling")), "mkdir dangling: not a directory");
}
