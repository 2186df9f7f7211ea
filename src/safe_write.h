#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "error.h"
#include "file_system.h"

// The one safe writer: every file the tool writes gets its content through
// it. Paths are meant relative to the working directory (the project
// directory) and no component of them is followed when it is a symbolic link,
// as for the checks in file_system.h.

enum class WritePolicy {
  Replace,    // whatever non-directory stands at the name is replaced, never opened
  IfMissing,  // any entry at the name (also a dangling link) counts as existing
};

struct WriteOutcome {
  bool existed = false;  // IfMissing: the name was taken, nothing was written
  bool changed = false;  // writeFileOverInspected: not what was inspected stood there, nothing was written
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
// path. Temporary names are ".<name>.geruest-<pid>-<n>.tmp" (see
// removeStaleTemporaryFiles). New files get `mode` (the
// umask applies); a replaced regular file keeps its permission bits (not the
// set-id and sticky bits). A directory at the name is an error ("open d: is
// a directory"); a link on the way to the parent directory is one naming that
// component. The error texts name the target, never the temporary file.
// With a WalkMemo, the directories on the way are those it holds open (see
// path_walk.h): for a row of writes with nothing between them that could
// change a directory.
WriteOutcome writeFileSafely(const std::string& path, std::string_view content, mode_t mode, WritePolicy policy,
                             std::string_view shownAs = {}, WalkMemo* walks = nullptr);

// writeFileSafely over what the checks before the run saw at the name, so
// that the consent given for it holds until the write: with `inspected`
// empty the name must still be free, and the file is created without
// replacing anything; otherwise the entry there must still be the one
// inspected (its identity, size and times, compared just before the rename,
// in the directory the writer holds). When it is not, nothing is written,
// the entry stays as it is, and `changed` is set.
WriteOutcome writeFileOverInspected(const std::string& path, std::string_view content, mode_t mode,
                                    const std::optional<FileIdentity>& inspected, WalkMemo* walks = nullptr);

// Removes from the directory (reached without following a link) what
// earlier, killed runs left there: regular files of the running user, of
// the writer's temporary name pattern for one of these names, whose process
// no longer runs. Nothing
// else is touched; nothing is reported, not even a directory that is missing
// or cannot be read.
// (With a WalkMemo: the directories of several calls each looked at once.)
void removeStaleTemporaryFiles(const std::string& directory, const std::vector<std::string>& names,
                               WalkMemo* memo = nullptr);

// The no-replace step of writeFileSafely where the file system lacks
// RENAME_NOREPLACE: a hard link under the new name, then the old name
// removed. Returns 0 or the errno (EEXIST when the new name is taken).
int linkNoReplace(int directoryFd, const char* from, const char* to);

// Writes every byte to the descriptor, retrying short and interrupted writes;
// returns 0 or the errno of the failed write.
int writeAll(int fd, std::string_view content);
