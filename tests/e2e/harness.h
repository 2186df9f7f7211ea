#pragma once

// Runs the built geruest in a scratch directory, with stand-in npm, npx and
// rm first on PATH, and collects what it did.

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct Scratch {
  std::filesystem::path root;  // removed at the end
  std::filesystem::path work;  // the tool's working directory
  std::filesystem::path bin;   // the stand-ins
  std::filesystem::path log;   // one line per stand-in run
};

Scratch makeScratch();
void removeScratch(const Scratch& scratch);

struct RunResult {
  int exitStatus = -1;  // -1 when ended by a signal
  std::string out;
  std::string err;
};

struct RunOptions {
  std::vector<std::string> env;  // extra NAME=value entries
  std::string path;              // PATH; empty: the stand-ins, then /usr/bin:/bin
  std::string binary;            // empty: the built geruest
};

RunResult runGeruest(const Scratch& scratch, const std::string& input, const RunOptions& options = {});

// The stand-ins' command lines, in the order they ran.
std::vector<std::string> recordedCommands(const Scratch& scratch);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);

// The dialogue's texts, to compose an expected standard output.
extern const std::string menu;          // heading, three lines and the option prompt
extern const std::string namePrompt;
extern const std::string serverPrompt;
extern const std::string continuePrompt;
std::string portPrompt(const std::string& service, long defaultPort);

// Holds a listening TCP socket on a free port for as long as it lives.
struct HeldPort {
  HeldPort();
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  int fd = -1;
  int port = 0;
};

}  // namespace e2e
