#include "file_system.h"

#include "text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes the content to a freshly opened descriptor, cuts off whatever an
// older content left beyond it, and closes it.
MaybeError writeAndClose(int fd, const std::string& path, std::string_view content) {
  int writeError = writeAll(fd, content);
  if (writeError == 0 && ::ftruncate(fd, static_cast<off_t>(content.size())) != 0) {
    int truncateError = errno;
    ::close(fd);
    return pathError("truncate", path, truncateError);
  }
  int closeResult = ::close(fd);
  int closeError = errno;
  if (writeError != 0) return pathError("write", path, writeError);
  // A close failure can be the first sign of data that never reached the disk.
  if (closeResult != 0 && closeError != EINTR) return pathError("close", path, closeError);
  return std::nullopt;
}

int openRetrying(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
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

std::string describeErrno(int errorNumber) { return lowerFirstLetter(std::strerror(errorNumber)); }

Error pathError(std::string_view operation, std::string_view path, int errorNumber) {
  return Error{std::string(operation) + " " + std::string(path) + ": " + describeErrno(errorNumber)};
}

PathState queryPath(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return PathState::Exists;
  return errno == ENOENT ? PathState::Missing : PathState::Unknown;
}

MaybeError makeDirectories(const std::string& path, mode_t mode) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return std::nullopt;
    return pathError("mkdir", path, ENOTDIR);
  }
  // From the top down, so that the first component that cannot be a
  // directory is the one the error names.
  std::string prefix = path.starts_with('/') ? "/" : "";
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view component = std::string_view(path).substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    if (!prefix.empty() && !prefix.ends_with('/')) prefix += '/';
    prefix += component;

    if (::stat(prefix.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) continue;
      return pathError("mkdir", prefix, ENOTDIR);
    }
    if (::mkdir(prefix.c_str(), mode) == 0) continue;
    int mkdirError = errno;
    // Someone else may have made it in the meantime.
    if (mkdirError == EEXIST && ::stat(prefix.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
    return pathError("mkdir", prefix, mkdirError == EEXIST ? ENOTDIR : mkdirError);
  }
  return std::nullopt;
}

MaybeError writeWholeFile(const std::string& path, std::string_view content, mode_t mode, bool exclusive) {
  if (exclusive) {
    NewFileResult result = writeNewFile(path, content, mode);
    if (result.existed) return pathError("open", path, EEXIST);
    return result.error;
  }
  // Overwritten in place rather than opened with O_TRUNC: ext4 flushes a file
  // on close after it was truncated to nothing, which costs a quarter of a
  // millisecond per file; the result is the same.
  int fd = openRetrying(path, O_WRONLY | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return pathError("open", path, errno);
  return writeAndClose(fd, path, content);
}

NewFileResult writeNewFile(const std::string& path, std::string_view content, mode_t mode) {
  // O_EXCL also refuses a symbolic link, dangling or not, so nothing is
  // written through one.
  int fd = openRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == EEXIST) return NewFileResult{true, std::nullopt};
    return NewFileResult{false, pathError("open", path, errno)};
  }
  return NewFileResult{false, writeAndClose(fd, path, content)};
}

std::variant<std::string, Error> readWholeFile(const std::string& path) {
  int fd = openRetrying(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return pathError("open", path, errno);
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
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

MaybeError changeDirectory(const std::string& path) {
  if (::chdir(path.c_str()) != 0) return pathError("chdir", path, errno);
  return std::nullopt;
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string cleanPath(std::string_view path) {
  bool rooted = path.starts_with('/');
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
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
