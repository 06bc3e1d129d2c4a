#pragma once
// A private print spooler for tests: a cupsd of its own, listening on a Unix
// socket in a temporary folder, with one queue, made the server's default,
// whose device is a file that receives every job's bytes unchanged. Nothing
// is written outside the folder, and the server goes with the object.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace support {

class CupsServer {
 public:
  // What this machine lacks to run the spooler, as support::missingCommands
  // names it (empty when nothing).
  static std::string missing();

  // Starts cupsd and sets up the queue; a failure is a test failure, and
  // ready() is false then.
  CupsServer();
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  bool ready() const { return ready_; }
  // CUPS_SERVER pointing at this server, and HOME inside its folder, so
  // that a client's own settings stay private.
  std::vector<std::string> clientEnvironment() const;
  // Waits until `jobs` jobs have completed and none is left pending (the
  // test fails past `limit`), then gives what the device file holds.
  std::string printed(size_t jobs,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) const;

 private:
  bool writeConfiguration() const;
  bool waitUntilRunning() const;
  bool addQueue() const;
  std::string client(const std::vector<std::string>& args) const;
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  pid_t server_ = -1;
  bool ready_ = false;
};

}  // namespace support
