/*
 * Buffers lines and child output in a nameless file through one descriptor, which take() reads
 * from the start and then empties for reuse.
 */
#include "collected_output.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "safe_write.h"

namespace {

std::string temporaryDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset, empty or relative TMPDIR falls back to /tmp.
  return tmp && *tmp == '/' ? tmp : "/tmp";
}

}  // namespace

CollectedOutput::CollectedOutput() {
  const std::string directory = temporaryDirectory();
  fd_ = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return;
  // A file system without O_TMPFILE: a named file, unlinked at once.
  std::string name = directory + "/geruest-XXXXXX";
  // mkostemp replaces the X's inside name, so unlink below gets the real path.
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ >= 0) ::unlink(name.c_str());
}

CollectedOutput::~CollectedOutput() {
  if (fd_ >= 0) ::close(fd_);
}

void CollectedOutput::add(std::string_view line) {
  if (fd_ < 0) return;
  std::string text(line);
  text += '\n';
  writeAll(fd_, text);
}

std::string CollectedOutput::take() {
  std::string text;
  if (fd_ < 0) return text;
  char buffer[65536];
  for (off_t offset = 0;;) {
    // pread leaves the shared offset alone, so a read error midway cannot misplace later writes.
    const ssize_t got = ::pread(fd_, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  // Truncating does not move the offset: after 100 bytes, the next write would otherwise follow
  // 100 zero bytes.
  if (::ftruncate(fd_, 0) == 0) ::lseek(fd_, 0, SEEK_SET);
  return text;
}
