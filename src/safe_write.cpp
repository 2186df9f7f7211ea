#include "safe_write.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "path_walk.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

struct TemporaryFile {
  int fd = -1;
  std::string name;
  int error = 0;  // when fd < 0
};

// The temporary names beside a target are ".<name>.geruest-<pid>-<n>.tmp":
// the tool's name marks them as its own, so that the sweep never takes a
// user's ".Dockerfile.2024.05.tmp" for one. The name is cut so that the
// temporary name stays within the limit of a name's length.
std::string temporaryPrefix(const std::string& target) {
  std::string prefix = ".";
  prefix.append(target, 0, 200);
  prefix += ".geruest-";
  return prefix;
}

// The temporary name of this process with the number `number` for the target.
// The pid is asked each time: a forked child writes under its own.
std::string temporaryName(const std::string& target, int number) {
  return temporaryPrefix(target) + std::to_string(::getpid()) + "-" + std::to_string(number) + ".tmp";
}

// The process whose temporary name this is, or 0 when the name is not of
// the pattern for this prefix (digits, a hyphen, digits, ".tmp", nothing else).
pid_t temporaryOwner(std::string_view entry, std::string_view prefix) {
  if (!entry.starts_with(prefix) || !entry.ends_with(".tmp")) return 0;
  entry = entry.substr(prefix.size(), entry.size() - prefix.size() - 4);
  const std::size_t hyphen = entry.find('-');
  if (hyphen == std::string_view::npos) return 0;
  const std::string_view pid = entry.substr(0, hyphen), number = entry.substr(hyphen + 1);
  auto digits = [](std::string_view text, std::size_t most) {
    return !text.empty() && text.size() <= most &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(pid, 10) || !digits(number, 3)) return 0;
  const long long value = std::stoll(std::string(pid));
  return value > 0 && value <= INT_MAX ? static_cast<pid_t>(value) : 0;
}

// Removes what killed runs left in the directory: the temporary files of the
// targets, by the exact pattern, of processes that no longer run. Only
// regular files of the running user go; a link or a directory of that name,
// or another user's file, is not ours. A directory that cannot be read is
// left alone.
void removeStaleTemporaryFilesIn(int directory, const std::vector<std::string>& targets) {
  const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!listing) {
    if (fd >= 0) ::close(fd);
    return;
  }
  std::vector<std::string> prefixes;
  for (const std::string& target : targets) prefixes.push_back(temporaryPrefix(target));
  const pid_t own = ::getpid();
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    for (const std::string& prefix : prefixes) {
      const pid_t owner = temporaryOwner(name, prefix);
      // EPERM: it runs, as another user.
      if (owner == 0 || owner == own || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
      struct stat status {};
      if (::fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
          status.st_uid == user) {
        ::unlinkat(dirfd(listing), entry->d_name, 0);
      }
      break;
    }
  }
  ::closedir(listing);
}

