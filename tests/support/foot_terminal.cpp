#include "support/foot_terminal.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/child_process.h"
#include "support/process_runner.h"
#include "support/tmux_pane.h"
#include "support/tools.h"

namespace support {
namespace {

using std::chrono::milliseconds;

// One headless output, no borders, no Xwayland; foot's window floats, so
// that it keeps the size foot asks for and takes any size it is set to.
const char kSwayConfig[] =
    "output HEADLESS-1 resolution 1024x768\n"
    "default_border none\n"
    "xwayland disable\n"
    "for_window [app_id=\"foot\"] floating enable\n";

// A binding that writes what foot pipes to it into the file, renamed once
// whole.
std::string pipeBinding(const std::string& action, const std::string& file,
                        const std::string& key) {
  return action + "=[sh -c \"cat >" + file + ".part && mv " + file + ".part " + file + "\"] " +
         key + "\n";
}

// No padding, so that the window is its cells; F20 and F19, keys no test
// presses otherwise, write the history and screen, and the screen alone.
std::string footConfig(const FootTerminal& terminal) {
  return "[main]\npad=0x0\n[key-bindings]\n" +
         pipeBinding("pipe-scrollback", terminal.path("scrollback"), "F20") +
         pipeBinding("pipe-visible", terminal.path("visible"), "F19");
}

bool owned(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  return ::chown(path.c_str(), uid, gid) == 0 && ::chmod(path.c_str(), mode) == 0;
}

}  // namespace

std::string FootTerminal::missing() {
  return missingCommands({"sway", "swaymsg", "foot", "wtype", "script", "setpriv", "faketime"});
}

FootTerminal::FootTerminal() {
  char dir[] = "/tmp/bc-foot-XXXXXX";
  if (::mkdtemp(dir) == nullptr) {
    ADD_FAILURE() << "no folder for the terminal";
    return;
  }
  dir_ = dir;
  if (!prepareFolder() || !startSway() || !startFoot()) return;
  ready_ = shellAnswers() && learnCellSize();
  if (!ready_) ADD_FAILURE() << "the shell in foot did not answer:\n" << fileText(path("foot.log"));
}

FootTerminal::~FootTerminal() {
  for (const pid_t pid : {foot_, sway_}) {
    if (pid <= 0) continue;
    killDescendantSessions(pid);
    endChild(pid);
  }
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

// As root the terminal's user is nobody, who owns the folder, its runtime
// folder and the copy of the game; the files under the source tree may be
// out of its reach.
bool FootTerminal::prepareFolder() {
  switchUser_ = ::geteuid() == 0;
  uid_ = ::geteuid();
  gid_ = ::getegid();
  if (switchUser_) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
      ADD_FAILURE() << "no user nobody to run sway as";
      return false;
    }
    uid_ = nobody->pw_uid;
    gid_ = nobody->pw_gid;
  }
  runtime_ = path("run");
  std::error_code error;
  std::filesystem::create_directory(runtime_, error);
  std::filesystem::copy_file(gameBinary(), game(), error);
  if (error) {
    ADD_FAILURE() << "the game could not be copied: " << error.message();
    return false;
  }
  std::ofstream(path("sway.conf")) << kSwayConfig;
  std::filesystem::create_directory(path("foot"), error);
  std::ofstream(path("foot/foot.ini")) << footConfig(*this);
  const bool ok = owned(dir_, uid_, gid_, 0755) && owned(runtime_, uid_, gid_, 0700) &&
                  owned(game(), uid_, gid_, 0755) && owned(path("sway.conf"), uid_, gid_, 0644) &&
                  owned(path("foot"), uid_, gid_, 0755) &&
                  owned(path("foot/foot.ini"), uid_, gid_, 0644);
  if (!ok) ADD_FAILURE() << "the folder could not be given to the terminal's user";
  return ok;
}

