#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <variant>

#include "error.h"

// Small wrappers over the file-system calls. Error texts name the operation,
// the path and the system's reason in lower case: "open a/b: no such file or
// directory", "mkdir backend: not a directory".

enum class PathState { Missing, Exists, Unknown };  // Unknown: the query failed otherwise

// Follows symbolic links; only "no such file or directory" counts as missing.
PathState queryPath(const std::string& path);

// Creates the directory and every missing parent; an existing directory is
// fine. A failure names the component whose creation failed.
MaybeError makeDirectories(const std::string& path, mode_t mode);

// Writes the whole content. exclusive: fail where the file exists already;
// otherwise create or truncate (an existing file keeps its permissions).
MaybeError writeWholeFile(const std::string& path, std::string_view content, mode_t mode, bool exclusive);

// Creates the file with the content only where no entry of that name exists,
// not even a dangling symbolic link. `existed`: nothing was written because
// the name was taken when the file was to be created.
struct NewFileResult {
  bool existed = false;
  MaybeError error;
};
NewFileResult writeNewFile(const std::string& path, std::string_view content, mode_t mode);

std::variant<std::string, Error> readWholeFile(const std::string& path);

// --- the one safe writer and the link-refusing checks -----------------------
// Paths below are relative to the working directory (the project directory),
// and no component of them is followed when it is a symbolic link.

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
// new, and the temporary file is gone on every failure path. New files get
// `mode` (the umask applies); a replaced regular file keeps its permissions.
// Error texts name `shownAs` (default: the path) as the file.
WriteOutcome writeFileSafely(const std::string& path, std::string_view content, mode_t mode, WritePolicy policy,
                             std::string_view shownAs = {});

enum class EntryKind { Missing, Directory, SymbolicLink, Other };
struct EntryStatus {
  EntryKind kind = EntryKind::Missing;
  MaybeError error;  // the query failed other than with "no such file"
};

// What stands at the path, not following a link at its end or in any
// directory component on the way (a link on the way is reported as the kind
// of that component's path: check the components in order).
EntryStatus inspectEntry(const std::string& path, std::string_view shownAs = {});

// Reads a regular file whole; never blocks on a FIFO or device (opened with
// O_NONBLOCK, then checked to be a regular file).
std::variant<std::string, Error> readRegularFile(const std::string& path);

std::variant<std::string, Error> currentDirectory();

// chdir; the error names the path.
MaybeError changeDirectory(const std::string& path);

// Follows links: whether a directory stands at the path.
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
