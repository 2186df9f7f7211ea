#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <variant>

#include "error.h"

// Small wrappers over the file-system calls. Error texts name the operation,
// the path and the system's reason in lower case: "open a/b: no such file or
// directory", "mkdir backend: not a directory".

// Creates the directory and every missing parent, following symbolic links
// (for a directory the user names, which may lie anywhere); an existing
// directory is fine. A failure names the component whose creation failed.
MaybeError makeDirectories(const std::string& path, mode_t mode);

// --- the one safe writer and the link-refusing checks -----------------------
// Paths below are meant relative to the working directory (the project
// directory): no component of them is followed when it is a symbolic link, so
// nothing is read or written outside the project through a link inside it.
// An absolute path is walked from the root the same way. `shownAs` (default:
// the path) is the name the error texts give the path, so that a caller can
// work with a short relative path and report the absolute one; a component
// named in an error is shown as the same prefix of `shownAs`.

// Like makeDirectories, but a symbolic link in any component, dangling or
// not, is never followed: it is an error naming that component ("mkdir
// backend: too many levels of symbolic links"), as is a non-directory in the
// way ("mkdir backend: not a directory").
MaybeError makeProjectDirectories(const std::string& path, mode_t mode, std::string_view shownAs = {});

enum class WritePolicy {
  Replace,    // whatever non-directory stands at the name is replaced, never opened
  IfMissing,  // any entry at the name (also a dangling link) counts as existing
};

struct WriteOutcome {
  bool existed = false;  // IfMissing: the name was taken, nothing was written
  MaybeError error;
};

// Writes the whole content to a new temporary file beside the target and then
// gives it the final name (rename for Replace, a no-replace step for
// IfMissing), so that the file is at every moment entirely old or entirely
// new, a file that could not be written whole does not appear, and the
// temporary file is gone on every failure path. New files get `mode` (the
// umask applies); a replaced regular file keeps its permission bits (not the
// set-id and sticky bits). A directory at the name is an error ("open d: is
// a directory"); a link on the way to the parent directory is one naming that
// component. The error texts name the target, never the temporary file.
WriteOutcome writeFileSafely(const std::string& path, std::string_view content, mode_t mode, WritePolicy policy,
                             std::string_view shownAs = {});

enum class EntryKind { Missing, Directory, SymbolicLink, Other };
struct EntryStatus {
  EntryKind kind = EntryKind::Missing;
  MaybeError error;  // the query failed: "stat <path>: <reason>"
};

// What stands at the path, following no link. The components are looked at
// in order and the first one that is not a directory decides: a missing one
// gives Missing (also for a missing parent), a link SymbolicLink (the path
// lies behind it, where nothing is followed), anything else Other (a plain
// file as a parent: the path can only ever be that file's business). Any
// other failure, such as a denied search permission, is an error.
EntryStatus inspectEntry(const std::string& path, std::string_view shownAs = {});

// Reads a regular file whole. Nothing but a regular file is read: a link at
// the name or a FIFO, device or directory there is "open <path>: not a
// regular file", and the open never blocks (O_NONBLOCK, then checked). A
// link on the way is an error naming that component, as for the writer.
std::variant<std::string, Error> readRegularFile(const std::string& path);

// The no-replace step of writeFileSafely where the file system lacks
// RENAME_NOREPLACE: a hard link under the new name, then the old name
// removed. Returns 0 or the errno (EEXIST when the new name is taken).
int linkNoReplace(int directoryFd, const char* from, const char* to);

std::variant<std::string, Error> currentDirectory();

// chdir; the error names the path.
MaybeError changeDirectory(const std::string& path);

// Follow links: whether anything, or a directory, stands at the path.
bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);

// Joins and cleans ("./frontend" + "package.json" gives "frontend/package.json").
std::string joinPath(std::string_view base, std::string_view name);

// Lexical cleaning: no empty or "." components, ".." resolved where it can be,
// "." for an empty result.
std::string cleanPath(std::string_view path);

// Writes every byte to the descriptor, retrying short and interrupted writes;
// returns 0 or the errno of the failed write.
int writeAll(int fd, std::string_view content);

// The system's description of an errno value, in lower case.
std::string describeErrno(int errorNumber);

// "<operation> <path>: <description>"
Error pathError(std::string_view operation, std::string_view path, int errorNumber);
