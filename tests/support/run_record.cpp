/*
 * Keeps one small file for each thing started, in a subfolder per kind. The file's name is worked
 * out from the session id or folder path alone, so the forget call must be given the same value as
 * the record call.
 */
#include "support/run_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace support {

namespace {

std::string baseName(const std::string& path) {
  // "/tmp/abc" gives "abc"; a path without a slash is returned whole.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void writeEntry(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string dir = runFolder(folder);
  if (!dir.empty()) std::ofstream(dir + "/" + name) << text << "\n";
}

void removeEntry(const std::string& folder, const std::string& name) {
  const std::string dir = runFolder(folder);
  if (!dir.empty()) ::unlink((dir + "/" + name).c_str());
}

}  // namespace

std::string runFolder(const std::string& name) {
  // The outer folder has to be made first. mkdir fails on a folder that already exists and leaves
  // it as it is, so repeated calls are fine.
  const char* run = BC_RUN_DIR;
  ::mkdir(run, 0755);
  const std::string folder = std::string(run) + "/" + name;
  ::mkdir(folder.c_str(), 0755);
  return folder;
}

void recordSession(pid_t session) {
  writeEntry("sessions", std::to_string(session), std::to_string(session));
}

void forgetSession(pid_t session) {
  removeEntry("sessions", std::to_string(session));
}

void recordTmuxFolder(const std::string& folder) {
  writeEntry("tmux", baseName(folder), folder);
}

void forgetTmuxFolder(const std::string& folder) {
  removeEntry("tmux", baseName(folder));
}

}  // namespace support
