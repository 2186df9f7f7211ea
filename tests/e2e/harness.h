#pragma once

// Runs the built geruest in a scratch directory, with stand-in npm, npx,
// pnpm, yarn, bun, bunx and rm first on PATH, and collects what it did.

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <spawn.h>
#include <sys/types.h>
#include <vector>

#include <gtest/gtest.h>

namespace e2e {

using Lines = std::vector<std::string>;

struct Scratch {
  std::filesystem::path root;  // removed at the end
  std::filesystem::path work;  // the tool's working directory
  std::filesystem::path bin;   // the stand-ins
  std::filesystem::path log;   // one line per stand-in run
};

Scratch makeScratch();
void removeScratch(const Scratch& scratch);
// Empties the working directory and the stand-ins' log, for the next case of a table.
void emptyWork(const Scratch& scratch);

struct RunResult {
  int exitStatus = -1;  // -1 when ended by a signal
  int signal = 0;       // the signal that ended it; 0 when it exited
  bool coreDumped = false;
  std::string out;
  std::string err;
};

enum class Output {
  File,        // read back into RunResult::out
  ClosedPipe,  // a pipe whose reader has gone before the start
  Full,        // /dev/full: every write fails with "no space left on device"
  Blocked,     // a pipe filled up before the start, whose reader never reads: every write waits
};

struct RunOptions {
  std::vector<std::string> env;    // extra NAME=value entries; one for a variable of the defaults replaces it
  std::vector<std::string> unset;  // names of default variables to leave out (LANG)
  std::string path;              // PATH; empty: the stand-ins, then /usr/bin:/bin
  std::string binary;            // empty: the built geruest
  std::vector<std::string> wrapper;  // words before the binary, such as a privilege drop
  std::vector<std::string> args;     // the tool's own arguments
  bool inputStaysOpen = false;   // standard input a pipe that is held open after the input
  Output output = Output::File;
};

// The tool while it runs. It leads a process group of its own, as a shell's
// job does, so that a signal to its group reaches it and what it started in
// that group. It starts with no signal blocked and every standard one at
// its default (a wrapper may change that).
struct Started {
  pid_t pid = -1;
  int inputFd = -1;  // the held input pipe; closed by finishGeruest
  int heldOutputFd = -1;  // Output::Blocked: the reader that never reads; closed by finishGeruest
  std::filesystem::path outFile, errFile;
};

Started startGeruest(const Scratch& scratch, const std::string& input, const RunOptions& options = {});

// The pieces of a start, for other ways of starting the tool: the words of
// its command line (wrapper, binary, arguments), its environment, the
// pointer array execve wants (valid while the words live), and spawn
// attributes that start it alike however the tests were started (no signal
// blocked, every standard signal at its default), with further flags.
std::vector<std::string> commandWords(const RunOptions& options);
std::vector<std::string> environmentFor(const Scratch& scratch, const RunOptions& options);
std::vector<char*> pointersTo(std::vector<std::string>& words);
void initFreshStart(posix_spawnattr_t& attributes, short flags);

// Waits for the end, at most 60 s: then the test fails and the group is killed.
RunResult finishGeruest(Started& started);

// How a process ended, from its wait status (`out` and `err` left empty).
RunResult fromWaitStatus(int status);

RunResult runGeruest(const Scratch& scratch, const std::string& input, const RunOptions& options = {});

// Waits until the file holds the text, at most 30 s; returns the content (the
// test fails when the text never comes).
std::string waitForText(const std::filesystem::path& file, const std::string& text);

// Whether the process has ended (a zombie counts: it runs no more), waiting
// for that at most `seconds`.
bool processEnds(pid_t pid, double seconds);

// Whether the process comes to be in the state (as /proc shows it: 'T' for
// stopped), waiting for that at most `seconds`.
bool processReaches(pid_t pid, char state, double seconds);

// (Whether it comes to wait in a system call: test_support::waitsInSystemCall.)

// A PATH on which the named programs cannot be found, and everything else
// the default one holds can: the stand-ins, then links to what /usr/bin and
// /bin hold (in scratch.root/tools).
std::string pathWithout(const Scratch& scratch, const std::vector<std::string>& programs);

// The stand-ins' command lines, in the order they ran.
std::vector<std::string> recordedCommands(const Scratch& scratch);

// Kind b's commands as its plan lists them: the frontend's lane, then the
// backend's (those that name or work in backend), each lane in the order it
// ran; the lanes run side by side.
std::vector<std::string> byLane(const std::vector<std::string>& commands);

// A run's output whose backend lane's `block` may stand anywhere: it stands
// there whole, and what is left without it is `rest`.
::testing::AssertionResult blockAndRest(const std::string& out, const std::string& block, const std::string& rest);

// The text's lines, without their line ends.
Lines linesOf(const std::string& text);
// Whether one of the text's lines is exactly `line`.
bool holdsLine(const std::string& text, const std::string& line);

// The safe writer's temporary files below the directory, relative to it.
Lines temporaryFiles(const std::filesystem::path& directory);

// The real program on the tests' own PATH; empty when there is none.
std::string realProgram(const std::string& name);

// The sleeping stand-in's "started <own pid> <parent pid> <grandchild pid>"
// in its marker.
struct Sleeper {
  pid_t standin = -1;
  pid_t parent = -1;
  pid_t grandchild = -1;
};
Sleeper sleeperIn(const std::string& marker);

// The pid in the daemonised stand-in's "orphan <pid>" line; -1 when there is none.
pid_t orphanIn(const std::string& marker);

// How often the stand-in's marker says it got the signal ("SIGINT", ...).
std::size_t timesGot(const std::string& marker, const std::string& name);

// A git identity for HOME's .gitconfig (HOME is the scratch root), and what
// the real git prints on standard output for `git -C directory arguments`.
inline const std::string gitIdentity = "[user]\n\tname = Test User\n\temail = test@example.com\n";
std::string gitOutput(const std::filesystem::path& directory, const std::string& arguments);

// A user to whom file permissions apply: root may write anywhere, so the
// permission faults run as "nobody" (through setpriv) when the tests run as
// root, and as the tests' own user otherwise.
struct Unprivileged {
  std::vector<std::string> wrapper;  // for RunOptions; empty when already unprivileged
  uid_t uid = 0;
  gid_t gid = 0;
  std::string whyNot;  // set when no such user can be had: skip
};
Unprivileged unprivilegedUser();

// Makes the path that user's own (a no-op when it is the tests' own user).
void handOver(const std::filesystem::path& path, const Unprivileged& user);

// Lets the user into the scratch: through its root, to the stand-ins and
// their log; the working directory becomes the user's.
void shareScratch(const Scratch& scratch, const Unprivileged& user);

std::string readFile(const std::filesystem::path& path);

// A test with a scratch of its own, made fresh before it and removed after it.
class InScratch : public ::testing::Test {
 protected:
  void SetUp() override { scratch = makeScratch(); }
  void TearDown() override { removeScratch(scratch); }
  std::filesystem::path at(const std::string& relative) const { return scratch.work / relative; }
  std::string file(const std::string& relative) const { return readFile(at(relative)); }
  // Whether the path leads to something (a link is followed).
  bool exists(const std::string& relative) const { return std::filesystem::exists(at(relative)); }
  // Whether there is an entry of that name (a link counts as itself, even one that leads nowhere).
  bool entryExists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(at(relative)));
  }
  Scratch scratch;
};

