#include "path_walk.h"

#include <cerrno>
#include <sys/stat.h>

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

Target::Target(std::string_view path, std::string_view shownAs) : path(path), shownAs(shownAs) {
  absolute = path.starts_with('/');
  for (std::string_view component : componentsOf(path)) components.emplace_back(component);
  // "." (or "/") stands for the start itself; the empty path names nothing.
  if (components.empty()) components.emplace_back(path.empty() ? "" : ".");
}

std::string Target::prefix(std::size_t count) const {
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

int openAt(int directory, const char* name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::openat(directory, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int openDirectoryAt(int directory, const char* name) {
  return openAt(directory, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

namespace {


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

}  // namespace

WalkMemo::~WalkMemo() {
  for (const Reached& reached : reached_) {
    if (reached.fd >= 0) ::close(reached.fd);
  }
}

const WalkMemo::Reached* WalkMemo::find(std::string_view path) const {
  for (const Reached& reached : reached_) {
    if (reached.path == path) return &reached;
  }
  return nullptr;
}

const WalkMemo::Reached& WalkMemo::add(Reached reached) { return reached_.emplace_back(std::move(reached)); }

int WalkMemo::creationRefused(int directory) {
  for (const auto& [fd, answer] : refused_) {
    if (fd == directory) return answer;
  }
  const int answer = ::creationRefused(directory);
  refused_.emplace_back(directory, answer);
  return answer;
}

int creationRefused(int directory, WalkMemo* memo) {
  if (memo) return memo->creationRefused(directory);
  if (::faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) == 0) return 0;
  return errno;
}

namespace {

// The walk of walkDirectories, each directory looked at once for the memo.
Walk walkWithMemo(const Target& target, std::size_t count, WalkMemo& memo) {
  Walk walk;
  std::string path;
  for (; walk.at < count; ++walk.at) {
    const std::string& name = target.components[walk.at];
    path += (path.empty() ? "" : "/") + name;
    const WalkMemo::Reached* reached = memo.find(path);
    if (!reached) {
      WalkMemo::Reached found{path, openDirectoryAt(walk.directory.get(), name.c_str()), Stop::None, 0};
      if (found.fd < 0) {
        Walk stopped;
        stopped.error = errno;
        if (stopped.error == ENOTDIR) {
          classifyNotADirectory(walk.directory.get(), name, stopped);
        } else {
          stopped.stop = stopped.error == ENOENT ? Stop::Missing : Stop::Failed;
        }
        found.stop = stopped.stop;
        found.error = stopped.error;
      }
      reached = &memo.add(std::move(found));
    }
    if (reached->stop != Stop::None) {
      walk.stop = reached->stop;
      walk.error = reached->error;
      return walk;
    }
    walk.directory = DirectoryFd::borrowed(reached->fd);
  }
  return walk;
}

}  // namespace

Walk walkDirectories(const Target& target, std::size_t count, std::optional<mode_t> createMode, WalkMemo* memo) {
  if (memo && !createMode && !target.absolute) return walkWithMemo(target, count, *memo);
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

Walk walkToParent(const Target& target, WalkMemo* memo) {
  return walkDirectories(target, target.components.size() - 1, std::nullopt, memo);
}

Error walkError(std::string_view operation, const Target& target, const Walk& walk) {
  if (walk.stop == Stop::Link) return pathError(operation, target.prefix(walk.at + 1), ELOOP);
  return pathError(operation, target.shown(), walk.error);
}
