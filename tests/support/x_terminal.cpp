/*
 * Runs a shell in a real terminal emulator on an Xvfb server of its own, types into it with
 * xdotool, and reads back the bytes it received, its history and, for kitty, its screen. The
 * constructor goes step by step through folder, server, terminal, window and an answer from the
 * shell; each step needs the one before, and a failed one ends the sequence. The programs started
 * here leave their logs and output in the folder dir_, where the reading methods look for them.
 * The destructor ends the processes before it removes that folder.
 */
#include "support/x_terminal.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "support/child_process.h"
#include "support/kitty_remote.h"
#include "support/tmux_pane.h"
#include "support/tools.h"

namespace support {

namespace {

using std::chrono::milliseconds;

// Given to the emulators that accept a name for their window, so that findWindow can tell it from
// others.
const char kClass[] = "bc-test-terminal";

// kitty at a fixed size and with none of its own shortcuts, so that every
// key reaches the program; no bell, no update check, no shell integration.
const char kKittyConfig[] =
    "initial_window_width 80c\n"
    "initial_window_height 25c\n"
    "remember_window_size no\n"
    "window_padding_width 0\n"
    "placement_strategy top-left\n"
    "cursor_blink_interval 0\n"
    "enable_audio_bell no\n"
    "update_check_interval 0\n"
    "confirm_os_window_close 0\n"
    "shell_integration disabled\n"
    "linux_display_server x11\n"
    "clear_all_shortcuts yes\n";

// rxvt-unicode's history, written by a perl extension of its own when the
// key bound to it is pressed: every row of the scrollback and the screen,
// trailing blanks cut, into the file BC_DUMP names.
const char kUrxvtDump[] = R"(#! perl
sub on_user_command {
  my ($self, $cmd) = @_;
  return () unless $cmd eq "bcdump";
  my $file = $self->env->{BC_DUMP};
  open my $out, '>:utf8', "$file.part" or return ();
  for my $row ($self->top_row .. $self->nrow - 1) {
    my $text = $self->ROW_t($row);
    $text =~ s/ +$//;
    print $out "$text\n";
  }
  close $out;
  rename "$file.part", $file;
  ()
}
)";

std::string firstLine(const std::string& text) {
  // Without a newline, find gives npos and the whole text is kept.
  return text.substr(0, text.find('\n'));
}

std::string withoutTrailingBlanks(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

}  // namespace

XTestVerdict xTestVerdict(const std::string& missing) {
  // Asked first, so a sanitized build gets this reason even in CI with tools missing. The flag is
  // true only for a plain build in CI that lacks something.
  if (sanitizedGame()) return {false, "the X terminal tests run in the plain build only"};
  if (missing.empty()) return {};
  if (inCi()) return {true, ciRefusal(missing)};
  return {false, missing};
}

std::string XTerminal::missing(TerminalKind kind) {
  // Needed for each kind; the switch adds the emulator, and `script` for the kinds whose shell
  // runs under it.
  std::vector<std::string> needed = {"Xvfb", "xdotool", "setxkbmap", "faketime"};
  switch (kind) {
    case TerminalKind::kitty:
      needed.push_back("kitty");
      break;
    case TerminalKind::xterm:
      needed.push_back("xterm");
      break;
    case TerminalKind::st:
      needed.push_back("stterm");
      break;
    case TerminalKind::urxvt:
      needed.insert(needed.end(), {"urxvt", "script"});
      break;
    case TerminalKind::mlterm:
      needed.insert(needed.end(), {"mlterm", "script"});
      break;
    case TerminalKind::pterm:
      needed.insert(needed.end(), {"pterm", "script"});
      break;
  }
  return missingCommands(needed);
}

XTerminal::XTerminal(TerminalKind kind) : kind_(kind) {
  // mkdtemp writes the final name over the X's, so this has to be an array that can be changed.
  char dir[] = "/tmp/bc-x-XXXXXX";
  if (::mkdtemp(dir) == nullptr) {
    ADD_FAILURE() << "no folder for the terminal";
    return;
  }
  // Set only once the folder exists; the destructor removes nothing while dir_ is empty.
  dir_ = dir;
  if (!startServer()) return;
  if (!startTerminal()) return;
  findWindow(kind == TerminalKind::pterm ? "pterm" : kClass);
  if (!ready()) return;
  if (!shellAnswers()) {
    ADD_FAILURE() << "the shell in the terminal did not answer:\n"
                  << fileText(path("terminal.log"));
    // Leaves window_ empty, as it is when no window was found.
    window_.clear();
  }
}

// Whether the shell answers a command typed into the window, so keys reach
// it. Under load the first keys can come before the terminal takes them:
// the focus is given again, the line is erased (Ctrl-U) and typed again.
bool XTerminal::shellAnswers() const {
  for (int attempt = 0; attempt < 3; ++attempt) {
    xdotool({"windowfocus", "--sync", window_});
    xdotool({"key", "ctrl+u"});
    typeLine("echo ready >ready");
    // The shell runs in the test's folder, so the text in this file shows that the keys went the
    // whole way through the window to the shell. The line has to write some text, because an empty
    // file counts as not written yet. Three attempts of 4 s each are made.
    if (!pollFile("ready", milliseconds(4000)).empty()) return true;
  }
  return false;
}

XTerminal::~XTerminal() {
  if (terminal_ > 0) {
    // Comes before the terminal is ended: after that its children get another parent and can no
    // longer be traced from its process id. The X server goes after the terminal that draws on it.
    killDescendantSessions(terminal_);
    endChild(terminal_);
  }
  if (server_ > 0) endChild(server_);
  if (!dir_.empty()) {
    // With an error code remove_all does not throw on a file it cannot remove; an exception
    // leaving a destructor would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

// Xvfb chooses a free display number itself and reports it on a descriptor.
bool XTerminal::startServer() {
  int report[2];
  if (::pipe(report) != 0) return false;
  ChildOptions options;
  options.log = path("xvfb.log");
  // Xvfb gets the pipe's write end as descriptor 3, the number that -displayfd names below.
  options.descriptor3 = report[1];
  server_ = startChild(
      {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, options);
  ::close(report[1]);
  // This process has closed its own write end, so the pipe comes to its end if Xvfb dies before it
  // reports. With that end still open here, no end of file could be seen.
  const std::string number = readLineFrom(report[0], milliseconds(10000));
  ::close(report[0]);
  if (number.empty()) {
    ADD_FAILURE() << "Xvfb did not start:\n" << fileText(path("xvfb.log"));
    return false;
  }
  display_ = ":" + number;
  return true;
}

std::vector<std::string> XTerminal::displayEnvironment() const {
  // LC_ALL outranks LANG and the other LC_ variables, so the locale is UTF-8 whatever the machine
  // sets. PS1 gives the shell a prompt known beforehand.
  return {"DISPLAY=" + display_, "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "PS1=$ ", "ENV="};
}

bool XTerminal::startKitty() {
  // The unnamed stream is closed at the end of this statement, so the file is complete before
  // kitty starts.
  std::ofstream(path("kitty.conf")) << kKittyConfig;
  ChildOptions options;
  options.environment = displayEnvironment();
  // kitty needs OpenGL 3.3, which Mesa's software renderer gives.
  options.environment.push_back("LIBGL_ALWAYS_SOFTWARE=1");
  // Settings and cache both lie in the test's folder, so the user's own kitty files neither affect
  // the test nor change through it.
  options.environment.push_back("XDG_CONFIG_HOME=" + dir_);
  options.environment.push_back("XDG_CACHE_HOME=" + dir_);
  options.directory = dir_;
  options.log = path("terminal.log");
  // The bytes kitty receives go into the file that received() reads. rows and history ask for the
  // screen's text through the socket, which needs remote control to be allowed.
  terminal_ = startChild({"kitty", "--config", path("kitty.conf"), "--dump-bytes", path("received"),
                          "--listen-on", "unix:" + path("kitty.sock"), "-o",
                          "allow_remote_control=yes", "--class", kClass, "-e", "sh"},
                         options);
  return terminal_ > 0;
}

bool XTerminal::startTerminal() {
  switch (kind_) {
    case TerminalKind::kitty:
      return startKitty();
    case TerminalKind::xterm:
      return startXterm();
    case TerminalKind::st:
      return startSt();
    case TerminalKind::urxvt:
      return startUrxvt();
    case TerminalKind::mlterm:
      return startMlterm();
    case TerminalKind::pterm:
      return startPterm();
  }
  // Reached only with a value that is none of the kinds; it counts as not started.
  return false;
}

// A terminal emulator in the test's folder, on the X server, its own
// messages in terminal.log.
bool XTerminal::startEmulator(const std::vector<std::string>& args) {
  ChildOptions options;
  options.environment = displayEnvironment();
  options.directory = dir_;
  options.log = path("terminal.log");
  terminal_ = startChild(args, options);
  return terminal_ > 0;
}

bool XTerminal::startXterm() {
  // The log goes into the file that received() reads. F20 is bound to printing for printedHistory,
  // which presses that key and looks for a file whose name starts with "printed".
  return startEmulator({"xterm",
                        "-class",
                        kClass,
                        "-geometry",
                        "80x25+0+0",
                        "-fa",
                        "DejaVu Sans Mono",
                        "-fs",
                        "12",
                        "-u8",
                        "-l",
                        "-lf",
                        path("received"),
                        "-sl",
                        "1000",
                        "-xrm",
                        "*printFileImmediate: " + path("printed"),
                        "-xrm",
                        "*printModeImmediate: 2",
                        "-xrm",
                        "*VT100.translations: #override <Key>F20: print-immediate()",
                        "-e",
                        "sh"});
}

// st writes what it receives into its "iofile" (-o).
bool XTerminal::startSt() {
  return startEmulator({"stterm", "-c", kClass, "-g", "80x25+0+0", "-f", "DejaVu Sans Mono:size=12",
                        "-o", path("received"), "-e", "sh"});
}

// rxvt-unicode keeps no log: `script` between it and the shell writes each
// byte it passes on to the terminal, and passes the keys and the size
// through unchanged.
bool XTerminal::startUrxvt() {
  // The extension has to be in place before urxvt starts: -pe loads the file "bcdump" from the
  // -perl-lib folder, and F20 sends it the command of the same name.
  std::filesystem::create_directory(path("perl"));
  std::ofstream(path("perl/bcdump")) << kUrxvtDump;
  ChildOptions options;
  options.environment = displayEnvironment();
  // Set in the terminal's own environment, where the extension reads it. It writes "printed.part"
  // and renames it when done, so a file named "printed" is complete.
  options.environment.push_back("BC_DUMP=" + path("printed"));
  options.directory = dir_;
  options.log = path("terminal.log");
  // With -f `script` flushes after each write, so "received" does not lag behind what the terminal
  // was sent.
  terminal_ = startChild({"urxvt",
                          "-name",
                          kClass,
                          "-geometry",
                          "80x25+0+0",
                          "-fn",
                          "xft:DejaVu Sans Mono:size=12",
                          "-sl",
                          "2000",
                          "-perl-lib",
                          path("perl"),
                          "-pe",
                          "bcdump",
                          "-keysym.F20",
                          "perl:bcdump",
                          "-e",
                          "script",
                          "-q",
                          "-f",
                          path("received"),
                          "-c",
                          "sh"},
                         options);
  return terminal_ > 0;
}

// mlterm keeps no log either: `script` again.
bool XTerminal::startMlterm() {
  return startEmulator({"mlterm", "-g", "80x25+0+0", "--type=xft", "-w", "12", "-N", kClass,
                        "--name", kClass, "-e", "script", "-q", "-f", path("received"), "-c",
                        "sh"});
}

// pterm neither, and it names its window's class itself ("pterm").
bool XTerminal::startPterm() {
  return startEmulator({"pterm", "-geometry", "80x25+0+0", "-fn", "client:DejaVu Sans Mono 12",
                        "-e", "script", "-q", "-f", path("received"), "-c", "sh"});
}

// kitty first maps a short-lived window: only a visible one is taken. With
// no window manager the window is given the focus directly.
void XTerminal::findWindow(const std::string& windowClass) {
  // A window has an instance name and a class, which xdotool matches with --classname and --class.
  // The -name given to urxvt sets the instance name, so a search by class would not find it.
  const bool byInstance = kind_ == TerminalKind::urxvt || kind_ == TerminalKind::pterm;
  // xdotool prints one window id per line; the first is taken if several match.
  const std::string found = firstLine(xdotool(
      {"search", "--sync", "--onlyvisible", byInstance ? "--classname" : "--class", windowClass}));
  if (found.empty()) {
    ADD_FAILURE() << "the terminal's window did not show:\n" << fileText(path("terminal.log"));
    return;
  }
  xdotool({"windowfocus", "--sync", found});
  window_ = found;
  std::stringstream geometry(xdotool({"getwindowgeometry", "--shell", found}));
  for (std::string line; std::getline(geometry, line);) {
    if (line.rfind("HEIGHT=", 0) == 0) {
      const int height = std::stoi(line.substr(7));
      // The window starts with 25 rows, so the quotient is a row's height and the remainder is
      // what the window adds around them: 430 pixels give 17 and 5. This holds while that extra is
      // less than 25 pixels, and, for the width below, less than 80. An emulator started with
      // another size than 80x25 would make both measures wrong.
      cellHeight_ = height / 25;
      extraHeight_ = height - 25 * cellHeight_;
    }
    if (line.rfind("WIDTH=", 0) == 0) {
      const int width = std::stoi(line.substr(6));
      cellWidth_ = width / 80;
      extraWidth_ = width - 80 * cellWidth_;
    }
  }
}

std::string XTerminal::xdotool(std::vector<std::string> args) const {
  args.insert(args.begin(), "xdotool");
  ChildOptions options;
  options.environment = {"DISPLAY=" + display_};
  // Only the output is handed on, not the exit status: findWindow, for one, notices a failed
  // search by its empty answer.
  return runCommand(args, milliseconds(15000), options).output;
}

void XTerminal::type(const std::string& text) const {
  xdotool({"type", "--delay", "15", text});
}

void XTerminal::typeLine(const std::string& text) const {
  type(text);
  key({"Return"});
}

void XTerminal::key(const std::vector<std::string>& keys) const {
  // Each element is a key or a combination such as "ctrl+u"; they are pressed one after another.
  std::vector<std::string> args = {"key", "--delay", "40"};
  args.insert(args.end(), keys.begin(), keys.end());
  xdotool(args);
}

void XTerminal::keyWith(const std::string& modifier, const std::string& key) const {
  // One xdotool run carries out the whole chain, so the modifier is held down as a key of its own
  // for 50 ms before and after the other key.
  xdotool({"keydown", modifier, "sleep", "0.05", "key", key, "sleep", "0.05", "keyup", modifier});
}

void XTerminal::setLayout(const std::string& layout) const {
  // The layout belongs to the X server, so it is named here; the display the tests were started
  // from keeps its own.
  const CommandResult result =
      runCommand({"setxkbmap", "-display", display_, "-layout", layout}, milliseconds(10000));
  EXPECT_EQ(result.exitStatus, 0) << "setxkbmap -layout " << layout;
}

std::vector<std::string> XTerminal::rows() const {
  if (kind_ != TerminalKind::kitty) {
    ADD_FAILURE() << "only kitty gives its screen as text";
    return std::vector<std::string>(25);
  }
  const std::optional<std::string> text = kittyScreenText(path("kitty.sock"));
  std::stringstream lines(text.value_or(""));
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(withoutTrailingBlanks(line));
  // Gives 25 rows even when kitty sent fewer or did not answer, so that waitForRow can index them.
  out.resize(25);
  return out;
}

std::vector<std::string> XTerminal::waitFor(
    const std::function<bool(const std::vector<std::string>&)>& ready,
    std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::vector<std::string> seen;
  // The screen is read at least once, even with a limit of 0, and the last reading is both shown
  // in the failure and returned.
  do {
    seen = rows();
    if (ready(seen)) return seen;
    std::this_thread::sleep_for(milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  ADD_FAILURE() << "the screen did not come:\n" << dump(seen);
  return seen;
}

std::vector<std::string> XTerminal::waitForRow(int row, const std::string& text) const {
  // `row` counts from 1 and must be from 1 to 25.
  return waitFor(
      [&](const std::vector<std::string>& r) { return r[static_cast<size_t>(row - 1)] == text; });
}

std::string XTerminal::dump(const std::vector<std::string>& rows) {
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) out += std::to_string(i + 1) + "|" + rows[i] + "\n";
  return out;
}

// xterm prints its scrollback and screen into a file named by the time, with
// each row's line attribute and colours, which are taken out;
// rxvt-unicode's extension writes its rows into "printed".
std::vector<std::string> XTerminal::history() const {
  std::string text;
  if (kind_ == TerminalKind::kitty) {
    text = kittyScreenText(path("kitty.sock"), milliseconds(3000), true).value_or("");
  } else {
    text = printedHistory("printed");
    // Removes "ESC # digit", the colour sequences and carriage returns: "ESC[0;32mab  ESC[0m\r"
    // becomes "ab  ". This has to come before the blanks are cut below, which until then are not
    // at the row's end.
    text = std::regex_replace(text, std::regex("\x1b(#[0-9]|\\[[0-9;]*m)|\r"), "");
  }
  std::stringstream lines(text);
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(withoutTrailingBlanks(line));
  return out;
}

// Presses the key that prints the history, and waits for the file.
std::string XTerminal::printedHistory(const std::string& prefix) const {
  const auto printed = [&](const std::filesystem::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    // Compares only the start of the name, because xterm puts the time after it, and passes over a
    // file still being written as ".part".
    return name.rfind(prefix, 0) == 0 && !name.ends_with(".part") && entry.is_regular_file();
  };
  // Output of an earlier print goes first; otherwise the loop below would take the old history for
  // the new one.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    if (printed(entry)) std::filesystem::remove(entry.path());
  }
  key({"F20"});
  std::string text;
  const auto end = std::chrono::steady_clock::now() + milliseconds(5000);
  // An empty file counts as not yet printed. After 5 s the text is returned empty, without a
  // failure.
  while (text.empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(milliseconds(100));
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      if (printed(entry)) text = fileText(entry.path());
    }
  }
  return text;
}

void XTerminal::resize(int columns, int rows) const {
  if (kind_ == TerminalKind::xterm) {
    // With --usehints xdotool counts in the window's own resize steps, which for xterm are
    // character cells, so no pixels are worked out.
    xdotool({"windowsize", "--usehints", window_, std::to_string(columns), std::to_string(rows)});
    return;
  }
  // Uses the measures findWindow took: with cells of 9 by 17 pixels and extras of 4 and 5, 100
  // columns by 30 rows become 904 by 515 pixels.
  xdotool({"windowsize", window_, std::to_string(columns * cellWidth_ + extraWidth_),
           std::to_string(rows * cellHeight_ + extraHeight_)});
}

std::string XTerminal::received() const {
  return fileText(path("received"));
}

std::string XTerminal::waitForFile(const std::string& name, std::chrono::milliseconds limit) const {
  const std::string text = pollFile(name, limit);
  if (text.empty()) ADD_FAILURE() << name << " was not written";
  return text;
}

std::string XTerminal::pollFile(const std::string& name, std::chrono::milliseconds limit) const {
  // An empty result is no failure here, unlike in waitForFile, so shellAnswers can try again.
  return pollFileText(path(name), limit);
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Goes on after the end of each match, so overlapping ones count once: "aaa" holds "aa" one
  // time. `part` must not be empty, since its length is what moves the search forward.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

}  // namespace support