// A named temporary file beside the target; O_EXCL makes it this call's own
// even when another run or thread writes the same target (or an earlier run
// that was killed left one behind: the next number is taken).
TemporaryFile createTemporaryFile(int directory, const std::string& target, mode_t mode) {
  TemporaryFile temporary;
  for (int number = 0; number < 100; ++number) {
    temporary.name = temporaryName(target, number);
    temporary.fd = openAt(directory, temporary.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (temporary.fd >= 0) return temporary;
    if (errno != EEXIST) break;
  }
  temporary.error = errno;
  return temporary;
}

// Fills the file and gives it the kept permission bits; the error names the target.
MaybeError fill(int fd, std::string_view content, std::optional<mode_t> keptMode, std::string_view shown) {
  if (int error = writeAll(fd, content)) return pathError("write", shown, error);
  if (keptMode && ::fchmod(fd, *keptMode) != 0) return pathError("chmod", shown, errno);
  return std::nullopt;
}

// A close failure can be the first sign of data that never reached the disk.
MaybeError closeWritten(int fd, std::string_view shown) {
  if (::close(fd) != 0 && errno != EINTR) return pathError("close", shown, errno);
  return std::nullopt;
}

MaybeError fillAndClose(int fd, std::string_view content, std::optional<mode_t> keptMode, std::string_view shown) {
  MaybeError error = fill(fd, content, keptMode, shown);
  MaybeError closed = closeWritten(fd, shown);
  return error ? error : closed;
}

// An unnamed file in the directory (O_TMPFILE): it gets a name only once it
// is complete, so that a kill at any moment before leaves nothing behind.
// -1 with errno when the system refuses one.
int openUnnamedFile(int directory, mode_t mode) {
  return openAt(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// The answers of a kernel or file system without unnamed files: the named
// temporary file takes their place.
bool unnamedFilesRefused(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// Links the open unnamed file under the name (never replacing an entry:
// EEXIST when the name is taken). Straight from the descriptor where the
// process may (AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH, and is ENOENT
// without it), otherwise through /proc, which needs no privilege. Returns 0
// or the errno.
int linkUnnamedFile(int fd, int directory, const char* name) {
  if (::linkat(fd, "", directory, name, AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT) return errno;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), directory, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// Whether the entry at the name is still the one the checks inspected
// (always, when the write is not bound to one).
bool stillThere(int directory, const std::string& name, const FileIdentity* replacing) {
  if (!replacing) return true;
  struct stat status {};
  return ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && sameIdentity(*replacing, status);
}

bool procFileDescriptorsVisible() { return ::access("/proc/self/fd", X_OK) == 0; }

// What the unnamed route did, or nothing when the system refuses it (nothing
// named, nothing left): the named temporary file takes its place then.
// `existed`: an entry stood at the name when the writer looked, which with
// IfMissing ended the write before.
std::optional<WriteOutcome> writeUnnamed(int directory, const std::string& name, std::string_view content, mode_t mode,
                                         std::optional<mode_t> keptMode, WritePolicy policy, bool existed,
                                         std::string_view shown, const FileIdentity* replacing) {
  int fd = openUnnamedFile(directory, mode);
  if (fd < 0) {
    if (unnamedFilesRefused(errno)) return std::nullopt;
    return WriteOutcome{false, false, pathError("open", shown, errno)};
  }
  if (MaybeError error = fill(fd, content, keptMode, shown)) {
    ::close(fd);  // the file had no name: it is gone with the descriptor
    return WriteOutcome{false, false, error};
  }
  // A new file gets its final name at once; one that turned up meanwhile is
  // replaced after all (Replace) or left alone (IfMissing).
  int linked = existed ? EEXIST : linkUnnamedFile(fd, directory, name.c_str());
  // Replace: a temporary name, then renamed over the target. Only between
  // the two does a name exist that the project does not own.
  std::string temporary;  // empty: linked under the name itself
  if (linked == EEXIST && policy == WritePolicy::Replace) {
    for (int number = 0; number < 100 && linked == EEXIST; ++number) {
      temporary = temporaryName(name, number);
      linked = linkUnnamedFile(fd, directory, temporary.c_str());
    }
  }
  if (linked == ENOENT && !procFileDescriptorsVisible()) {
    ::close(fd);
    return std::nullopt;
  }
  MaybeError closed = closeWritten(fd, shown);
  if (linked == EEXIST && temporary.empty()) return WriteOutcome{true, false, std::nullopt};  // IfMissing: taken meanwhile
  if (linked != 0) return WriteOutcome{false, false, pathError("link", shown, linked)};
  if (closed) {
    ::unlinkat(directory, (temporary.empty() ? name : temporary).c_str(), 0);
    return WriteOutcome{false, false, closed};
  }
  if (temporary.empty()) return WriteOutcome{};
  if (!stillThere(directory, name, replacing)) {
    ::unlinkat(directory, temporary.c_str(), 0);
    return WriteOutcome{false, true, std::nullopt};
  }
  if (::renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) {
    MaybeError error = pathError("rename", shown, errno);
    ::unlinkat(directory, temporary.c_str(), 0);
    return WriteOutcome{false, false, error};
  }
  return WriteOutcome{};
}

int renameNoReplace(int directory, const char* from, const char* to) {
  if (::syscall(SYS_renameat2, directory, from, directory, to, RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  // EINVAL: the file system has no RENAME_NOREPLACE; ENOSYS: the kernel has no renameat2.
  if (error != EINVAL && error != ENOSYS) return error;
  return linkNoReplace(directory, from, to);
}

}  // namespace

int writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

namespace {

// The writer, with `replacing` (Replace only) the entry that must still
// stand at the name when it is replaced.
WriteOutcome writeChecked(const std::string& path, std::string_view content, mode_t mode, WritePolicy policy,
                          std::string_view shownAs, const FileIdentity* replacing, WalkMemo* walks) {
  const Target target(path, shownAs);
  const std::string_view shown = target.shown();
  Walk walk = walkToParent(target, walks);
  if (walk.stop != Stop::None) return WriteOutcome{false, false, walkError("open", target, walk)};
  const int directory = walk.directory.get();
  const std::string& name = target.name();
  if (name.empty()) return WriteOutcome{false, false, pathError("open", shown, ENOENT)};

  // Only the entry itself is looked at: a link there is replaced like any
  // other non-directory, as a checkout does, and its target never touched.
  std::optional<mode_t> keptMode;
  bool existed = false;
  struct stat status {};
  if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    existed = true;
    if (policy == WritePolicy::IfMissing) return WriteOutcome{true, false, std::nullopt};
    if (replacing && !sameIdentity(*replacing, status)) return WriteOutcome{false, true, std::nullopt};
    if (S_ISDIR(status.st_mode)) return WriteOutcome{false, false, pathError("open", shown, EISDIR)};
    if (S_ISREG(status.st_mode)) keptMode = status.st_mode & 0777;
  } else if (errno != ENOENT) {
    return WriteOutcome{false, false, pathError("stat", shown, errno)};
  } else if (replacing) {
    return WriteOutcome{false, true, std::nullopt};  // removed meanwhile: not what was inspected either
  }

  // No fsync, as git does not by default either: ext4 writes the data of a
  // file that replaces another by rename before the rename itself
  // (auto_da_alloc), so a crash leaves it old or new, and a flush per file
  // would cost milliseconds each.
  if (auto outcome = writeUnnamed(directory, name, content, mode, keptMode, policy, existed, shown, replacing)) {
    return *outcome;
  }

  // Where unnamed files are refused: a named temporary file, renamed into place.
  TemporaryFile temporary = createTemporaryFile(directory, name, mode);
  if (temporary.fd < 0) return WriteOutcome{false, false, pathError("open", shown, temporary.error)};
  MaybeError error = fillAndClose(temporary.fd, content, keptMode, shown);
  if (!error && policy == WritePolicy::Replace) {
    if (!stillThere(directory, name, replacing)) {
      ::unlinkat(directory, temporary.name.c_str(), 0);
      return WriteOutcome{false, true, std::nullopt};
    }
    if (::renameat(directory, temporary.name.c_str(), directory, name.c_str()) == 0) return WriteOutcome{};
    error = pathError("rename", shown, errno);
  } else if (!error) {
    int result = renameNoReplace(directory, temporary.name.c_str(), name.c_str());
    if (result == 0) return WriteOutcome{};
    if (result != EEXIST) error = pathError("rename", shown, result);
  }
  ::unlinkat(directory, temporary.name.c_str(), 0);
  if (error) return WriteOutcome{false, false, error};
  return WriteOutcome{true, false, std::nullopt};  // IfMissing: the name was taken in the meantime
}

}  // namespace

WriteOutcome writeFileSafely(const std::string& path, std::string_view content, mode_t mode, WritePolicy policy,
                             std::string_view shownAs, WalkMemo* walks) {
  return writeChecked(path, content, mode, policy, shownAs, nullptr, walks);
}

WriteOutcome writeFileOverInspected(const std::string& path, std::string_view content, mode_t mode,
                                    const std::optional<FileIdentity>& inspected, WalkMemo* walks) {
  if (inspected) return writeChecked(path, content, mode, WritePolicy::Replace, {}, &*inspected, walks);
  // Expected new: a file that turned up meanwhile is not replaced.
  WriteOutcome outcome = writeChecked(path, content, mode, WritePolicy::IfMissing, {}, nullptr, walks);
  if (outcome.existed) return WriteOutcome{false, true, std::nullopt};
  return outcome;
}

void removeStaleTemporaryFiles(const std::string& directory, const std::vector<std::string>& names, WalkMemo* memo) {
  const Target target(directory, {});
  Walk walk = walkDirectories(target, target.components.size(), std::nullopt, memo);
  if (walk.stop == Stop::None) removeStaleTemporaryFilesIn(walk.directory.get(), names);
}

int linkNoReplace(int directoryFd, const char* from, const char* to) {
  if (::linkat(directoryFd, from, directoryFd, to, 0) != 0) return errno;
  ::unlinkat(directoryFd, from, 0);
  return 0;
}
