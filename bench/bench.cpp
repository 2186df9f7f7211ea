// The tool's own cost, measured against the stand-ins of the end-to-end tests:
//   geruest_bench --standin PATH [--runs N] --binary PATH LABEL [--binary PATH LABEL]...
// For each binary: the wall time from start to the first prompt, and for full
// runs of choices a and b the wall time of the tool with the stand-ins against
// the stand-ins alone running the same command lines one after another (read
// from the stand-ins' log of a tool run), and the tool's peak resident memory.
// Times are medians over the runs; tool and stand-ins-alone runs alternate so
// that drift of the machine hits both alike.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string optionPrompt = "Wähle eine Option (a/b/c): ";

[[noreturn]] void die(const std::string& text) {
  std::fprintf(stderr, "geruest_bench: %s\n", text.c_str());
  std::exit(1);
}

double nowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) die("cannot write " + path.string());
}

// argv/envp as exec wants them; the strings must outlive the call.
struct CStrings {
  explicit CStrings(const std::vector<std::string>& strings) {
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
  }
  std::vector<char*> pointers;
};

struct Sandbox {
  fs::path root, bin, log;
  std::vector<std::string> env;
};

Sandbox makeSandbox(const fs::path& standin) {
  std::string pattern = (fs::temp_directory_path() / "geruest-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) die("mkdtemp failed");
  Sandbox box;
  box.root = pattern;
  box.bin = box.root / "bin";
  box.log = box.root / "commands.log";
  fs::create_directories(box.bin);
  for (const char* name : {"npm", "npx", "rm"}) {
    fs::copy_file(standin, box.bin / name);
    fs::permissions(box.bin / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
  }
  box.env = {"PATH=" + box.bin.string() + ":/usr/bin:/bin", "HOME=" + box.root.string(), "LANG=C.UTF-8",
             "STANDIN_LOG="};  // empty: the stand-ins record nothing
  return box;
}

// A fresh working directory for one run; the stand-ins learn it from STANDIN_WORK.
fs::path freshWorkDir(const Sandbox& box, int& counter) {
  fs::path work = box.root / ("work" + std::to_string(counter++));
  fs::create_directories(work);
  return work;
}

std::vector<std::string> withWork(std::vector<std::string> env, const fs::path& work) {
  env.push_back("STANDIN_WORK=" + work.string());
  return env;
}

pid_t spawn(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const fs::path& cwd, int stdinFd, int stdoutFd) {
  CStrings argv(args), envp(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.pointers.data(), envp.pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) die("cannot start " + path + ": " + std::strerror(error));
  return pid;
}

int waitStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) die("wait failed");
  }
  return status;
}

// Milliseconds the process ran on a CPU: its own time, not its children's.
// Readable while it is a zombie.
double readCpuMs(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  if (!(schedstat >> nanoseconds)) die("cannot read /proc/" + std::to_string(pid) + "/schedstat");
  return nanoseconds / 1e6;
}

struct RunCost {
  double wallMs = 0;
  double cpuMs = 0;
  int status = 0;
};

// Start to end of one process; the end is when it has exited, before it is
// reaped, so that its own CPU time can still be read.
RunCost runToEnd(const std::string& binary, const std::vector<std::string>& env, const fs::path& work,
                 const fs::path& input, const std::vector<std::string>& options = {}) {
  int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (in < 0 || devNull < 0) die("cannot open " + input.string());
  RunCost cost;
  double start = nowMs();
  std::vector<std::string> args = {binary};
  args.insert(args.end(), options.begin(), options.end());
  pid_t pid = spawn(binary, args, env, work, in, devNull);
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) die("wait failed");
  }
  cost.wallMs = nowMs() - start;
  cost.cpuMs = readCpuMs(pid);
  cost.status = waitStatus(pid);
  ::close(in);
  ::close(devNull);
  return cost;
}

// Start to the first prompt, the answer stream held open.
double firstPromptMs(const std::string& binary, const Sandbox& box, const fs::path& work) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) die("pipe failed");
  double start = nowMs();
  pid_t pid = spawn(binary, {binary}, withWork(box.env, work), work, in[0], out[1]);
  ::close(in[0]);
  ::close(out[1]);
  std::string seen;
  char buffer[4096];
  auto promptShown = [&] {
    return seen.size() >= optionPrompt.size() &&
           seen.compare(seen.size() - optionPrompt.size(), optionPrompt.size(), optionPrompt) == 0;
  };
  while (!promptShown()) {
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) die("no prompt from " + binary);
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  double ms = nowMs() - start;
  ::close(in[1]);  // the end of input ends the dialogue
  while (::read(out[0], buffer, sizeof buffer) > 0) {
  }
  ::close(out[0]);
  waitStatus(pid);
  return ms;
}

RunCost toolRun(const std::string& binary, const Sandbox& box, const fs::path& work, const fs::path& answers) {
  RunCost cost = runToEnd(binary, withWork(box.env, work), work, answers);
  if (!WIFEXITED(cost.status) || WEXITSTATUS(cost.status) != 0) {
    die(binary + " did not finish its run with status 0");
  }
  return cost;
}

