#pragma once
// The run folder (test-run/ in the build folder, BC_RUN_DIR as the build
// names it) holds what the process tests started and have not ended yet, one file per
// thing:
//
//   sessions/<id>   a game's session, started with setsid
//   tmux/<name>     a tmux server's folder (its socket is under it); the
//                   file holds the folder's path
//
// A test writes an entry before it starts the thing and removes it once the
// thing has ended. CTest ends a test that runs past its TIMEOUT with SIGKILL;
// then the cleanup fixture (cleanup.sh) ends what the entries name. A test
// program run by hand writes its entries there too, for the next CTest run's
// cleanup.

#include <sys/types.h>

#include <string>

namespace support {

// The subfolder of the run folder, made when missing.
std::string runFolder(const std::string& name);

void recordSession(pid_t session);
void forgetSession(pid_t session);
void recordTmuxFolder(const std::string& folder);
void forgetTmuxFolder(const std::string& folder);

}  // namespace support
