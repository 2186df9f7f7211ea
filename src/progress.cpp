#include "progress.h"

#include <cstdlib>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "messages.h"
#include "text.h"

namespace {

constexpr std::string_view boldCyan = "\x1b[1;36m";
constexpr std::string_view bold = "\x1b[1m";
constexpr std::string_view boldGreen = "\x1b[1;32m";
constexpr std::string_view reset = "\x1b[0m";

std::string painted(const ProgressDisplay& display, std::string_view colour, std::string_view text) {
  if (!display.colour) return std::string(text);
  return std::string(colour) + std::string(text) + std::string(reset);
}

}  // namespace

ProgressDisplay progressDisplay() {
  return progressDisplayFor(::isatty(STDOUT_FILENO) == 1, std::getenv("TERM"), std::getenv("NO_COLOR"));
}

ProgressDisplay progressDisplayFor(bool outputIsTerminal, const char* term, const char* noColor) {
  ProgressDisplay display;
  display.steps = outputIsTerminal;
  const bool termShowsColour = term && *term && std::string_view(term) != "dumb";
  display.colour = outputIsTerminal && termShowsColour && !(noColor && *noColor);
  display.live = outputIsTerminal && termShowsColour;
  return display;
}

std::string stepLine(const ProgressDisplay& display, int number, int count, std::string_view label,
                     std::string_view commandLine) {
  std::string counter = "[";
  counter.append(std::to_string(number)).append("/").append(std::to_string(count)).append("]");
  std::string line = painted(display, boldCyan, counter);
  line += ' ';
  if (!label.empty()) line += painted(display, bold, std::string(label) + ":") + " ";
  line += commandLine;
  return line;
}

std::string successLineWithTime(const ProgressDisplay& display, std::string_view successLine,
                                std::chrono::milliseconds elapsed) {
  return painted(display, boldGreen, successLine) + " " + tr("Dauer: %s", {durationText(elapsed)});
}

std::string durationText(std::chrono::milliseconds elapsed) {
  const long long milliseconds = elapsed.count() < 0 ? 0 : elapsed.count();
  const long long tenths = (milliseconds + 50) / 100;
  if (tenths < 600) {
    // the decimal separator is the language's: a comma in German
    return tr("%s,%s s", {std::to_string(tenths / 10), std::to_string(tenths % 10)});
  }
  const long long seconds = (milliseconds + 500) / 1000;
  return tr("%s min %s s", {std::to_string(seconds / 60), std::to_string(seconds % 60)});
}

namespace {

// The first `columns` characters of the text (UTF-8), the last of them an
// ellipsis where some were left out.
std::string cutTo(std::string_view text, int columns) {
  if (columns <= 0) return {};
  if (characterCount(text) <= static_cast<std::size_t>(columns)) return std::string(text);
  std::string cut;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts && ++kept == static_cast<std::size_t>(columns)) break;
    cut += text[i];
  }
  return cut + "…";
}

std::string moveTo(int row) { return "\x1b[" + std::to_string(row) + ";1H"; }

}  // namespace

LiveView liveViewFor(const ProgressDisplay& display, int lines) {
  LiveView view;
  if (!display.live || lines <= 0) return view;
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return view;
  // Room for the view and some lines of output above it.
  if (size.ws_row < lines + 4 || size.ws_col < 20) return view;
  view.rows = size.ws_row;
  view.columns = size.ws_col;
  view.lines = lines;
  return view;
}

std::string liveViewStart(const LiveView& view) {
  if (view.lines == 0) return {};
  // Line feeds scroll what is at the bottom up out of the rows; the cursor
  // goes back to where it was, and stays there when the region is set.
  return std::string(static_cast<std::size_t>(view.lines), '\n') + "\x1b[" + std::to_string(view.lines) + "A" +
         "\x1b" "7\x1b[1;" + std::to_string(view.rows - view.lines) + "r\x1b" "8";
}

std::string liveViewFrame(const LiveView& view, const std::vector<std::string>& lines) {
  if (view.lines == 0) return {};
  std::string frame = "\x1b" "7";
  for (int i = 0; i < view.lines; ++i) {
    frame += moveTo(view.rows - view.lines + 1 + i) + "\x1b[2K";
    if (static_cast<std::size_t>(i) < lines.size()) frame += cutTo(lines[static_cast<std::size_t>(i)], view.columns - 1);
  }
  return frame + "\x1b" "8";
}

std::string liveViewEnd(const LiveView& view) {
  if (view.lines == 0) return {};
  return "\x1b" "7" + moveTo(view.rows - view.lines + 1) + "\x1b[J\x1b[r\x1b" "8";
}

std::string liveStatusLine(int number, int count, std::string_view label, std::string_view commandLine,
                           std::chrono::milliseconds elapsed) {
  return stepLine(ProgressDisplay{true, false, true}, number, count, label, commandLine) + "  " +
         durationText(elapsed);
}

std::string liveDoneLine(std::string_view label, std::chrono::milliseconds elapsed) {
  return tr("%s: fertig (%s)", {std::string(label), durationText(elapsed)});
}