struct Recorded {
  std::string name;
  std::vector<std::string> args;
  std::string dir;  // relative to the working directory; empty: itself
};

// Lines of the stand-ins' log: "name arg..." and " (in DIR)" when not run in
// the working directory. No argument of ours holds a blank.
std::vector<Recorded> parseLog(const std::string& log) {
  std::vector<Recorded> commands;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    Recorded command;
    std::size_t in = line.find(" (in ");
    if (in != std::string::npos) {
      command.dir = line.substr(in + 5, line.find(')', in) - in - 5);
      line.resize(in);
    }
    std::istringstream words(line);
    words >> command.name;
    for (std::string word; words >> word;) command.args.push_back(word);
    commands.push_back(command);
  }
  return commands;
}

double standinsAlone(const std::vector<Recorded>& commands, const Sandbox& box, const fs::path& work) {
  // The directories the tool makes before it runs anything there.
  fs::create_directories(work / "backend" / "src" / "static");
  std::vector<std::string> env = withWork(box.env, work);
  int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  double start = nowMs();
  for (const Recorded& command : commands) {
    std::vector<std::string> args = {command.name};
    args.insert(args.end(), command.args.begin(), command.args.end());
    pid_t pid = spawn((box.bin / command.name).string(), args, env, work / command.dir, in, devNull);
    waitStatus(pid);
  }
  double ms = nowMs() - start;
  ::close(in);
  ::close(devNull);
  return ms;
}

long readHighWaterMarkKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// The tool's own peak RSS over a whole run, in KiB; -1 when the system does
// not allow tracing. The kernel's figure for a waited-for child mixes in its
// children (and, after posix_spawn or fork, the parent's memory), so the run
// is traced and the high-water mark read as the tool exits.
long peakKiB(const std::string& binary, const Sandbox& box, const fs::path& work, const fs::path& answers) {
  std::vector<std::string> args = {binary};
  std::vector<std::string> env = withWork(box.env, work);
  CStrings argv(args), envp(env);
  int in = ::open(answers.c_str(), O_RDONLY | O_CLOEXEC);
  int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(127);
    ::dup2(in, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    if (::chdir(work.c_str()) != 0) ::_exit(127);
    ::raise(SIGSTOP);
    ::execve(binary.c_str(), argv.pointers.data(), envp.pointers.data());
    ::_exit(127);
  }
  ::close(in);
  ::close(devNull);
  long peak = -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) < 0 || !WIFSTOPPED(status)) {
    waitStatus(pid);
    return peak;
  }
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  for (;;) {
    if (::waitpid(pid, &status, 0) < 0) die("wait failed");
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    int event = status >> 16;
    long signal = 0;
    if (event == PTRACE_EVENT_EXIT) {
      peak = readHighWaterMarkKiB(pid);
    } else if (event == 0) {
      signal = WSTOPSIG(status);  // pass the tool's own signals (SIGCHLD) on
    }
    ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(signal));
  }
  return peak;
}

// The highest peak of a few traced runs.
long highestPeakKiB(const std::string& binary, const Sandbox& box, int& counter, const fs::path& answers) {
  long highest = -1;
  for (int i = 0; i < 5; ++i) highest = std::max(highest, peakKiB(binary, box, freshWorkDir(box, counter), answers));
  return highest;
}

struct Case {
  std::string label;
  std::string answers;
};

std::string formatMs(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f ms", ms);
  return text;
}

std::string formatMiB(long kiB) {
  if (kiB < 0) return "n/a";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MiB", static_cast<double>(kiB) / 1024);
  return text;
}

void printRow(const std::string& label, const std::string& tool, const std::string& alone, const std::string& overhead,
              const std::string& ratio, const std::string& cpu, const std::string& peak) {
  std::printf("%-24s %10s %10s %10s %6s %10s %10s\n", label.c_str(), tool.c_str(), alone.c_str(), overhead.c_str(),
              ratio.c_str(), cpu.c_str(), peak.c_str());
}

std::string formatRatio(double ratio) {
  char text[16];
  std::snprintf(text, sizeof text, "%.3f", ratio);
  return text;
}

// What starting any program costs here: a do-nothing process, for comparison.
void referenceRow(const Sandbox& box, int& counter, int runs) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < runs + 3; ++i) {
    fs::path work = freshWorkDir(box, counter);
    RunCost cost = runToEnd("/bin/true", withWork(box.env, work), work, "/dev/null");
    if (i < 3) continue;  // warming up
    wall.push_back(cost.wallMs);
    cpu.push_back(cost.cpuMs);
  }
  printRow("/bin/true, start to end", formatMs(median(wall)), "-", "-", "-", formatMs(median(cpu)), "-");
}

