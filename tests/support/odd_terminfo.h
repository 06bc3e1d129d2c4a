#pragma once
// A terminfo database of the tests' own, compiled with tic into a temporary
// folder, with entries whose strings a careless program would trip over:
// parameters read as strings (%s, %l) and three seconds of padding, each
// xterm-256color with the odd strings put in front; and one that can only
// move the cursor and clear the screen.

#include <string>

#include "support/temp_dir.h"

namespace support {

class OddTerminfo {
 public:
  // Compiles the entries; the current test fails when tic cannot.
  OddTerminfo();
  // The folder to name in TERMINFO.
  const std::string& path() const { return folder_.path(); }

  static constexpr const char* kStringShape = "bc-string-ss";       // Ss takes a string
  static constexpr const char* kStringColours = "bc-string-setaf";  // setaf %s, setab %l
  static constexpr const char* kStringMove = "bc-string-cup";       // cup takes strings
  static constexpr const char* kPadded = "bc-padded";               // cup and sgr0 $<3000>
  // Its own entry, not xterm's: am without xenl, clear, cr and cup alone.
  static constexpr const char* kNoErase = "bc-no-el-ind";

 private:
  TempDir folder_;
};

// TERMINFO names `path` for as long as this lives, and is put back after.
class TerminfoFolder {
 public:
  explicit TerminfoFolder(const std::string& path);
  ~TerminfoFolder();
  TerminfoFolder(const TerminfoFolder&) = delete;
  TerminfoFolder& operator=(const TerminfoFolder&) = delete;

 private:
  bool had_ = false;
  std::string previous_;
};

}  // namespace support
