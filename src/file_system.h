#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <variant>
#include <vector>

#include "error.h"

// Small wrappers over the file-system calls. Error texts name the operation,
// the path and the system's reason in lower case: "open a/b: no such file or
// directory", "mkdir backend: not a directory".

// --- the user's DIRECTORY ---------------------------------------------------
// Walked one component at a time, each opened relative to the directory
// before it, so that no path longer than one component reaches the system (a
// DIRECTORY deeper than PATH_MAX works as `mkdir -p` has it). Symbolic links
// are followed (the DIRECTORY may lie anywhere: its links are the user's own),
// and ".." leads to the parent of the directory reached, as the kernel
// resolves it. Errors name the component as the user wrote it: "mkdir
// plain: not a directory", "mkdir ro/new: permission denied".

// Creates the directory and every missing parent; an existing directory is
// fine. On a failure, the directories this call made are removed again.
MaybeError makeDirectories(const std::string& path, mode_t mode);

// Makes the directory the working directory; with `createMode`, after making
// what is missing of it as makeDirectories does.
MaybeError enterDirectory(const std::string& path, std::optional<mode_t> createMode);

// What a walk that makes nothing learns about the path.
struct DirectoryCheck {
  enum class Verdict {
    Exists,
    CanBeMade,      // as far as can be known before making it
    NotADirectory,  // a component exists and is no directory (a dangling link neither)
    CannotBeMade,   // a component cannot be searched, or made (no write permission, a read-only system, too long a name)
  } verdict = Verdict::Exists;
  Error error;            // NotADirectory, CannotBeMade: the error naming the component
  std::string component;  // that component, as the user wrote it
  // Set when a shell would find another directory under the name than the
  // kernel does (a ".." that takes back a symbolic link, or climbs above the
  // working directory, which a shell takes by its own logical path): the
  // absolute physical path of the directory, to show instead of the name.
  std::string physicalPath;
};
DirectoryCheck checkDirectory(const std::string& path);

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

// Writes the whole content to an unnamed file in the target's directory
// (O_TMPFILE) and then gives it its name: a new file is linked to the name,
// which fails when the name is taken (IfMissing: the name was taken; Replace:
// replaced after all); to replace a file, it is linked to a temporary name
// beside the target and that is renamed over the target. So the file is at
// every moment entirely old or entirely new, a file that could not be written
// whole does not appear, and a kill leaves a temporary name only between the
// link and the rename. Where the system refuses unnamed files (EOPNOTSUPP,
// EISDIR), a named temporary file beside the target takes their place (for
// IfMissing given the name by a no-replace step); it is gone on every failure
// path. Temporary names are ".<name>.<pid>.<n>.tmp" (see
// removeStaleTemporaryFiles). New files get `mode` (the
// umask applies); a replaced regular file keeps its permission bits (not the
// set-id and sticky bits). A directory at the name is an error ("open d: is
// a directory"); a link on the way to the parent directory is one naming that
// component. The error texts name the target, never the temporary file.
WriteOutcome writeFileSafely(const std::string& path, std::string_view content, mode_t mode, WritePolicy policy,
                             std::string_view shownAs = {});

// Removes from the directory (reached without following a link) what
// earlier, killed runs left there: regular files of the writer's temporary
// name pattern for one of these names whose process no longer runs. Nothing
// else is touched; nothing is reported, not even a directory that is missing
// or cannot be read.
void removeStaleTemporaryFiles(const std::string& directory, const std::vector<std::string>& names);

// Removes a real directory with everything in it. A link at the path is not
// followed (it is "not a directory"), nor one inside: a link is removed as
// the entry it is. The error names the path ("remove frontend: ...").
MaybeError removeProjectDirectory(const std::string& path);

// What makeProjectDirectories would answer, found without making anything,
// for the dry run and the checks before a run: the error it would return, or
// none. `willExist` are directories that earlier steps make, as cleanPath
// gives them: they and their parents count as there and writable. Whether a directory takes a new entry
// is asked with faccessat, for the effective user.
MaybeError predictProjectDirectories(const std::string& path, std::string_view shownAs,
                                     const std::vector<std::string>& willExist);


enum class EntryKind { Missing, Directory, SymbolicLink, RegularFile, Other };
struct EntryStatus {
  EntryKind kind = EntryKind::Missing;
  MaybeError error;  // the query failed: "stat <path>: <reason>"
};

// What stands at the path, following no link. The components are looked at
// in order and the first one that is not a directory decides: a missing one
// gives Missing (also for a missing parent), a link SymbolicLink (the path
// lies behind it, where nothing is followed). At the path itself a regular
// file is RegularFile and a FIFO, socket or device Other; a plain file as a
// parent is an error, since the path can only ever be that file's business,
// as is any other failure, such as a denied search permission.
EntryStatus inspectEntry(const std::string& path, std::string_view shownAs = {});

// In one walk: what inspectEntry answers for the path, and what
// writeFileSafely would answer for it (a Replace, or an IfMissing where
// nothing stands), found without writing, as predictProjectDirectories does.
struct WriteForecast {
  EntryStatus entry;
  MaybeError error;
};
WriteForecast forecastWrite(const std::string& path, std::string_view shownAs,
                            const std::vector<std::string>& willExist);

// Reads a regular file whole, but never more than `atMost` bytes (a caller
// that takes up to N bytes asks for N + 1 and so learns of a longer file
// without reading or holding it). Nothing but a regular file is read: a link
// at the name or a FIFO, device or directory there is "open <path>: not a
// regular file", and the open never blocks (O_NONBLOCK, then checked). A
// link on the way is an error naming that component, as for the writer.
std::variant<std::string, Error> readRegularFile(const std::string& path,
                                                 std::size_t atMost = std::numeric_limits<std::size_t>::max());

// The no-replace step of writeFileSafely where the file system lacks
// RENAME_NOREPLACE: a hard link under the new name, then the old name
// removed. Returns 0 or the errno (EEXIST when the new name is taken).
int linkNoReplace(int directoryFd, const char* from, const char* to);

std::variant<std::string, Error> currentDirectory();

// Joins and cleans ("./frontend" + "package.json" gives "frontend/package.json").
std::string joinPath(std::string_view base, std::string_view name);

// Lexical cleaning: no empty or "." components, ".." resolved where it can be,
// "." for an empty result.
std::string cleanPath(std::string_view path);

// Writes every byte to the descriptor, retrying short and interrupted writes;
// returns 0 or the errno of the failed write.
int writeAll(int fd, std::string_view content);

// A text of the C library ("No such file or directory", "Killed") as ours
// read: its first letter in lower case; acronyms ("CPU time ...") stay.
std::string systemText(std::string text);

// The system's description of an errno value, in lower case, in English
// whatever the locale ("no such file or directory").
std::string describeErrno(int errorNumber);

// "<operation> <path>: <description>"
Error pathError(std::string_view operation, std::string_view path, int errorNumber);