void benchmark(const std::string& binary, const std::string& label, const fs::path& standin, int runs) {
  Sandbox box = makeSandbox(standin);
  int counter = 0;
  std::printf("\n%s: %s\n", label.c_str(), binary.c_str());
  printRow("case", "geruest", "stand-ins", "overhead", "ratio", "own CPU", "peak RSS");

  // Warm the page cache before anything counts.
  for (int i = 0; i < 3; ++i) firstPromptMs(binary, box, freshWorkDir(box, counter));
  std::vector<double> promptMs, startCpu;
  for (int i = 0; i < runs; ++i) {
    promptMs.push_back(firstPromptMs(binary, box, freshWorkDir(box, counter)));
    // The same start, ended by the end of input right at the first prompt.
    fs::path work = freshWorkDir(box, counter);
    startCpu.push_back(runToEnd(binary, withWork(box.env, work), work, "/dev/null").cpuMs);
  }
  printRow("first prompt", formatMs(median(promptMs)), "-", "-", "-", formatMs(median(startCpu)),
           formatMiB(highestPeakKiB(binary, box, counter, "/dev/null")));

  // Runs that start no program: the help text, and the plan of kind b.
  struct OptionsCase {
    std::string label;
    std::vector<std::string> options;
  };
  const OptionsCase optionCases[] = {
      {"--help", {"--help"}},
      {"--dry-run, b", {"--dry-run", "--kind", "b", "--name", "shop", "--server", "express", "--yes"}},
  };
  for (const OptionsCase& c : optionCases) {
    std::vector<double> wall, cpu;
    bool failed = false;
    for (int i = 0; i < runs + 3 && !failed; ++i) {
      fs::path work = freshWorkDir(box, counter);
      RunCost cost = runToEnd(binary, withWork(box.env, work), work, "/dev/null", c.options);
      failed = cost.status != 0;  // a binary without these options
      if (i < 3) continue;        // warming up
      wall.push_back(cost.wallMs);
      cpu.push_back(cost.cpuMs);
    }
    if (failed) {
      printRow(c.label, "n/a", "-", "-", "-", "n/a", "-");
    } else {
      printRow(c.label, formatMs(median(wall)), "-", "-", "-", formatMs(median(cpu)), "-");
    }
  }

  const Case cases[] = {
      {"a express", "a\nshop\nexpress\n\n"},
      {"a fastify", "a\nshop\nfastify\n\n"},
      {"b express", "b\nshop\nexpress\n\n\n\n"},
      {"b fastify", "b\nshop\nfastify\n\n\n\n"},
  };
  for (const Case& c : cases) {
    fs::path answers = box.root / "answers";
    writeFile(answers, c.answers);
    // One run with the log on gives the command lines the stand-ins replay.
    Sandbox logged = box;
    logged.env.back() = "STANDIN_LOG=" + box.log.string();
    writeFile(box.log, "");
    toolRun(binary, logged, freshWorkDir(box, counter), answers);
    std::vector<Recorded> commands = parseLog(readFile(box.log));
    if (commands.empty()) die(c.label + ": the run started no stand-in");

    for (int i = 0; i < 3; ++i) {
      toolRun(binary, box, freshWorkDir(box, counter), answers);
      standinsAlone(commands, box, freshWorkDir(box, counter));
    }
    std::vector<double> tool, alone, difference, cpu;
    for (int i = 0; i < runs; ++i) {
      RunCost t = toolRun(binary, box, freshWorkDir(box, counter), answers);
      double s = standinsAlone(commands, box, freshWorkDir(box, counter));
      tool.push_back(t.wallMs);
      cpu.push_back(t.cpuMs);
      alone.push_back(s);
      difference.push_back(t.wallMs - s);
    }
    printRow(c.label + " (" + std::to_string(commands.size()) + " commands)", formatMs(median(tool)),
             formatMs(median(alone)), formatMs(median(difference)), formatRatio(median(tool) / median(alone)),
             formatMs(median(cpu)), formatMiB(highestPeakKiB(binary, box, counter, answers)));
  }
  referenceRow(box, counter, runs);
  std::error_code ignored;
  fs::remove_all(box.root, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // rows show as they are measured
  std::vector<std::string> args(argv + 1, argv + argc);
  int runs = 31;
  std::string standin;
  std::vector<std::pair<std::string, std::string>> binaries;  // path, label
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--runs" && i + 1 < args.size()) {
      runs = std::atoi(args[++i].c_str());
    } else if (args[i] == "--standin" && i + 1 < args.size()) {
      standin = args[++i];
    } else if (args[i] == "--binary" && i + 2 < args.size()) {
      binaries.emplace_back(args[i + 1], args[i + 2]);
      i += 2;
    } else {
      binaries.clear();  // an unknown argument: show the usage
      break;
    }
  }
  if (standin.empty() || binaries.empty() || runs < 1) {
    die("usage: geruest_bench --standin PATH [--runs N] --binary PATH LABEL [--binary PATH LABEL]...");
  }
  std::printf(
      "medians over %d runs, times from start to end (first prompt: to the prompt shown)\n"
      "  stand-ins: the same command lines run alone, one after another\n"
      "  overhead:  median of (geruest - stand-ins alone) over paired runs; ratio: geruest / stand-ins\n"
      "  own CPU:   CPU time of the geruest process itself (start included, children not)\n"
      "  peak RSS:  the highest resident memory of the geruest process in 5 runs\n",
      runs);
  for (const auto& [path, label] : binaries) benchmark(fs::absolute(path).string(), label, fs::absolute(standin), runs);
  return 0;
}