// The command as the terminal's user, with an environment of its own; a
// process that switched users is killed with the test all the same.
std::vector<std::string> FootTerminal::asUser(std::vector<std::string> command) const {
  std::vector<std::string> args;
  if (switchUser_) {
    args = {"setpriv",
            "--reuid=" + std::to_string(uid_),
            "--regid=" + std::to_string(gid_),
            "--clear-groups",
            "--pdeathsig",
            "KILL"};
  }
  args.insert(args.end(), {"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir_,
                           "XDG_RUNTIME_DIR=" + runtime_, "XDG_CONFIG_HOME=" + dir_, "LANG=C.UTF-8",
                           "LC_ALL=C.UTF-8"});
  if (!display_.empty()) args.push_back("WAYLAND_DISPLAY=" + display_);
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

// sway makes its Wayland socket and the socket swaymsg talks to in the
// runtime folder once it is up.
bool FootTerminal::startSway() {
  ChildOptions options;
  options.directory = dir_;
  options.log = path("sway.log");
  sway_ = startChild(asUser({"env", "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                             "WLR_RENDERER=pixman", "sway", "-c", path("sway.conf")}),
                     options);
  const auto end = std::chrono::steady_clock::now() + milliseconds(10000);
  do {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_, error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("wayland-", 0) == 0 && !name.ends_with(".lock")) display_ = name;
      if (name.rfind("sway-ipc.", 0) == 0) swaySocket_ = entry.path().string();
    }
    if (!display_.empty() && !swaySocket_.empty()) return true;
    std::this_thread::sleep_for(milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  ADD_FAILURE() << "sway did not start:\n" << fileText(path("sway.log"));
  return false;
}

bool FootTerminal::startFoot() {
  ChildOptions options;
  options.directory = dir_;
  options.log = path("foot.log");
  foot_ = startChild(
      asUser({"env", "PS1=$ ", "ENV=", "foot", "-W", "80x25", "-f", "DejaVu Sans Mono:size=12",
              "script", "-q", "-f", path("received"), "-c", "sh"}),
      options);
  return foot_ > 0;
}

// Under load the first keys can come before foot has its window: the line
// is erased (Ctrl-U) and typed again.
bool FootTerminal::shellAnswers() const {
  for (int attempt = 0; attempt < 3; ++attempt) {
    key("u", "ctrl");
    typeLine("echo ready >ready");
    if (!pollFile("ready", milliseconds(4000)).empty()) return true;
  }
  return false;
}

// foot logs the size of its cells once it has its font.
bool FootTerminal::learnCellSize() {
  const std::string log = fileText(path("foot.log"));
  const std::regex cell("cell width=([0-9]+), height=([0-9]+)");
  std::smatch found;
  if (!std::regex_search(log, found, cell)) {
    ADD_FAILURE() << "foot logged no cell size:\n" << log;
    return false;
  }
  cellWidth_ = std::stoi(found[1].str());
  cellHeight_ = std::stoi(found[2].str());
  return true;
}

void FootTerminal::resize(int columns, int rows) {
  const std::string sway = "SWAYSOCK=" + swaySocket_;
  const CommandResult result =
      runCommand(asUser({"env", sway, "swaymsg",
                         "[app_id=foot] resize set width " + std::to_string(columns * cellWidth_) +
                             " px height " + std::to_string(rows * cellHeight_) + " px"}),
                 milliseconds(10000));
  EXPECT_EQ(result.exitStatus, 0) << "swaymsg: " << result.output;
  rows_ = rows;
}

std::vector<std::string> FootTerminal::piped(const std::string& key,
                                             const std::string& file) const {
  std::remove(path(file).c_str());
  this->key(key);
  std::stringstream text(pollFile(file, milliseconds(5000)));
  std::vector<std::string> rows;
  for (std::string row; std::getline(text, row);) {
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

// foot leaves out the blank rows at the foot of its screen, in both: as
// many as the screen shows fewer rows than it has are put back.
std::vector<std::string> FootTerminal::history() const {
  std::vector<std::string> rows = piped("F20", "scrollback");
  const size_t shown = piped("F19", "visible").size();
  if (shown < static_cast<size_t>(rows_)) rows.resize(rows.size() + rows_ - shown);
  return rows;
}

void FootTerminal::write(const std::string& name, const std::string& text) const {
  std::ofstream(path(name)) << text;
  [[maybe_unused]] const int ignored = ::chown(path(name).c_str(), uid_, gid_);
}

// Each wtype is a new virtual keyboard whose keymap foot must take first: a
// key sent at once after it may be lost, so the keys wait a little.
void FootTerminal::wtype(std::vector<std::string> args) const {
  args.insert(args.begin(), {"wtype", "-s", "150"});
  const CommandResult result = runCommand(asUser(args), milliseconds(10000));
  EXPECT_EQ(result.exitStatus, 0) << "wtype: " << result.output;
}

void FootTerminal::type(const std::string& text) const {
  wtype({"-d", "15", "--", text});
}

void FootTerminal::typeLine(const std::string& text) const {
  wtype({"-d", "15", "--", text});
  key("Return");
}

void FootTerminal::key(const std::string& name, const std::string& modifier) const {
  if (modifier.empty()) return wtype({"-k", name});
  wtype({"-M", modifier, "-s", "50", "-k", name, "-s", "50", "-m", modifier});
}

std::string FootTerminal::received() const {
  return fileText(path("received"));
}

std::string FootTerminal::waitForFile(const std::string& name, milliseconds limit) const {
  const std::string text = pollFile(name, limit);
  if (text.empty()) ADD_FAILURE() << name << " was not written";
  return text;
}

std::string FootTerminal::pollFile(const std::string& name, milliseconds limit) const {
  return pollFileText(path(name), limit);
}

}  // namespace support
