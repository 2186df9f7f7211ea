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
  // Only a directory the memo holds open keeps its number for the memo's
  // life; another one (a walk from the root closes its own) is asked anew.
  std::optional<int>* answer = directory == AT_FDCWD ? &workingDirectoryRefused_ : nullptr;
  for (Reached& reached : reached_) {
    if (reached.fd >= 0 && reached.fd == directory) {
      answer = &reached.creationRefused;
      break;
    }
  }
  if (!answer) return ::creationRefused(directory);
  if (!*answer) *answer = ::creationRefused(directory);
  return **answer;
}

int creationRefused(int directory, WalkMemo* memo) {
  if (memo) return memo->creationRefused(directory);
  if (::faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) == 0) return 0;
  return errno;
}

namespace {

// Why a directory could not be opened, from the errno of the attempt.
// Opening a link or a plain file as a directory both give "not a
// directory"; a look at the entry itself tells them apart.
void classifyOpenFailure(int directory, const std::string& name, int error, WalkMemo::Reached& step) {
  if (error == ENOTDIR) {
    struct stat status {};
    if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
      step.stop = S_ISLNK(status.st_mode) ? Stop::Link : Stop::NotDirectory;
      step.error = S_ISLNK(status.st_mode) ? ELOOP : ENOTDIR;
      return;
    }
    error = errno;
  }
  step.stop = error == ENOENT ? Stop::Missing : Stop::Failed;
  step.error = error;
}

// One step of a walk: the directory `name` in `directory` opened (with
// `createMode`, made first when missing), or why it could not be.
WalkMemo::Reached openStep(int directory, const std::string& name, std::optional<mode_t> createMode) {
  WalkMemo::Reached step;
  step.fd = openDirectoryAt(directory, name.c_str());
  if (step.fd < 0 && errno == ENOENT && createMode) {
    // Someone else may make it at the same time: that is as good.
    if (::mkdirat(directory, name.c_str(), *createMode) != 0 && errno != EEXIST) {
      step.stop = Stop::Failed;
      step.error = errno;
      return step;
    }
    step.fd = openDirectoryAt(directory, name.c_str());
  }
  if (step.fd < 0) classifyOpenFailure(directory, name, errno, step);
  return step;
}

}  // namespace

Walk walkDirectories(const Target& target, std::size_t count, std::optional<mode_t> createMode, WalkMemo* memo) {
  // A walk that makes directories changes what the memo knows; one from the
  // root starts elsewhere than the memo's walks.
  if (createMode || target.absolute) memo = nullptr;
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
  std::string path;  // the components passed: the memo's key
  for (; walk.at < count; ++walk.at) {
    const std::string& name = target.components[walk.at];
    const WalkMemo::Reached* reached = nullptr;
    if (memo) {
      path += (path.empty() ? "" : "/") + name;
      reached = memo->find(path);
    }
    WalkMemo::Reached step;
    if (!reached) {
      step = openStep(walk.directory.get(), name, createMode);
      if (memo) {
        step.path = path;
        reached = &memo->add(std::move(step));
      } else {
        reached = &step;
      }
    }
    if (reached->stop != Stop::None) {
      walk.stop = reached->stop;
      walk.error = reached->error;
      return walk;
    }
    walk.directory = memo ? DirectoryFd::borrowed(reached->fd) : DirectoryFd(reached->fd);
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
