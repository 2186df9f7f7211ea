#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <variant>
#include <vector>

#include "error.h"

class WalkMemo;  // path_walk.h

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

// --- the link-refusing checks (the writer: safe_write.h) --------------------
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

// Removes a real directory with everything in it. A link at the path is not
// followed (it is "not a directory"), nor one inside: a link is removed as
// the entry it is. The error names the path ("remove frontend: ...").
MaybeError removeProjectDirectory(const std::string& path);

// What makeProjectDirectories would answer, found without making anything,
// for the dry run and the checks before a run: the error it would return, or
// none. `willExist` are directories that earlier steps make, as cleanPath
// gives them: they and their parents count as there and writable. Whether a directory takes a new entry
// is asked with faccessat, for the effective user.
// (With a WalkMemo, here and below: the checks of one round share their walks.)
MaybeError predictProjectDirectories(const std::string& path, std::string_view shownAs,
                                     const std::vector<std::string>& willExist, WalkMemo* memo = nullptr);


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
EntryStatus inspectEntry(const std::string& path, std::string_view shownAs = {}, WalkMemo* memo = nullptr);

// In one walk: what inspectEntry answers for the path, and what
// writeFileSafely would answer for it (a Replace, or an IfMissing where
// nothing stands), found without writing, as predictProjectDirectories does.
struct WriteForecast {
  EntryStatus entry;
  MaybeError error;
};
WriteForecast forecastWrite(const std::string& path, std::string_view shownAs,
                            const std::vector<std::string>& willExist, WalkMemo* memo = nullptr);

// Reads a regular file whole, but never more than `atMost` bytes (a caller
// that takes up to N bytes asks for N + 1 and so learns of a longer file
// without reading or holding it). Nothing but a regular file is read: a link
// at the name or a FIFO, device or directory there is "open <path>: not a
// regular file", and the open never blocks (O_NONBLOCK, then checked). A
// link on the way is an error naming that component, as for the writer.
// (With a WalkMemo: the directories on the way as it holds them.)
std::variant<std::string, Error> readRegularFile(const std::string& path,
                                                 std::size_t atMost = std::numeric_limits<std::size_t>::max(),
                                                 WalkMemo* memo = nullptr);

// What the checks before the run saw at a name, so that the writer knows
// it again just before it writes: the entry itself (st_dev/st_ino, not
// followed when a link), its size and its modification and change times.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
  struct timespec changed {};
};
FileIdentity identityOf(const struct stat& status);
bool sameIdentity(const FileIdentity& identity, const struct stat& status);

// Whether what stands at the path is still (or, with `identity` empty,
// still not) what the checks saw there.
bool stillAsInspected(const std::string& path, const std::optional<FileIdentity>& identity, WalkMemo* memo = nullptr);

// What a project file that the run may replace holds now, compared with the
// text the run would write: the identity of the entry at the path (none when
// nothing stands there) and whether it is a regular file with exactly that
// text. Never more is read than the text's size needs: a file of another
// size differs by its status alone, however large or sparse it is.
// A query that fails gives no identity, as for a free name: the writer then
// creates nothing over whatever stands there.
struct Compared {
  std::optional<FileIdentity> identity;
  bool same = false;
};
Compared compareWithFile(const std::string& path, std::string_view text, WalkMemo* memo = nullptr);

std::variant<std::string, Error> currentDirectory();

// Joins and cleans ("./frontend" + "package.json" gives "frontend/package.json").
std::string joinPath(std::string_view base, std::string_view name);

// Lexical cleaning: no empty or "." components, ".." resolved where it can be,
// "." for an empty result.
std::string cleanPath(std::string_view path);
