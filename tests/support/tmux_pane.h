#pragma once
// A real terminal for tests: a shell in an 80 x 25 tmux pane on a private
// server, typed into with send-keys and read back with capture-pane. The
// server's socket and the test's files live in a folder of their own, which
// goes with the pane, together with everything started in its windows; the
// folder is written down in the run folder (run_record.h) until then.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/position.h"
#include "support/print_position.h"

namespace support {

// The pane's rows, 1 to 25, as UTF-8 without trailing blanks.
using PaneRows = std::vector<std::string>;

struct PaneCursor {
  console::Position at;
  bool visible = false;
};

class TmuxPane {
 public:
  // Starts the server and a window named "main" running `sh` with a UTF-8
  // locale and the prompt "$ ".
  TmuxPane();
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // The folder for the test's own files.
  const std::string& dir() const { return dir_; }

  // Runs tmux on this server with the arguments, and gives its output.
  std::string tmux(std::vector<std::string> args) const;
  // Types the text as it is, into `window`.
  void type(const std::string& text, const std::string& window = "main") const;
  // Presses a key by its tmux name ("Enter", "C-c").
  void press(const std::string& key, const std::string& window = "main") const;

  PaneRows rows() const;
  PaneCursor cursor() const;
  // Polls the rows until `ready` holds or `limit` passes, or the test's
  // deadline (deadline.h), whichever comes first (then the test fails);
  // gives the last rows seen.
  PaneRows waitFor(const std::function<bool(const PaneRows&)>& ready,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const;
  PaneRows waitForRow(int row, const std::string& text) const;
  // The process id of the shell in the window.
  pid_t shellPid(const std::string& window = "main") const;

  static std::string dump(const PaneRows& rows);

 private:
  std::string dir_;
  std::string socket_;
};

// The process named `name` that is `root` itself or was started by it, at
// any depth; zombies do not count.
std::optional<pid_t> processInTree(pid_t root, const std::string& name);
// Whether the process has ended (gone, or a zombie not yet reaped).
bool processEnded(pid_t pid);
// Whether the process is stopped by a signal.
bool processStopped(pid_t pid);
// The whole content of a file; empty when it cannot be read.
std::string fileText(const std::string& path);
// The content of a file once it is not empty, looked at every 50 ms until
// `limit`; empty when it stays so.
std::string pollFileText(const std::string& path, std::chrono::milliseconds limit);

// Whether a row ends with the text: the shell may go on right after the
// game's last characters, on the same row.
bool hasRowEndingWith(const PaneRows& rows, const std::string& text);

}  // namespace support
