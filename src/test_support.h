#pragma once

// Helpers for the unit tests that touch the file system.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "error.h"

namespace test_support {

// Each test runs in a fresh directory of its own, with no umask, so that
// relative paths show in error texts as given and modes are exact.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "geruest-unit-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    oldMask = ::umask(0);
  }
  void TearDown() override {
    ::umask(oldMask);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir, previous;
  mode_t oldMask = 0;
};

inline void put(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string get(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Permission bits of the entry itself (a link is not followed).
inline mode_t modeOf(const std::filesystem::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

inline std::string errorText(const MaybeError& error) { return error ? error->text : "(no error)"; }

}  // namespace test_support
