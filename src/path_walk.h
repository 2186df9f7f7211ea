#pragma once

#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "error.h"

// The walk that the safe writer and the project's file checks share: a path
// inside the project passed one component at a time, each opened relative to
// the directory before it, never following a symbolic link.

// A directory reached by a walk: the working directory itself (not owned),
// or one the walk opened and closes again.
class DirectoryFd {
 public:
  DirectoryFd() = default;
  explicit DirectoryFd(int fd) : fd_(fd) {}
  // One that a WalkMemo keeps open: not closed here.
  static DirectoryFd borrowed(int fd) {
    DirectoryFd directory(fd);
    directory.owned_ = false;
    return directory;
  }
  DirectoryFd(DirectoryFd&& other) noexcept
      : fd_(std::exchange(other.fd_, AT_FDCWD)), owned_(std::exchange(other.owned_, true)) {}
  DirectoryFd& operator=(DirectoryFd&& other) noexcept {
    if (this != &other) {
      release();
      fd_ = std::exchange(other.fd_, AT_FDCWD);
      owned_ = std::exchange(other.owned_, true);
    }
    return *this;
  }
  DirectoryFd(const DirectoryFd&) = delete;
  DirectoryFd& operator=(const DirectoryFd&) = delete;
  ~DirectoryFd() { release(); }
  int get() const { return fd_; }

 private:
  void release() {
    if (fd_ >= 0 && owned_) ::close(fd_);
    fd_ = AT_FDCWD;
    owned_ = true;
  }
  int fd_ = AT_FDCWD;
  bool owned_ = true;
};

// The components of a path, without empty and "." ones.
std::vector<std::string_view> componentsOf(std::string_view path);

// A path taken apart for a walk, with the name its error texts give it.
struct Target {
  Target(std::string_view path, std::string_view shownAs);

  std::string_view shown() const { return shownAs.empty() ? path : shownAs; }
  const std::string& name() const { return components.back(); }

  // How the error texts name the first `count` components.
  std::string prefix(std::size_t count) const;

  std::string_view path, shownAs;
  bool absolute = false;
  std::vector<std::string> components;  // never empty
};

// Why a walk stopped before the component it was to pass.
enum class Stop { None, Missing, Link, NotDirectory, Failed };

struct Walk {
  DirectoryFd directory;  // the last directory reached
  Stop stop = Stop::None;
  int error = 0;       // the errno behind the stop
  std::size_t at = 0;  // the index of the component it stopped at
};

// openat, tried again when a signal interrupts it; -1 with errno on failure.
int openAt(int directory, const char* name, int flags, mode_t mode = 0);

// O_PATH needs no read permission, only search permission on the way, as a
// plain path lookup does; O_NOFOLLOW with O_DIRECTORY refuses a link.
int openDirectoryAt(int directory, const char* name);

// What one round of checks has found on its walks below the working
// directory: each directory reached, kept open, and where a walk stopped.
// The checks change nothing, so that one look at each directory serves
// every later check that passes it. Walks that make directories, and walks
// from the root, do not use it.
class WalkMemo {
 public:
  WalkMemo() = default;
  WalkMemo(const WalkMemo&) = delete;
  WalkMemo& operator=(const WalkMemo&) = delete;
  ~WalkMemo();

  struct Reached {
    std::string path;  // the components joined by "/"
    int fd = -1;       // open while the memo lives; -1 where the walk stopped
    Stop stop = Stop::None;
    int error = 0;
    std::optional<int> creationRefused;  // the answer, once asked
  };
  const Reached* find(std::string_view path) const;
  const Reached& add(Reached reached);

  // Whether a new entry can be made in a directory (0, or the errno why
  // not): asked once for the working directory and each one the memo holds.
  int creationRefused(int directory);

 private:
  std::vector<Reached> reached_;
  std::optional<int> workingDirectoryRefused_;
};

// 0, or why no entry can be made in the directory (faccessat for the
// effective user); with a memo, asked once for each directory it holds.
int creationRefused(int directory, WalkMemo* memo = nullptr);

// Passes the first `count` components as directories, following no link;
// with `createMode` a missing one is made on the way.
Walk walkDirectories(const Target& target, std::size_t count, std::optional<mode_t> createMode,
                     WalkMemo* memo = nullptr);

// The parent directory of the target, for an operation on the file: a link
// on the way is named as that component, any other failure as the file.
Walk walkToParent(const Target& target, WalkMemo* memo = nullptr);

// The error of a walk that stopped: a link on the way names that component.
Error walkError(std::string_view operation, const Target& target, const Walk& walk);
