#include "file_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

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
std::vector<std::string_view> componentsOf(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view component = path.substr(start, end - start);
    start = end + 1;
    if (!component.empty() && component != ".") components.push_back(component);
  }
  return components;
}

// A path taken apart for a walk, with the name its error texts give it.
struct Target {
  Target(std::string_view path, std::string_view shownAs) : path(path), shownAs(shownAs) {
    absolute = path.starts_with('/');
    for (std::string_view component : componentsOf(path)) components.emplace_back(component);
    // "." (or "/") stands for the start itself; the empty path names nothing.
    if (components.empty()) components.emplace_back(path.empty() ? "" : ".");
  }

  std::string_view shown() const { return shownAs.empty() ? path : shownAs; }
  const std::string& name() const { return components.back(); }

  // How the error texts name the first `count` components.
  std::string prefix(std::size_t count) const {
    if (shownAs.empty()) {
      std::string joined = absolute ? "/" : "";
      for (std::size_t i = 0; i < count; ++i) joined += (i > 0 ? "/" : "") + components[i];
      return joined;
    }
    // The same prefix of the shown name: as many components cut off its end.
    std::string_view kept = shownAs;
    for (std::size_t cut = components.size() - count; cut > 0; --cut) {
      while (kept.size() > 1 && kept.ends_with('/')) kept.remove_suffix(1);
      std::size_t slash = kept.rfind('/');
      kept = slash == std::string_view::npos ? std::string_view{} : kept.substr(0, slash == 0 ? 1 : slash);
    }
    return std::string(kept);
  }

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
int openAt(int directory, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(directory, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// O_PATH needs no read permission, only search permission on the way, as a
// plain path lookup does; O_NOFOLLOW with O_DIRECTORY refuses a link.
int openDirectoryAt(int directory, const char* name) {
  return openAt(directory, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Opening a link or a plain file as a directory both give "not a directory";
// a look at the entry itself tells them apart.
void classifyNotADirectory(int directory, const std::string& name, Walk& walk) {
  struct stat status {};
  if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    walk.error = errno;
    walk.stop = walk.error == ENOENT ? Stop::Missing : Stop::Failed;
    return;
  }
  walk.stop = S_ISLNK(status.st_mode) ? Stop::Link : Stop::NotDirectory;
  walk.error = S_ISLNK(status.st_mode) ? ELOOP : ENOTDIR;
}

// Passes the first `count` components as directories, following no link;
// with `createMode` a missing one is made on the way.
Walk walkDirectories(const Target& target, std::size_t count, std::optional<mode_t> createMode) {
  Walk walk;
  if (target.absolute) {
    int root = openDirectoryAt(AT_FDCWD, "/");
    if (root < 0) {
      walk.stop = Stop::Failed;
      walk.error = errno;
      return walk;
    }
    walk.directory = DirectoryFd(root);
  }
  for (; walk.at < count; ++walk.at) {
    const std::string& name = target.components[walk.at];
    int fd = openDirectoryAt(walk.directory.get(), name.c_str());
    if (fd < 0 && errno == ENOENT && createMode) {
      // Someone else may make it at the same time: that is as good.
      if (::mkdirat(walk.directory.get(), name.c_str(), *createMode) != 0 && errno != EEXIST) {
        walk.stop = Stop::Failed;
        walk.error = errno;
        return walk;
      }
      fd = openDirectoryAt(walk.directory.get(), name.c_str());
    }
    if (fd < 0) {
      walk.error = errno;
      if (walk.error == ENOTDIR) {
        classifyNotADirectory(walk.directory.get(), name, walk);
      } else {
        walk.stop = walk.error == ENOENT ? Stop::Missing : Stop::Failed;
      }
      return walk;
    }
    walk.directory = DirectoryFd(fd);
  }
  return walk;
}

// The parent directory of the target, for an operation on the file: a link
// on the way is named as that component, any other failure as the file.
Walk walkToParent(const Target& target) { return walkDirectories(target, target.components.size() - 1, std::nullopt); }

Error walkError(std::string_view operation, const Target& target, const Walk& walk) {
  if (walk.stop == Stop::Link) return pathError(operation, target.prefix(walk.at + 1), ELOOP);
  return pathError(operation, target.shown(), walk.error);
}

struct TemporaryFile {
  int fd = -1;
  std::string name;
  int error = 0;  // when fd < 0
};

// The temporary names beside a target are ".<name>.<pid>.<n>.tmp", the name
// cut so that the temporary name stays within the limit of a name's length.
std::string temporaryPrefix(const std::string& target) {
  std::string prefix = ".";
  prefix.append(target, 0, 200);
  prefix += '.';
  return prefix;
}

// The temporary name of this process with the number `number` for the target.
// The pid is asked each time: a forked child writes under its own.
std::string temporaryName(const std::string& target, int number) {
  return temporaryPrefix(target) + std::to_string(::getpid()) + "." + std::to_string(number) + ".tmp";
}

// The process whose temporary name this is, or 0 when the name is not of
// the pattern for this prefix (digits, a dot, digits, ".tmp", nothing else).
pid_t temporaryOwner(std::string_view entry, std::string_view prefix) {
  if (!entry.starts_with(prefix) || !entry.ends_with(".tmp")) return 0;
  entry = entry.substr(prefix.size(), entry.size() - prefix.size() - 4);
  const std::size_t dot = entry.find('.');
  if (dot == std::string_view::npos) return 0;
  const std::string_view pid = entry.substr(0, dot), number = entry.substr(dot + 1);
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
// regular files go; a link or a directory of that name is not ours. A
// directory that cannot be read is left alone.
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
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    for (const std::string& prefix : prefixes) {
      const pid_t owner = temporaryOwner(name, prefix);
      // EPERM: it runs, as another user.
      if (owner == 0 || owner == own || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
      struct stat status {};
      if (::fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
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

bool procFileDescriptorsVisible() { return ::access("/proc/self/fd", X_OK) == 0; }

// What the unnamed route did, or nothing when the system refuses it (nothing
// named, nothing left): the named temporary file takes its place then.
// `existed`: an entry stood at the name when the writer looked, which with
// IfMissing ended the write before.
std::optional<WriteOutcome> writeUnnamed(int directory, const std::string& name, std::string_view content, mode_t mode,
                                         std::optional<mode_t> keptMode, WritePolicy policy, bool existed,
                                         std::string_view shown) {
  int fd = openUnnamedFile(directory, mode);
  if (fd < 0) {
    if (unnamedFilesRefused(errno)) return std::nullopt;
    return WriteOutcome{false, pathError("open", shown, errno)};
  }
  if (MaybeError error = fill(fd, content, keptMode, shown)) {
    ::close(fd);  // the file had no name: it is gone with the descriptor
    return WriteOutcome{false, error};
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
  if (linked == EEXIST && temporary.empty()) return WriteOutcome{true, std::nullopt};  // IfMissing: taken meanwhile
  if (linked != 0) return WriteOutcome{false, pathError("link", shown, linked)};
  if (closed) {
    ::unlinkat(directory, (temporary.empty() ? name : temporary).c_str(), 0);
    return WriteOutcome{false, closed};
  }
  if (temporary.empty()) return WriteOutcome{};
  if (::renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) {
    MaybeError error = pathError("rename", shown, errno);
    ::unlinkat(directory, temporary.c_str(), 0);
    return WriteOutcome{false, error};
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

EntryKind kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISLNK(mode)) return EntryKind::SymbolicLink;
  if (S_ISREG(mode)) return EntryKind::RegularFile;
  return EntryKind::Other;
}

Error notARegularFile(std::string_view path) { return Error{"open " + std::string(path) + ": not a regular file"}; }

// 0 when the effective user may create entries in the directory.
int creationRefused(int directory) {
  if (::faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) == 0) return 0;
  return errno;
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

std::string systemText(std::string text) {
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

std::string describeErrno(int errorNumber) {
  // Not strerror: it follows LC_MESSAGES, which the tool's own texts set,
  // while these texts are the English ones in every language.
  if (const char* description = ::strerrordesc_np(errorNumber)) return systemText(description);
  return systemText("Unknown error " + std::to_string(errorNumber));
}

Error pathError(std::string_view operation, std::string_view path, int errorNumber) {
  return Error{std::string(operation) + " " + std::string(path) + ": " + describeErrno(errorNumber)};
}

namespace {

// --- the user's DIRECTORY ----------------------------------------------------

// One component of the user's path, with the path up to it as the user
// wrote it (for the error texts).
struct NamedComponent {
  std::string name;
  std::string shown;
};

std::vector<NamedComponent> namedComponentsOf(const std::string& path) {
  std::vector<NamedComponent> components;
  for (std::string_view name : componentsOf(path)) {
    const auto end = static_cast<std::size_t>(name.data() - path.data()) + name.size();
    components.push_back({std::string(name), path.substr(0, end)});
  }
  return components;
}

// Follows a link there, as any lookup of the user's path does.
int openFollowing(int directory, const char* name) { return openAt(directory, name, O_PATH | O_DIRECTORY | O_CLOEXEC); }

// The directory a walk of the path starts in: the root or the working one.
std::variant<DirectoryFd, Error> walkStart(const std::string& path) {
  int fd = openFollowing(AT_FDCWD, path.starts_with('/') ? "/" : ".");
  if (fd < 0) return pathError("open", path.starts_with('/') ? "/" : ".", errno);
  return DirectoryFd(fd);
}

std::size_t longestName(int directory) {
  long longest = ::fpathconf(directory, _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// The absolute path the kernel knows the directory by; empty when it cannot
// say (a path longer than a page, say).
std::string physicalPathOf(int directory) {
  std::string link = "/proc/self/fd/" + std::to_string(directory);
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size() || buffer[0] != '/') return {};
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// A directory this walk made, to be removed again when a later one fails.
struct Made {
  DirectoryFd parent;
  std::string name;
};

void removeMade(std::vector<Made>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) ::unlinkat(it->parent.get(), it->name.c_str(), AT_REMOVEDIR);
  made.clear();
}

// Walks the path, making the missing directories with `mode`; the directory
// reached, or the error (after the directories made are gone again).
std::variant<DirectoryFd, Error> walkMaking(const std::string& path, std::optional<mode_t> mode) {
  auto start = walkStart(path);
  if (Error* error = std::get_if<Error>(&start)) return *error;
  DirectoryFd current = std::move(std::get<DirectoryFd>(start));
  std::vector<Made> made;
  for (const NamedComponent& component : namedComponentsOf(path)) {
    const char* name = component.name.c_str();
    int fd = openFollowing(current.get(), name);
    if (fd < 0 && errno == ENOENT && mode && component.name != "..") {
      if (::mkdirat(current.get(), name, *mode) == 0) {
        int parent = ::fcntl(current.get(), F_DUPFD_CLOEXEC, 0);
        if (parent >= 0) made.push_back({DirectoryFd(parent), component.name});
      } else if (errno != EEXIST) {  // someone else may make it at the same time: that is as good
        Error error = pathError("mkdir", component.shown, errno);
        removeMade(made);
        return error;
      }
      fd = openFollowing(current.get(), name);
    }
    if (fd < 0) {
      // A dangling link, or whatever else stands there, is no directory.
      int reason = errno == ENOENT && mode ? ENOTDIR : errno;
      Error error = pathError("mkdir", component.shown, reason);
      removeMade(made);
      return error;
    }
    current = DirectoryFd(fd);
  }
  return current;
}

}  // namespace

MaybeError makeDirectories(const std::string& path, mode_t mode) {
  auto walked = walkMaking(path, mode);
  if (Error* error = std::get_if<Error>(&walked)) return *error;
  return std::nullopt;
}

MaybeError enterDirectory(const std::string& path, std::optional<mode_t> createMode) {
  auto walked = walkMaking(path, createMode);
  if (Error* error = std::get_if<Error>(&walked)) return *error;
  if (::fchdir(std::get<DirectoryFd>(walked).get()) != 0) return pathError("chdir", path, errno);
  return std::nullopt;
}

DirectoryCheck checkDirectory(const std::string& path) {
  DirectoryCheck check;
  auto start = walkStart(path);
  if (Error* error = std::get_if<Error>(&start)) {
    check.verdict = DirectoryCheck::Verdict::CannotBeMade;
    check.error = *error;
    return check;
  }
  DirectoryFd current = std::move(std::get<DirectoryFd>(start));
  // The components in effect so far, as a shell would take them apart: a
  // ".." that takes back a link (or climbs above the start, where a shell
  // goes by its own idea of the working directory) leads elsewhere for the
  // shell than for the kernel.
  struct InEffect {
    std::string name;
    bool link = false;
  };
  std::vector<InEffect> inEffect;
  bool readDifferently = false;
  std::size_t toBeMade = 0;  // how many of the last ones in effect do not exist yet
  auto refuse = [&](DirectoryCheck::Verdict verdict, const NamedComponent& component, int reason) {
    check.verdict = verdict;
    check.error = pathError("mkdir", component.shown, reason);
    check.component = component.shown;
    return check;
  };
  for (const NamedComponent& component : namedComponentsOf(path)) {
    const char* name = component.name.c_str();
    if (component.name == "..") {
      if (inEffect.empty()) {
        readDifferently = readDifferently || !path.starts_with('/');
      } else {
        readDifferently = readDifferently || inEffect.back().link;
        inEffect.pop_back();
      }
      if (toBeMade > 0) {
        --toBeMade;  // back in a directory that is, or is to be made
        continue;
      }
      int fd = openFollowing(current.get(), name);
      if (fd < 0) return refuse(DirectoryCheck::Verdict::CannotBeMade, component, errno);
      current = DirectoryFd(fd);
      continue;
    }
    if (toBeMade == 0) {
      struct stat status {};
      bool link = ::fstatat(current.get(), name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
      int fd = openFollowing(current.get(), name);
      if (fd >= 0) {
        current = DirectoryFd(fd);
        inEffect.push_back({component.name, link});
        continue;
      }
      const int reason = errno;
      if (reason == ENOTDIR || (reason == ENOENT && link)) {
        return refuse(DirectoryCheck::Verdict::NotADirectory, component, ENOTDIR);
      }
      if (reason != ENOENT) return refuse(DirectoryCheck::Verdict::CannotBeMade, component, reason);
      // The first one missing: it and the rest are made in the directory
      // reached, which must let this user make them.
      if (int refused = creationRefused(current.get())) {
        return refuse(DirectoryCheck::Verdict::CannotBeMade, component, refused);
      }
    }
    // One to be made, in the last directory reached.
    if (component.name.size() > longestName(current.get())) {
      return refuse(DirectoryCheck::Verdict::CannotBeMade, component, ENAMETOOLONG);
    }
    ++toBeMade;
    inEffect.push_back({component.name, false});
  }
  check.verdict = toBeMade > 0 ? DirectoryCheck::Verdict::CanBeMade : DirectoryCheck::Verdict::Exists;
  if (readDifferently) {
    std::string physical = physicalPathOf(current.get());
    if (!physical.empty()) {
      for (std::size_t i = inEffect.size() - toBeMade; i < inEffect.size(); ++i) {
        physical += (physical.ends_with('/') ? "" : "/") + inEffect[i].name;
      }
      check.physicalPath = physical;
    }
  }
  return check;
}

MaybeError makeProjectDirectories(const std::string& path, mode_t mode, std::string_view shownAs) {
  const Target target(path, shownAs);
  Walk walk = walkDirectories(target, target.components.size(), mode);
  if (walk.stop == Stop::None) return std::nullopt;
  return pathError("mkdir", target.prefix(walk.at + 1), walk.error);
}

WriteOutcome writeFileSafely(const std::string& path, std::string_view content, mode_t mode, WritePolicy policy,
                             std::string_view shownAs) {
  const Target target(path, shownAs);
  const std::string_view shown = target.shown();
  Walk walk = walkToParent(target);
  if (walk.stop != Stop::None) return WriteOutcome{false, walkError("open", target, walk)};
  const int directory = walk.directory.get();
  const std::string& name = target.name();
  if (name.empty()) return WriteOutcome{false, pathError("open", shown, ENOENT)};

  // Only the entry itself is looked at: a link there is replaced like any
  // other non-directory, as a checkout does, and its target never touched.
  std::optional<mode_t> keptMode;
  bool existed = false;
  struct stat status {};
  if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    existed = true;
    if (policy == WritePolicy::IfMissing) return WriteOutcome{true, std::nullopt};
    if (S_ISDIR(status.st_mode)) return WriteOutcome{false, pathError("open", shown, EISDIR)};
    if (S_ISREG(status.st_mode)) keptMode = status.st_mode & 0777;
  } else if (errno != ENOENT) {
    return WriteOutcome{false, pathError("stat", shown, errno)};
  }

  // No fsync, as git does not by default either: ext4 writes the data of a
  // file that replaces another by rename before the rename itself
  // (auto_da_alloc), so a crash leaves it old or new, and a flush per file
  // would cost milliseconds each.
  if (auto outcome = writeUnnamed(directory, name, content, mode, keptMode, policy, existed, shown)) return *outcome;

  // Where unnamed files are refused: a named temporary file, renamed into place.
  TemporaryFile temporary = createTemporaryFile(directory, name, mode);
  if (temporary.fd < 0) return WriteOutcome{false, pathError("open", shown, temporary.error)};
  MaybeError error = fillAndClose(temporary.fd, content, keptMode, shown);
  if (!error && policy == WritePolicy::Replace) {
    if (::renameat(directory, temporary.name.c_str(), directory, name.c_str()) == 0) return WriteOutcome{};
    error = pathError("rename", shown, errno);
  } else if (!error) {
    int result = renameNoReplace(directory, temporary.name.c_str(), name.c_str());
    if (result == 0) return WriteOutcome{};
    if (result != EEXIST) error = pathError("rename", shown, result);
  }
  ::unlinkat(directory, temporary.name.c_str(), 0);
  if (error) return WriteOutcome{false, error};
  return WriteOutcome{true, std::nullopt};  // IfMissing: the name was taken in the meantime
}

void removeStaleTemporaryFiles(const std::string& directory, const std::vector<std::string>& names) {
  const Target target(directory, {});
  Walk walk = walkDirectories(target, target.components.size(), std::nullopt);
  if (walk.stop == Stop::None) removeStaleTemporaryFilesIn(walk.directory.get(), names);
}

int linkNoReplace(int directoryFd, const char* from, const char* to) {
  if (::linkat(directoryFd, from, directoryFd, to, 0) != 0) return errno;
  ::unlinkat(directoryFd, from, 0);
  return 0;
}

EntryStatus inspectEntry(const std::string& path, std::string_view shownAs) {
  const Target target(path, shownAs);
  Walk walk = walkToParent(target);
  switch (walk.stop) {
    case Stop::None:
      break;
    case Stop::Missing:
      return EntryStatus{EntryKind::Missing, std::nullopt};
    case Stop::Link:
      return EntryStatus{EntryKind::SymbolicLink, std::nullopt};
    case Stop::NotDirectory:
      // What stands there cannot be learnt, which is no "exists" either.
      return EntryStatus{EntryKind::Missing, pathError("stat", target.shown(), ENOTDIR)};
    case Stop::Failed:
      return EntryStatus{EntryKind::Missing, pathError("stat", target.shown(), walk.error)};
  }
  struct stat status {};
  if (::fstatat(walk.directory.get(), target.name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return EntryStatus{EntryKind::Missing, std::nullopt};
    return EntryStatus{EntryKind::Missing, pathError("stat", target.shown(), errno)};
  }
  return EntryStatus{kindOf(status.st_mode), std::nullopt};
}

std::variant<std::string, Error> readRegularFile(const std::string& path, std::size_t atMost) {
  const Target target(path, {});
  Walk walk = walkToParent(target);
  if (walk.stop != Stop::None) return walkError("open", target, walk);
  const int fd =
      openAt(walk.directory.get(), target.name().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? notARegularFile(path) : pathError("open", path, errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return notARegularFile(path);
  }
  std::string content;
  content.reserve(std::min(static_cast<std::size_t>(status.st_size), atMost));
  char buffer[65536];
  while (content.size() < atMost) {
    ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, atMost - content.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      int readError = errno;
      ::close(fd);
      return pathError("read", path, readError);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

std::variant<std::string, Error> currentDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE) return Error{"getcwd: " + describeErrno(errno)};
    buffer.resize(buffer.size() * 2);
  }
}

std::string cleanPath(std::string_view path) {
  bool rooted = path.starts_with('/');
  std::vector<std::string_view> kept;
  for (std::string_view component : componentsOf(path)) {
    if (component == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(component);  // above a relative start: keep it
      }
      continue;
    }
    kept.push_back(component);
  }
  std::string cleaned = rooted ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) cleaned += '/';
    cleaned += kept[i];
  }
  return cleaned.empty() ? "." : cleaned;
}

std::string joinPath(std::string_view base, std::string_view name) {
  if (base.empty()) return name.empty() ? "" : cleanPath(name);
  if (name.empty()) return cleanPath(base);
  return cleanPath(std::string(base) + "/" + std::string(name));
}

namespace {

// Removes everything in the open directory, never following a link: a link
// is removed as the entry it is, a directory is opened without following
// one. Names are read first and removed after, so that the listing does not
// change under the reader.
int emptyDirectory(int fd) {
  int listed = ::dup(fd);
  DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
  if (!listing) {
    int error = errno;
    if (listed >= 0) ::close(listed);
    return error;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);
  for (const std::string& name : names) {
    struct stat status {};
    if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return errno;
    }
    if (S_ISDIR(status.st_mode)) {
      int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) return errno;
      int error = emptyDirectory(child);
      ::close(child);
      if (error != 0) return error;
      if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) return errno;
    } else if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      return errno;
    }
  }
  return 0;
}

// Whether the first `count` components name a directory that the plan makes
// before (one of `willExist`, or a parent of one).
bool madeBefore(const Target& target, std::size_t count, const std::vector<std::string>& willExist) {
  if (target.absolute) return false;
  if (willExist.empty()) return false;
  std::string prefix;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) prefix += '/';
    prefix += target.components[i];
  }
  for (const std::string& made : willExist) {
    if (made.starts_with(prefix) && (made.size() == prefix.size() || made[prefix.size()] == '/')) return true;
  }
  return false;
}

}  // namespace

MaybeError removeProjectDirectory(const std::string& path) {
  const Target target(path, {});
  Walk walk = walkToParent(target);
  if (walk.stop != Stop::None) return walkError("remove", target, walk);
  const int parent = walk.directory.get();
  const char* name = target.name().c_str();
  int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return pathError("remove", target.shown(), errno == ELOOP ? ENOTDIR : errno);
  int error = emptyDirectory(fd);
  ::close(fd);
  if (error == 0 && ::unlinkat(parent, name, AT_REMOVEDIR) != 0) error = errno;
  if (error != 0) return pathError("remove", target.shown(), error);
  return std::nullopt;
}

MaybeError predictProjectDirectories(const std::string& path, std::string_view shownAs,
                                     const std::vector<std::string>& willExist) {
  const Target target(path, shownAs);
  Walk walk = walkDirectories(target, target.components.size(), std::nullopt);
  switch (walk.stop) {
    case Stop::None:
      return std::nullopt;
    case Stop::Missing:
      // The first missing one is made in the last directory reached.
      if (madeBefore(target, walk.at + 1, willExist)) return std::nullopt;
      if (int error = creationRefused(walk.directory.get())) return pathError("mkdir", target.prefix(walk.at + 1), error);
      return std::nullopt;
    default:
      return pathError("mkdir", target.prefix(walk.at + 1), walk.error);
  }
}

WriteForecast forecastWrite(const std::string& path, std::string_view shownAs,
                            const std::vector<std::string>& willExist) {
  const Target target(path, shownAs);
  const std::string_view shown = target.shown();
  Walk walk = walkToParent(target);
  switch (walk.stop) {
    case Stop::None:
      break;
    case Stop::Missing:
      // The writer makes no parent: it is there only when an earlier step makes it.
      if (madeBefore(target, target.components.size() - 1, willExist)) return {};
      return {EntryStatus{}, pathError("open", shown, ENOENT)};
    case Stop::Link:
      return {EntryStatus{EntryKind::SymbolicLink, std::nullopt}, walkError("open", target, walk)};
    case Stop::NotDirectory:
    case Stop::Failed:
      return {EntryStatus{EntryKind::Missing, pathError("stat", shown, walk.error)}, walkError("open", target, walk)};
  }
  const std::string& name = target.name();
  if (name.empty()) return {EntryStatus{}, pathError("open", shown, ENOENT)};
  WriteForecast forecast;
  struct stat status {};
  if (::fstatat(walk.directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    forecast.entry.kind = kindOf(status.st_mode);
    if (S_ISDIR(status.st_mode)) {
      forecast.error = pathError("open", shown, EISDIR);
      return forecast;
    }
  } else if (errno != ENOENT) {
    Error error = pathError("stat", shown, errno);
    return {EntryStatus{EntryKind::Missing, error}, error};
  }
  if (int error = creationRefused(walk.directory.get())) forecast.error = pathError("open", shown, error);
  return forecast;
}

