#pragma once

// Helpers for the unit tests that touch the file system.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <cerrno>
#include <csignal>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "error.h"
#include "template.h"

namespace test_support {

// Each test runs in a fresh directory of its own, with no umask, so that
// relative paths show in error texts as given and modes are exact.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "geruest-unit-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    oldMask = ::umask(0);
  }
  void TearDown() override {
    ::umask(oldMask);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir, previous;
  mode_t oldMask = 0;
};

// A process that has ended: its pid runs no more (unless taken again at once).
inline pid_t endedProcess() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

inline void put(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string get(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Permission bits of the entry itself (a link is not followed).
inline mode_t modeOf(const std::filesystem::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// Runs the function in a child process, for what changes the signal handling
// of the whole process; its result becomes the child's exit status.
template <typename Function>
pid_t runInChild(Function&& function) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(function());
  return pid;
}

// The child's exit status; -1 when it ended otherwise. A child still running
// after 30 s fails the test and is killed, so that no test hangs.
inline int exitStatusOf(pid_t pid) {
  int status = 0;
  for (int waited = 0;; ++waited) {
    pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) return -1;
    if (waited == 30'000) {
      ADD_FAILURE() << "the child did not end within 30 s; killed";
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    ::usleep(1000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the process comes to wait in the system call (SYS_ppoll, ...),
// waiting for that at most `seconds`.
inline bool waitsInSystemCall(pid_t pid, long call, double seconds) {
  const std::string waiting = std::to_string(call) + " ";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    std::string current;
    std::getline(syscall, current);
    if (current.starts_with(waiting)) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A descriptor to read the content from, from its start (closed by the caller).
inline int readableFrom(const std::string& content) {
  int fd = ::memfd_create("input", MFD_CLOEXEC);
  if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()) ||
      ::lseek(fd, 0, SEEK_SET) != 0) {
    ADD_FAILURE() << "cannot make an input descriptor";
  }
  return fd;
}

inline std::string errorText(const MaybeError& error) { return error ? error->text : "(no error)"; }

// A template text rendered with a record's fields, or the error's text: a
// "parse error" in the text itself, a "render error" in what it asks of
// the record.
inline std::string renderText(std::string_view text, const TemplateFields& fields, std::string_view name = "") {
  if (auto error = templateSyntaxError(name, text)) return "parse error: " + error->text;
  auto rendered = renderTemplateText(name, text, fields);
  if (auto* error = std::get_if<Error>(&rendered)) return "render error: " + error->text;
  return std::get<std::string>(rendered);
}

inline std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

// Empty when the pieces stand in the text in this order; otherwise the first
// one missing after its predecessor.
inline std::string firstOutOfOrder(const std::string& text, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    at = text.find(piece, at);
    if (at == std::string::npos) return piece;
    at += piece.size();
  }
  return {};
}

// What in the text is German, one entry each: umlauts and ß, the German
// opening quote, and the common German words of the tool's texts (whole
// words, in any case). Empty when there is none.
inline std::vector<std::string> germanIn(std::string_view text) {
  static const std::vector<std::string_view> words = {
      "abgebrochen", "angelegt", "arten", "auf", "aufruf", "bearbeitet", "befehl", "befehle", "bei", "bitte",
      "bleibt", "dass", "datei", "dateien", "dazu", "dem", "den", "der", "des", "die", "das", "ein", "eine",
      "einem", "einen", "eingabe", "endet", "entfernt", "erlaubt", "ersetzt", "erstellt", "es", "fehler",
      "fehlgeschlagen", "gib", "hier", "hinweis", "ist", "kein", "keine", "keinen", "lauf", "mehr", "mit",
      "nach", "neu", "nicht", "noch", "nur", "ob", "oder", "probelauf", "projekt", "projektes", "schon",
      "schritte", "sich", "sie", "sind", "starten", "und", "verzeichnis", "von", "vor", "warnung", "werden",
      "wird", "wurde", "wurden", "zum", "zur",
  };
  std::vector<std::string> found;
  for (std::string_view mark : {"ä", "ö", "ü", "Ä", "Ö", "Ü", "ß", "„"}) {
    if (text.find(mark) != std::string_view::npos) found.emplace_back(mark);
  }
  std::string word;
  auto endWord = [&] {
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (std::find(words.begin(), words.end(), word) != words.end()) found.push_back(word);
    word.clear();
  };
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      word += c;
    } else {
      endWord();
    }
  }
  endWord();
  return found;
}

// The first line of each Dockerfile instruction: no comments, blank or
// continuation lines.
inline std::vector<std::string> instructions(const std::string& dockerfile) {
  std::vector<std::string> lines;
  std::istringstream in(dockerfile);
  bool continued = false;
  for (std::string line; std::getline(in, line);) {
    bool first = !continued;
    continued = !line.empty() && line.back() == '\\';
    if (!first || line.empty() || line.front() == '#') continue;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace test_support
