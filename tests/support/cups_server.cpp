/*
 * Runs a private cupsd for as long as the object lives and prints through it into a plain file.
 * The constructor makes a temporary folder, writes the configuration, starts the daemon and adds
 * the queue, in that order, since each step uses what the one before left. Client commands go
 * through client(), which points them at the socket in dir_, and their success is judged by the
 * text they print. printed() polls the job lists before it reads the device file.
 */
#include "support/cups_server.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/child_process.h"
#include "support/tmux_pane.h"
#include "support/tools.h"

namespace support {

namespace {

using std::chrono::milliseconds;

const char kQueue[] = "bc-test";

// The filter of the queue: the job's bytes, unchanged.
const char kPassThrough[] =
    "#!/bin/sh\n"
    "if [ -n \"$6\" ]; then exec cat -- \"$6\"; else exec cat; fi\n";

// The smallest description that gives a file queue a real filter, for text
// and for any other data.
std::string passThroughPpd(const std::string& filter) {
  // Each cupsFilter line gives a source type, a cost and the program. The program is an absolute
  // path, because CUPS looks for a bare name in its own filter folder.
  return "*PPD-Adobe: \"4.3\"\n"
         "*FormatVersion: \"4.3\"\n"
         "*FileVersion: \"1.0\"\n"
         "*LanguageVersion: English\n"
         "*LanguageEncoding: ISOLatin1\n"
         "*PCFileName: \"PASSTHRU.PPD\"\n"
         "*Manufacturer: \"Test\"\n"
         "*Product: \"(Pass-through)\"\n"
         "*ModelName: \"Pass-through\"\n"
         "*ShortNickName: \"Pass-through\"\n"
         "*NickName: \"Pass-through\"\n"
         "*PSVersion: \"(3010.000) 0\"\n"
         "*LanguageLevel: \"3\"\n"
         "*ColorDevice: False\n"
         "*DefaultColorSpace: Gray\n"
         "*FileSystem: False\n"
         "*Throughput: \"1\"\n"
         "*cupsFilter: \"text/plain 0 " +
         filter +
         "\"\n"
         "*cupsFilter: \"application/octet-stream 0 " +
         filter +
         "\"\n"
         "*OpenUI *PageSize/Page Size: PickOne\n"
         "*DefaultPageSize: A4\n"
         "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
         "*CloseUI: *PageSize\n"
         "*OpenUI *PageRegion: PickOne\n"
         "*DefaultPageRegion: A4\n"
         "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
         "*CloseUI: *PageRegion\n"
         "*DefaultImageableArea: A4\n"
         "*ImageableArea A4/A4: \"0 0 595 842\"\n"
         "*DefaultPaperDimension: A4\n"
         "*PaperDimension A4/A4: \"595 842\"\n";
}

}  // namespace

std::string CupsServer::missing() {
  // lpadmin, lpstat and cancel come in lp's package; cupsd and lpadmin are
  // found in /usr/sbin whatever the PATH.
  return missingCommands({"cupsd", "lp"});
}

// An early return leaves ready_ false and server_ at -1, so the destructor has no process to end;
// dir_ is set as soon as the folder exists, so the folder is removed even then.
CupsServer::CupsServer() {
  char dir[] = "/tmp/bc-cups-XXXXXX";
  if (::mkdtemp(dir) == nullptr) {
    ADD_FAILURE() << "no folder for cupsd";
    return;
  }
  dir_ = dir;
  if (!writeConfiguration()) return;
  ChildOptions options;
  options.log = path("log/cupsd.out");
  // With -f cupsd stays in the foreground, so the process id kept in server_ remains the daemon's
  // own.
  server_ = startChild(
      {commandPath("cupsd"), "-f", "-c", path("cupsd.conf"), "-s", path("cups-files.conf")},
      options);
  ready_ = waitUntilRunning() && addQueue();
}

CupsServer::~CupsServer() {
  // The order matters: cancel needs a server that answers, and the descendants are found through
  // their parent links, which are lost once the server has ended.
  if (server_ > 0) {
    client({"cancel", "-a", "-x", kQueue});
    killDescendantSessions(server_);
    endChild(server_);
  }
  if (!dir_.empty()) {
    std::error_code ignored;
    // With an error_code, a file that cannot be removed does not throw out of the destructor.
    std::filesystem::remove_all(dir_, ignored);
  }
}

// Every folder of the server inside dir_. The server's own user (lp, when
// it runs as root) writes the device file and must reach the folder; the
// filter must belong to root and be writable by nobody else.
bool CupsServer::writeConfiguration() const {
  // These must exist before cupsd starts: its output is opened in log, and opening a file there
  // does not create the folder.
  for (const char* sub : {"spool", "tmp", "cache", "state", "log", "ppd", "home", "out"}) {
    std::filesystem::create_directory(path(sub));
  }
  ::chmod(dir_.c_str(), 0755);
  ::chmod(path("out").c_str(), 0777);
  ::chmod(path("spool").c_str(), 0777);
  ::chmod(path("tmp").c_str(), 01777);
  // The temporary stream closes at the end of the statement, so the script is whole on disk before
  // its mode changes and before any job runs it.
  std::ofstream(path("passthru")) << kPassThrough;
  ::chmod(path("passthru").c_str(), 0755);
  std::ofstream(path("passthru.ppd")) << passThroughPpd(path("passthru"));
  std::ofstream files(path("cups-files.conf"));
  files << "ServerRoot " << dir_ << "\nRequestRoot " << path("spool") << "\nTempDir " << path("tmp")
        << "\nCacheDir " << path("cache") << "\nStateDir " << path("state") << "\nAccessLog "
        << path("log/access_log") << "\nErrorLog " << path("log/error_log") << "\nPageLog "
        << path("log/page_log") << "\nPrintcap " << path("printcap")
        << "\nDataDir /usr/share/cups\nServerBin /usr/lib/cups\nFileDevice Yes\n";
  // Only a server started by root can switch to another user for its filters and backends.
  if (::geteuid() == 0) files << "SystemGroup root\nUser lp\nGroup lp\n";
  std::ofstream conf(path("cupsd.conf"));
  conf << "Listen " << path("sock")
       << "\nBrowsing No\nWebInterface No\nDefaultShared No\nMultipleOperationTimeout 10\n"
          "LogLevel warn\n"
          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
          "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
          "</Policy>\n";
  return static_cast<bool>(files) && static_cast<bool>(conf);
}

// lpstat -r exits with 0 even with no server: its text tells.
bool CupsServer::waitUntilRunning() const {
  // The end is checked only between calls, and one call may itself take up to client()'s limit, so
  // the wait can outlast these 10 seconds.
  const auto end = std::chrono::steady_clock::now() + milliseconds(10000);
  do {
    if (client({"lpstat", "-r"}).find("is running") != std::string::npos) return true;
    std::this_thread::sleep_for(milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  ADD_FAILURE() << "cupsd did not start:\n"
                << fileText(path("log/error_log")) << fileText(path("log/cupsd.out"));
  return false;
}

bool CupsServer::addQueue() const {
  client({commandPath("lpadmin"), "-p", kQueue, "-E", "-v", "file://" + path("out/printed.txt"),
          "-P", path("passthru.ppd")});
  client({commandPath("lpadmin"), "-d", kQueue});
  const std::string state = client({"lpstat", "-p", kQueue});
  if (state.find("enabled") != std::string::npos &&
      client({"lpstat", "-d"}).find(kQueue) != std::string::npos)
    return true;
  ADD_FAILURE() << "the queue was not set up: " << state << fileText(path("log/error_log"));
  return false;
}

std::vector<std::string> CupsServer::clientEnvironment() const {
  return {"CUPS_SERVER=" + path("sock"), "HOME=" + path("home")};
}

// Gives standard output alone, as errors go to /dev/null when no log is set. A command that fails
// or is killed at the limit gives whatever it had written, perhaps nothing, so callers search the
// text.
std::string CupsServer::client(const std::vector<std::string>& args) const {
  ChildOptions options;
  options.environment = clientEnvironment();
  return runCommand(args, milliseconds(10000), options).output;
}

std::string CupsServer::printed(size_t jobs, std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::string done;
  do {
    done = client({"lpstat", "-W", "completed", "-o", kQueue});
    // lpstat prints a line for each job, so the newlines count the completed jobs. The count
    // covers the queue's whole life: a test that prints once, checks, then prints again asks for 1
    // and then 2.
    const size_t count = static_cast<size_t>(std::count(done.begin(), done.end(), '\n'));
    if (count >= jobs && client({"lpstat", "-W", "not-completed", "-o", kQueue}).empty())
      return fileText(path("out/printed.txt"));
    std::this_thread::sleep_for(milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  ADD_FAILURE() << "the spooler did not complete " << jobs << " job(s); completed:\n"
                << done << fileText(path("log/error_log"));
  // The file is given even after a timeout, so the caller's comparison can still show what did
  // arrive.
  return fileText(path("out/printed.txt"));
}

}  // namespace support
