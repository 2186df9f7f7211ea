#pragma once

#include <string>
#include <string_view>

// Output kept back to be shown whole later: an unlinked temporary file, so
// that a child writing much never waits for a reader, and nothing is left
// on disk whatever ends the tool. The tool's own lines and its children's
// output share the file's offset, and so keep their order.
class CollectedOutput {
 public:
  // Opens the file; fd() is -1 when that failed.
  CollectedOutput();
  CollectedOutput(const CollectedOutput&) = delete;
  CollectedOutput& operator=(const CollectedOutput&) = delete;
  ~CollectedOutput();

  int fd() const { return fd_; }
  // A line of the tool's own.
  void add(std::string_view line);
  // All that was written so far; the file is empty again afterwards.
  std::string take();

 private:
  int fd_ = -1;
};