// --yes probes the default ports too, and the machine (or a test running at
// the same time, whose probe holds a port for an instant) may be using one of
// them: the output without those warning lines, for tests that do not look
// at them.
std::string withoutDefaultPortWarnings(std::string out);

// Every entry below the directory by its relative path: "d" for a
// directory, "f:" and the content for a file.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root);
void writeFile(const std::filesystem::path& path, const std::string& content);
// A script or program, executable by everyone.
void writeExecutable(const std::filesystem::path& path, const std::string& content);

// The tool's texts, to compose an expected standard output. Defined here
// (inline), so that they are made before a test file's own globals that are
// composed of them.
inline const std::string menu =  // heading, three lines and the option prompt
    "Hauptmenü:\n"
    "a) Initialisiere ein kleines Webprojekt ohne nginx (Backend mit Webserver für statische Inhalte)\n"
    "b) Initialisiere ein mittleres Projekt mit React Frontend als PWA und nginx als Proxy\n"
    "c) Initialisiere ein neues React Native Projekt\n"
    "Wähle eine Option (a/b/c): ";
inline const std::string namePrompt =
    "Gib den Namen des Projektes ein (nur Kleinbuchstaben, Zahlen und Bindestriche erlaubt): ";
inline const std::string serverPrompt = "Wähle den Server für das Backend (express/fastify): ";
inline const std::string continuePrompt = "Möchtest du fortfahren? (j/n): ";
std::string portPrompt(const std::string& service, long defaultPort);
// The name question with the name the directory suggests as its default.
std::string namePromptWith(const std::string& name);
inline const std::string smallStart = "Initialisiere ein kleines Webprojekt...\n";
inline const std::string smallSuccess = "Kleines Webprojekt erfolgreich initialisiert.\n";
// The last line of a run that a stop signal ended once its steps had begun.
std::string interruptedLine(const std::string& signal);
// The line when what npm left running outlived the grace after the signal and got SIGKILL.
std::string killedAfterGraceLine(const std::string& signal);
// The line (without its end) for a directory where the run would write a project file.
std::string directoryAtFileLine(const std::string& path);

// The backend's linter, last of its development tools.
inline const std::string lintTools = "eslint@10 @eslint/js@10 typescript-eslint";
// The express backend's packages and its development tools, as every
// manager is given them: the small kind's, which also compresses, and the
// medium kind's.
inline const std::string expressPackages = "express dotenv compression";
inline const std::string expressDevPackages =
    "nodemon typescript@5 ts-node @types/express @types/compression @types/node " + lintTools;
inline const std::string mediumExpressPackages = "express dotenv";
inline const std::string mediumExpressDevPackages = "nodemon typescript@5 ts-node @types/express @types/node " + lintTools;
// The fastify backend's, the same in both kinds.
inline const std::string fastifyPackages = "fastify dotenv";
inline const std::string fastifyDevPackages = "nodemon typescript@5 ts-node @types/node " + lintTools;
// The command lines the stand-ins see for them with npm, and the React
// Native kind's one command.
inline const std::string expressInstall = "npm install --prefix backend " + expressPackages;
inline const std::string expressDevTools = "npm install --prefix backend --save-dev " + expressDevPackages;
inline const std::string mediumExpressInstall = "npm install --prefix backend " + mediumExpressPackages;
inline const std::string mediumExpressDevTools = "npm install --prefix backend --save-dev " + mediumExpressDevPackages;
inline const std::string fastifyInstall = "npm install --prefix backend " + fastifyPackages;
inline const std::string fastifyDevTools = "npm install --prefix backend --save-dev " + fastifyDevPackages;
inline const std::string reactNativeLine =
    "npx @react-native-community/cli@latest init MyReactNativeApp --template @react-native-community/template@latest";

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
