/*
 * Finds out whether the commands and terminfo entries a test names are installed, and words what
 * is not. Each lacking thing becomes one line with its own newline, so an empty string means that
 * nothing is lacking, and the lines of several checks can be joined as they are. ciRefusal takes
 * such lines apart again at their newlines.
 */
#include "support/tools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace support {

namespace {

// An exact comparison: CI=1 or CI=TRUE does not count as "true", nor does an unset variable.
bool environmentIs(const char* name, const char* value) {
  const char* text = std::getenv(name);
  return text != nullptr && std::strcmp(text, value) == 0;
}

// The Debian package of each tool the tests run, where it is not the
// tool's own name.
std::string packageOf(const std::string& command) {
  static const std::map<std::string, std::string> kPackages = {
      {"Xvfb", "xvfb"},
      {"urxvt", "rxvt-unicode"},
      {"script", "bsdutils"},
      {"setpriv", "util-linux"},
      {"setxkbmap", "x11-xkb-utils"},
      {"cupsd", "cups-daemon"},
      {"lp", "cups-client"},
      {"tic", "ncurses-bin"},
      {"desktop-file-validate", "desktop-file-utils"},
      {"appstreamcli", "appstream"},
      {"dh", "debhelper"},
      {"dpkg-buildpackage", "dpkg-dev"},
  };
  const auto found = kPackages.find(command);
  return found == kPackages.end() ? command : found->second;
}

// The package of a terminfo entry that ncurses-base lacks.
std::string packageOfEntry(const std::string& entry) {
  return entry == "xterm-kitty" ? "kitty-terminfo" : "ncurses-term";
}

std::string needs(const std::string& what, const std::string& package) {
  return "needs " + what + " (package " + package + ")\n";
}

}  // namespace

bool sanitizedGame() {
#ifdef BC_SANITIZED
  return true;
#else
  return false;
#endif
}

bool inCi() {
  return environmentIs("CI", "true");
}

std::string commandPath(const std::string& name) {
  // A folder or a file without execute permission does not end the search; the next folder is
  // tried.
  const auto runnable = [](const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string::npos) return runnable(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  // Appended last, so a program found on the PATH wins.
  const std::string folders = std::string(path == nullptr ? "" : path) + ":/usr/sbin:/sbin";
  for (size_t at = 0; at <= folders.size();) {
    size_t end = folders.find(':', at);
    if (end == std::string::npos) end = folders.size();
    // An empty part of the PATH means the current folder: "/bin::/usr/bin" is searched as /bin,
    // ".", /usr/bin.
    const std::string folder = end == at ? "." : folders.substr(at, end - at);
    if (runnable(folder + "/" + name)) return folder + "/" + name;
    at = end + 1;
  }
  return {};
}

bool haveCommand(const std::string& name) {
  return !commandPath(name).empty();
}

std::string missingCommands(const std::vector<std::string>& names) {
  std::string missing;
  for (const std::string& name : names) {
    if (!haveCommand(name)) missing += needs(name, packageOf(name));
  }
  return missing;
}

std::string missingTerminfoEntry(const std::string& entry, const std::string& package) {
  const std::string command = "infocmp '" + entry + "' >/dev/null 2>&1";
  // Any status but 0 counts as missing, also the shell's 127 when infocmp itself is not installed.
  if (std::system(command.c_str()) == 0) return {};
  return needs("the terminfo entry " + entry, package.empty() ? packageOfEntry(entry) : package);
}

std::string ciRefusal(const std::string& missing) {
  std::string indented;
  for (size_t at = 0; at < missing.size();) {
    const size_t end = missing.find('\n', at);
    // Without a last newline `end` is npos, and substr then takes the rest of the text.
    indented += "  " + missing.substr(at, end - at) + "\n";
    at = end == std::string::npos ? missing.size() : end + 1;
  }
  return "in CI (CI=true) every tool must be installed; this test\n" + indented;
}

}  // namespace support
