#include "file_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "path_walk.h"

namespace {

EntryKind kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISLNK(mode)) return EntryKind::SymbolicLink;
  if (S_ISREG(mode)) return EntryKind::RegularFile;
  return EntryKind::Other;
}

Error notARegularFile(std::string_view path) { return Error{"open " + std::string(path) + ": not a regular file"}; }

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

EntryStatus inspectEntry(const std::string& path, std::string_view shownAs, WalkMemo* memo) {
  const Target target(path, shownAs);
  Walk walk = walkToParent(target, memo);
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

std::variant<std::string, Error> readRegularFile(const std::string& path, std::size_t atMost, WalkMemo* memo) {
  const Target target(path, {});
  Walk walk = walkToParent(target, memo);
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

FileIdentity identityOf(const struct stat& status) {
  return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool sameIdentity(const FileIdentity& identity, const struct stat& status) {
  auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  return identity.device == status.st_dev && identity.inode == status.st_ino && identity.size == status.st_size &&
         same(identity.modified, status.st_mtim) && same(identity.changed, status.st_ctim);
}

bool stillAsInspected(const std::string& path, const std::optional<FileIdentity>& identity, WalkMemo* memo) {
  const Target target(path, {});
  Walk walk = walkToParent(target, memo);
  if (walk.stop == Stop::Missing) return !identity;
  if (walk.stop != Stop::None) return false;
  struct stat status {};
  if (::fstatat(walk.directory.get(), target.name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT && !identity;
  }
  return identity && sameIdentity(*identity, status);
}

Compared compareWithFile(const std::string& path, std::string_view text, WalkMemo* memo) {
  const Target target(path, {});
  Walk walk = walkToParent(target, memo);
  struct stat status {};
  if (walk.stop != Stop::None ||
      ::fstatat(walk.directory.get(), target.name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return {};
  }
  Compared compared{identityOf(status), false};
  if (!S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) != text.size()) return compared;
  const int fd =
      openAt(walk.directory.get(), target.name().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return compared;  // unreadable: it differs, as far as the run can tell
  struct stat opened {};
  // The file opened must be the one whose status was taken.
  if (::fstat(fd, &opened) != 0 || !sameIdentity(*compared.identity, opened)) {
    ::close(fd);
    return compared;
  }
  char buffer[65536];
  std::size_t at = 0;
  bool same = true;
  while (same && at < text.size()) {
    ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, text.size() - at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      same = false;
      break;
    }
    same = text.compare(at, static_cast<std::size_t>(got), buffer, static_cast<std::size_t>(got)) == 0;
    at += static_cast<std::size_t>(got);
  }
  // Grown meanwhile: not the same.
  if (same) same = ::read(fd, buffer, 1) == 0;
  ::close(fd);
  compared.same = same;
  return compared;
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
                                     const std::vector<std::string>& willExist, WalkMemo* memo) {
  const Target target(path, shownAs);
  Walk walk = walkDirectories(target, target.components.size(), std::nullopt, memo);
  switch (walk.stop) {
    case Stop::None:
      return std::nullopt;
    case Stop::Missing:
      // The first missing one is made in the last directory reached.
      if (madeBefore(target, walk.at + 1, willExist)) return std::nullopt;
      if (int error = creationRefused(walk.directory.get(), memo)) {
        return pathError("mkdir", target.prefix(walk.at + 1), error);
      }
      return std::nullopt;
    default:
      return pathError("mkdir", target.prefix(walk.at + 1), walk.error);
  }
}

WriteForecast forecastWrite(const std::string& path, std::string_view shownAs,
                            const std::vector<std::string>& willExist, WalkMemo* memo) {
  const Target target(path, shownAs);
  const std::string_view shown = target.shown();
  Walk walk = walkToParent(target, memo);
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
  if (int error = creationRefused(walk.directory.get(), memo)) forecast.error = pathError("open", shown, error);
  return forecast;
}

