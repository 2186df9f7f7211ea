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
  DirectoryFd(DirectoryFd&& other) noexcept : fd_(std::exchange(other.fd_, AT_FDCWD)) {}
  DirectoryFd& operator=(DirectoryFd&& other) noexcept {
    if (this != &other) {
      release();
      fd_ = std::exchange(other.fd_, AT_FDCWD);
    }
    return *this;
  }
  DirectoryFd(const DirectoryFd&) = delete;
  DirectoryFd& operator=(const DirectoryFd&) = delete;
  ~DirectoryFd() { release(); }
  int get() const { return fd_; }

 private:
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = AT_FDCWD;
  }
  int fd_ = AT_FDCWD;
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

// Passes the first `count` components as directories, following no link;
// with `createMode` a missing one is made on the way.
Walk walkDirectories(const Target& target, std::size_t count, std::optional<mode_t> createMode);

// The parent directory of the target, for an operation on the file: a link
// on the way is named as that component, any other failure as the file.
Walk walkToParent(const Target& target);

// The error of a walk that stopped: a link on the way names that component.
Error walkError(std::string_view operation, const Target& target, const Walk& walk);
