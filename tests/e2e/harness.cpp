#include "harness.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iterator>
#include <poll.h>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Used only for the setpriv probe; the tool itself gets the list that environmentFor builds.
extern char** environ;

namespace fs = std::filesystem;

namespace e2e {

// No newline at the end: the answer comes from a file or pipe and is not echoed, so in the
// captured output the next prompt follows directly.
std::string portPrompt(const std::string& service, long defaultPort) {
  return "Gib den Port für " + service + " ein (Drücke Enter für den Standardwert " + std::to_string(defaultPort) + "): ";
}

std::string namePromptWith(const std::string& name) {
  return "Gib den Namen des Projektes ein (nur Kleinbuchstaben, Zahlen und Bindestriche erlaubt) [" + name + "]: ";
}

std::string interruptedLine(const std::string& signal) {
  return "Der Lauf wurde durch " + signal + " unterbrochen. Weitere Schritte werden nicht ausgeführt.\n";
}

std::string killedAfterGraceLine(const std::string& signal) {
  return "Prozesse von npm endeten nicht binnen 5 s nach " + signal + "; sie wurden mit SIGKILL beendet.\n";
}

// Without a newline, unlike the two lines above, so it can be given to holdsLine.
std::string directoryAtFileLine(const std::string& path) {
  return "Fehler: " + path + " ist ein Verzeichnis; an seiner Stelle schreibt geruest eine Projektdatei. Es wird "
         "nichts ausgeführt.";
}

// Searches the PATH of the test process, not the one the tool gets. Gives an empty string when
// nothing fits.
std::string realProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream entries(path ? path : "");
  for (std::string dir; std::getline(entries, dir, ':');) {
    // Empty and relative entries depend on the current directory, and the result is used by a
    // script that runs in another one.
    if (dir.empty() || dir.front() != '/') continue;
    std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string nodeStandin() {
  const std::string real = realProgram("node");
  // The real node's path is fixed when the script is written. A search at run time would follow
  // the child's PATH, where this script comes first, and find itself. A NODE_STANDIN_VERSION that
  // is set but empty prints an empty line, as its default lacks the colon; an empty
  // NODE_STANDIN_STATUS counts as 0.
  return "#!/bin/sh\n"
         "# Stand-in for node: prints NODE_STANDIN_VERSION (default: one that every\n"
         "# kind takes) and ends with NODE_STANDIN_STATUS (default 0); each run is\n"
         "# recorded in NODE_STANDIN_LOG. Anything but the version question (a real\n"
         "# npm that a test runs starts its script with node) goes to the real one.\n"
         "real='" + real + "'\n"
         "if [ \"$*\" != --version ] && [ -n \"$real\" ]; then exec \"$real\" \"$@\"; fi\n"
         "[ -n \"$NODE_STANDIN_LOG\" ] && echo \"node $*\" >> \"$NODE_STANDIN_LOG\"\n"
         "echo \"${NODE_STANDIN_VERSION-v24.11.1}\"\n"
         "exit \"${NODE_STANDIN_STATUS:-0}\"\n";
}

void writeExecutable(const fs::path& path, const std::string& content) {
  writeFile(path, content);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
}

Scratch makeScratch() {
  // mkdtemp writes the chosen name over the X's, so pattern holds the real path afterwards. The
  // directory is open to its owner only; shareScratch widens that for another user.
  std::string pattern = (fs::temp_directory_path() / "geruest-e2e-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  Scratch scratch;
  scratch.root = pattern;
  scratch.work = scratch.root / "work";
  scratch.bin = scratch.root / "bin";
  scratch.log = scratch.root / "commands.log";
  fs::create_directories(scratch.work);
  fs::create_directories(scratch.bin);
  // One program under seven names, as copies, so that pathWithout can take away a single one.
  for (const char* name : {"npm", "npx", "pnpm", "yarn", "bun", "bunx", "rm"}) {
    fs::copy_file(GERUEST_STANDIN, scratch.bin / name);
    fs::permissions(scratch.bin / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
  }
  // node is asked for its version at a terminal and with --yes; the
  // machine's own would make the output depend on what is installed.
  writeExecutable(scratch.bin / "node", nodeStandin());
  // The log must exist even if no command is ever run, since readFile throws for a missing file.
  writeFile(scratch.log, "");
  return scratch;
}

void emptyWork(const Scratch& scratch) {
  fs::remove_all(scratch.work);
  fs::create_directories(scratch.work);
  writeFile(scratch.log, "");
}

void removeScratch(const Scratch& scratch) {
  std::error_code ignored;
  // Tests may take permissions away; give them back so everything goes.
  for (auto it = fs::recursive_directory_iterator(scratch.root, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // The walk enters a directory only at the next increment, so the rights added here are in
    // place before it is opened.
    if (it->is_directory(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(scratch.root, ignored);
}

// Only the three default ports are filtered; a warning about another port stays and can be tested
// for. "Port 80 ist" does not match within "Port 8800 ist", so the order of the ports is free.
std::string withoutDefaultPortWarnings(std::string out) {
  for (const char* port : {"8800", "80", "3000"}) {
    const std::string warning = "Port " + std::string(port) + " ist bereits belegt.\n";
    for (std::size_t at; (at = out.find(warning)) != std::string::npos;) out.erase(at, warning.size());
  }
  return out;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  // For an empty file this sets failbit on content, which does no harm: str() still gives the
  // empty string.
  content << in.rdbuf();
  return content.str();
}

// Maps each relative path to "d" or to "f:" and the content. The prefix keeps a file holding just
// "d" ("f:d") apart from a directory. Files are read whole and links followed, so it suits neither
// FIFOs nor huge files.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string relative = fs::relative(entry.path(), root).string();
    entries[relative] = entry.is_directory() ? "d" : "f:" + readFile(entry.path());
  }
  return entries;
}

// Replaces earlier content and creates the file, but not its directory: a missing parent makes it
// throw.
void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out << content;
}

// With a wrapper its program comes first and the binary becomes one of its arguments. The first
// word must be a path, as posix_spawn does not search PATH.
std::vector<std::string> commandWords(const RunOptions& options) {
  std::string binary = options.binary.empty() ? GERUEST_BINARY : options.binary;
  std::vector<std::string> args = options.wrapper;
  args.push_back(binary);
  args.insert(args.end(), options.args.begin(), options.args.end());
  return args;
}

// Built from nothing instead of inherited, so that settings of the machine do not reach the tool.
// The sanitizers' options are the exception.
std::vector<std::string> environmentFor(const Scratch& scratch, const RunOptions& options) {
  std::vector<std::string> env = {
      "PATH=" + (options.path.empty() ? scratch.bin.string() + ":/usr/bin:/bin" : options.path),
      "HOME=" + scratch.root.string(),
      "LANG=C.UTF-8",
      "STANDIN_LOG=" + scratch.log.string(),
      "STANDIN_WORK=" + scratch.work.string(),
  };
  if (const char* asan = std::getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan);
  if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) env.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
  // getenv takes the first entry of a name: a default that is replaced or
  // left out must go.
  auto named = [](const std::string& entry, std::string_view name) {
    // The '=' must follow directly: "PATHS=1" is not an entry named PATH.
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
  };
  auto dropped = [&](const std::string& entry) {
    for (const std::string& name : options.unset) {
      if (named(entry, name)) return true;
    }
    for (const std::string& extra : options.env) {
      // For "HOME=/x" the name is HOME, and the default HOME goes. Without a '=' the whole text is
      // taken as the name.
      if (named(entry, extra.substr(0, extra.find('=')))) return true;
    }
    return false;
  };
  env.erase(std::remove_if(env.begin(), env.end(), dropped), env.end());
  // Added after the removal, which would otherwise take these entries out as well.
  env.insert(env.end(), options.env.begin(), options.env.end());
  return env;
}

// The pointers lead into the strings' own buffers: words must outlive them and stay unchanged
// until the spawn is done. The null at the end is what exec needs to find the end of argv and
// envp.
std::vector<char*> pointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A child inherits blocked and ignored signals from the test runner, and exec keeps both. A runner
// started with SIGHUP ignored, for example, would pass that on and falsify a test of signals. The
// caller destroys the attributes.
void initFreshStart(posix_spawnattr_t& attributes, short flags) {
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t standard;
  sigemptyset(&standard);
  for (int signal = 1; signal < SIGRTMIN; ++signal) sigaddset(&standard, signal);
  // setflags replaces the whole set, so the caller's flags have to be joined in here.
  posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &standard);
}

// Returns as soon as the child is spawned. Each result must go to finishGeruest, which reaps the
// process and closes the descriptors held here.
Started startGeruest(const Scratch& scratch, const std::string& input, const RunOptions& options) {
  Started started;
  fs::path inputFile = scratch.root / "stdin";
  started.outFile = scratch.root / "stdout";
  started.errFile = scratch.root / "stderr";
  writeFile(inputFile, input);
  // With output to a pipe or /dev/full nothing else creates this file, yet finishGeruest reads it.
  // It also removes what an earlier run in the same scratch printed.
  writeFile(started.outFile, "");

  std::vector<std::string> args = commandWords(options);
  std::vector<std::string> env = environmentFor(scratch, options);
  std::vector<char*> argv = pointersTo(args);
  std::vector<char*> envp = pointersTo(env);

  // Both pipes' ends that the tool must not hold are closed on exec.
  int inputPipe[2] = {-1, -1};
  // -1 marks an end that was never opened; the closing below goes by it.
  int outputPipe[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.inputStaysOpen) {
    // The tests keep the writing end, so the tool sees no end of input until finishGeruest closes
    // it. The copy made by dup2 loses the close-on-exec flag and survives as descriptor 0.
    if (::pipe2(inputPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, inputFile.c_str(), O_RDONLY, 0);
  }
  switch (options.output) {
    case Output::File:
      posix_spawn_file_actions_addopen(&actions, 1, started.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case Output::ClosedPipe:
      // With the reading end closed before the start, the tool's first write to stdout meets a
      // broken pipe.
      if (::pipe2(outputPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
      ::close(outputPipe[0]);
      posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
      break;
    case Output::Full:
      // Every write to this device fails as on a full disk.
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
    case Output::Blocked: {
      if (::pipe2(outputPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
      // Filled while the end is still ours alone to make non-blocking.
      ::fcntl(outputPipe[1], F_SETFL, O_NONBLOCK);
      const std::string filler(4096, '.');
      // Ends when a write fails because the pipe is full. Pieces of 4096 bytes go in whole or not
      // at all; a pipe of 65536 bytes takes 16 of them, after which the tool's first byte has no
      // room.
      while (::write(outputPipe[1], filler.data(), filler.size()) > 0) {
      }
      ::fcntl(outputPipe[1], F_SETFL, 0);
      // The non-blocking flag had to go first: it belongs to the open pipe, not to one descriptor,
      // so the tool would have got errors where it is meant to block.
      posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
      // Kept open and never read. Closing it early would turn the blocked write into a broken
      // pipe.
      started.heldOutputFd = outputPipe[0];
      break;
    }
  }
  posix_spawn_file_actions_addopen(&actions, 2, started.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, scratch.work.c_str());
  posix_spawnattr_t attributes;
  initFreshStart(attributes, POSIX_SPAWN_SETPGROUP);
  // 0 makes the child the leader of a new process group whose number is its own pid. finishGeruest
  // relies on that to kill the tool together with the children still in its group.
  posix_spawnattr_setpgroup(&attributes, 0);
  int error = posix_spawn(&started.pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies by now. The parent's are closed before the error is looked at, so
  // a failed start does not keep them.
  if (outputPipe[1] >= 0) ::close(outputPipe[1]);
  if (inputPipe[0] >= 0) ::close(inputPipe[0]);
  if (error != 0) throw std::runtime_error("cannot start " + args[0]);
  started.inputFd = inputPipe[1];
  // Skipped when stdin is a file, as inputFd is then -1. A pipe takes the few lines of a dialogue
  // at once, before the tool reads; a short write counts as a failure.
  if (started.inputFd >= 0 && !input.empty() &&
      ::write(started.inputFd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("cannot write the input");
  }
  return started;
}

// An exit with status 1 gives exitStatus 1 and signal 0; an end by SIGKILL gives -1 and 9. So -1
// tells a killed run from every real exit status.
RunResult fromWaitStatus(int status) {
  RunResult result;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.coreDumped = WIFSIGNALED(status) && WCOREDUMP(status);
  return result;
}

RunResult finishGeruest(Started& started) {
  // The descriptor becomes readable when the process ends, without reaping it. The pid thus stays
  // taken until waitpid below, and the kill cannot hit a stranger.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, started.pid, 0));
  pollfd ended{pidfd, POLLIN, 0};
  if (pidfd < 0 || ::poll(&ended, 1, 60'000) != 1) {
    // Records the failure and goes on instead of throwing, so the process is still reaped, the
    // pipes are closed and the output so far is returned.
    ADD_FAILURE() << "geruest did not end within 60 s; killed";
    ::kill(-started.pid, SIGKILL);
  }
  if (pidfd >= 0) ::close(pidfd);
  int status = 0;
  while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Closed only after the end: closing earlier would show the tool an end of input.
  if (started.inputFd >= 0) ::close(started.inputFd);
  started.inputFd = -1;
  if (started.heldOutputFd >= 0) ::close(started.heldOutputFd);
  started.heldOutputFd = -1;
  RunResult result = fromWaitStatus(status);
  // Empty when stdout went to a pipe or to /dev/full.
  result.out = readFile(started.outFile);
  result.err = readFile(started.errFile);
  return result;
}

RunResult runGeruest(const Scratch& scratch, const std::string& input, const RunOptions& options) {
  Started started = startGeruest(scratch, input, options);
  return finishGeruest(started);
}

// Looks every 5 ms and returns all the file holds at that moment, which may end in the middle of a
// later line. After 30 s the test is marked as failed, but it goes on with the last content.
std::string waitForText(const fs::path& file, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string content;
  for (;;) {
    std::error_code ignored;
    // The file may not exist before the child writes it, and readFile would throw.
    if (fs::exists(file, ignored)) content = readFile(file);
    if (content.find(text) != std::string::npos) return content;
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "no \"" << text << "\" in " << file << " within 30 s; it holds:\n" << content;
  return content;
}

namespace {

// The process's state as /proc shows it ('S', 'T', 'Z', ...); '\0' when
// there is no such process.
char stateOf(pid_t pid) {
  // The state follows the parenthesised command name: "pid (name) S ...".
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string content((std::istreambuf_iterator<char>(stat)), {});
  // The last ')' is the right one, as a command name may hold one itself: in "42 (a) b) S 1" the
  // state is two places behind the second. A missing process leaves the content empty, which gives
  // '\0'.
  std::size_t close = content.rfind(')');
  if (close == std::string::npos || content.size() <= close + 2) return '\0';
  return content[close + 2];
}

}  // namespace

bool processEnds(pid_t pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const char state = stateOf(pid);
    // A zombie counts as ended: it runs no more, and when it is reaped is up to its parent.
    if (state == '\0' || state == 'Z') return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// False after the given seconds, also when the process has ended meanwhile, since the state asked
// for is then not reached.
bool processReaches(pid_t pid, char state, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (stateOf(pid) == state) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Not root: the own ids and no wrapper. Root: nobody's ids and a wrapper that drops to them. If
// that cannot work, whyNot says why, and callers must look at it before using the rest.
Unprivileged unprivilegedUser() {
  Unprivileged user;
  user.uid = ::geteuid();
  user.gid = ::getegid();
  if (user.uid != 0) return user;

  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) {
    user.whyNot = "running as root, and there is no user nobody to drop to";
    return user;
  }
  const group* nogroup = ::getgrnam("nogroup");
  user.uid = nobody->pw_uid;
  // Not every system has the group nogroup; nobody's own group takes its place.
  user.gid = nogroup ? nogroup->gr_gid : nobody->pw_gid;
  // Without --clear-groups the process would keep root's further groups and with them rights that
  // the tests want gone.
  user.wrapper = {"/usr/bin/setpriv", "--reuid=" + std::to_string(user.uid), "--regid=" + std::to_string(user.gid),
                  "--clear-groups"};

  // setpriv needs the right to change users, which a container may not grant.
  std::vector<std::string> probe = user.wrapper;
  probe.push_back("/bin/true");
  std::vector<char*> argv = pointersTo(probe);
  pid_t pid = -1;
  int status = -1;
  // The order counts: waitpid is reached only after a successful spawn, when pid is set. Any
  // failure, from a missing setpriv to a refused change of user, ends in the same reason to skip.
  if (::access(probe[0].c_str(), X_OK) != 0 || posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
      ::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    user.whyNot = "running as root, and setpriv cannot drop to nobody here";
  }
  return user;
}

void handOver(const fs::path& path, const Unprivileged& user) {
  // Without a drop of rights the files already belong to the right user, and no chown is needed.
  if (user.uid == ::geteuid()) return;
  if (::chown(path.c_str(), user.uid, user.gid) != 0) throw std::runtime_error("cannot chown " + path.string());
}

void shareScratch(const Scratch& scratch, const Unprivileged& user) {
  fs::permissions(scratch.root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  handOver(scratch.log, user);
  handOver(scratch.work, user);
}

// PATH can only leave out whole directories, so a directory of links to the system's programs is
// built, minus the unwanted ones.
std::string pathWithout(const Scratch& scratch, const std::vector<std::string>& programs) {
  auto unwanted = [&](const std::string& name) {
    return std::find(programs.begin(), programs.end(), name) != programs.end();
  };
  const fs::path tools = scratch.root / "tools";
  fs::create_directories(tools);
  for (const char* directory : {"/usr/bin", "/bin"}) {
    for (const auto& entry : fs::directory_iterator(directory)) {
      const std::string name = entry.path().filename().string();
      // Where /bin is the same directory as /usr/bin, each name comes up twice, and a second
      // create_symlink would throw. symlink_status also sees links that dangle.
      if (unwanted(name) || fs::exists(fs::symlink_status(tools / name))) continue;
      fs::create_symlink(entry.path(), tools / name);
    }
  }
  for (const std::string& name : programs) fs::remove(scratch.bin / name);
  return scratch.bin.string() + ":" + tools.string();
}

std::vector<std::string> recordedCommands(const Scratch& scratch) { return linesOf(readFile(scratch.log)); }

// Two lanes run at once, so their commands mix differently from run to run. Lines without
// "backend" come first, then those with it, each group in its recorded order: "backend 1",
// "frontend 1", "backend 2" becomes "frontend 1", "backend 1", "backend 2".
std::vector<std::string> byLane(const std::vector<std::string>& commands) {
  std::vector<std::string> ordered = commands;
  std::stable_partition(ordered.begin(), ordered.end(),
                        [](const std::string& command) { return command.find("backend") == std::string::npos; });
  return ordered;
}

::testing::AssertionResult blockAndRest(const std::string& out, const std::string& block, const std::string& rest) {
  // The block may stand anywhere but must be in one piece, and what is left must match exactly.
  // With block "X\n" and rest "a\nb\n", both "a\nX\nb\n" and "X\na\nb\n" pass.
  const std::size_t at = out.find(block);
  if (at == std::string::npos) return ::testing::AssertionFailure() << "no whole block\n" << block << "in\n" << out;
  std::string without = out;
  without.erase(at, block.size());
  if (without != rest) return ::testing::AssertionFailure() << "without the block:\n" << without << "expected:\n" << rest;
  return ::testing::AssertionSuccess();
}

// "a\nb\n" and "a\nb" both give two lines, so a missing last newline does not show. An empty text
// gives none, an empty line in the middle is kept.
Lines linesOf(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The whole line must be equal, indentation included: "  Dockerfile" is not found in "
// Dockerfile.old".
bool holdsLine(const std::string& text, const std::string& line) {
  const Lines lines = linesOf(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

Lines temporaryFiles(const fs::path& directory) {
  Lines names;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    // Goes by the ending alone, at any depth, so a user's file ending in .tmp is listed too.
    if (entry.path().filename().string().ends_with(".tmp")) names.push_back(fs::relative(entry.path(), directory));
  }
  return names;
}

Sleeper sleeperIn(const std::string& marker) {
  Sleeper sleeper;
  // Reads "started" and the three process numbers behind it. A marker without that word makes
  // substr throw.
  std::istringstream in(marker.substr(marker.find("started ")));
  std::string word;
  in >> word >> sleeper.standin >> sleeper.parent >> sleeper.grandchild;
  return sleeper;
}

pid_t orphanIn(const std::string& marker) {
  const std::size_t at = marker.find("orphan ");
  // 7 is the length of "orphan "; stol stops at the first character behind the number. -1 means
  // that no orphan was recorded.
  return at == std::string::npos ? -1 : static_cast<pid_t>(std::stol(marker.substr(at + 7)));
}

std::size_t timesGot(const std::string& marker, const std::string& name) {
  std::size_t count = 0;
  // Each equal line adds 1. The whole line counts, so "got INT" is not found in "got INTERRUPT".
  for (const std::string& line : linesOf(marker)) count += line == "got " + name;
  return count;
}

std::string gitOutput(const fs::path& directory, const std::string& arguments) {
  // The arguments reach the shell as they stand, so they may hold several words and quotes of
  // their own. Complaints and the exit status are dropped: a failing git shows only by what it did
  // not print.
  const std::string command = "git -C '" + directory.string() + "' " + arguments + " 2>/dev/null";
  std::string text;
  if (std::FILE* out = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, got);
    ::pclose(out);
  }
  return text;
}

HeldPort::HeldPort() {
  // With the IPv6-only option turned off, one socket holds the port for IPv4 as well.
  fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  int off = 0;
  ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  // The zeroed port asks the system for a free one, so tests do not collide over a fixed number.
  // Which one it chose is read back below.
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_any;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
    throw std::runtime_error("cannot hold a port");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  // The address holds the port in network byte order.
  port = ntohs(address.sin6_port);
}

HeldPort::~HeldPort() { ::close(fd); }

}  // namespace e2e
