// What a typed key costs the game in system calls, in a real terminal (a
// tmux pane, TERM=xterm-256color), read from strace: from the epoll_wait
// that returns the key to the next one that sleeps.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/process_runner.h"
#include "support/tmux_pane.h"
#include "support/tools.h"

namespace {

// The call of one trace line ("read(3, \"1\", 1) = 1" gives "read"), and
// whether it is a wait that sleeps with no limit.
std::string callOf(const std::string& line) {
  return line.substr(0, line.find('('));
}

bool sleepsForEver(const std::string& line) {
  return line.starts_with("epoll_wait(") && line.find(", -1)") != std::string::npos;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// For each key read from the terminal (a one-byte read that returns it), the
// calls from the wait that returned it up to the next wait that sleeps.
std::vector<std::pair<std::string, std::vector<std::string>>> costs(const std::string& trace) {
  static const std::regex keyRead(R"re(^read\(\d+, "([^"]+)", 1\)\s+= 1)re");
  const std::vector<std::string> all = lines(trace);
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (std::size_t i = 1; i < all.size(); ++i) {
    std::smatch key;
    if (!std::regex_search(all[i], key, keyRead) || !sleepsForEver(all[i - 1])) continue;
    std::vector<std::string> calls{callOf(all[i - 1])};
    for (std::size_t j = i; j < all.size() && !sleepsForEver(all[j]); ++j) {
      calls.push_back(callOf(all[j]));
    }
    out.emplace_back(key[1], calls);
  }
  return out;
}

TEST(KeyCostTmux, ATypedKeyCostsTheWaitOneReadOneQueueLookAndOneWrite) {
  BC_NEED_TOOL("tmux");
  BC_NEED_TOOL("strace");
  BC_NEED_PLAIN_GAME();
  support::TmuxPane pane;
  const std::string trace = pane.dir() + "/trace";
  pane.type("TERM=xterm-256color strace -e trace=all -o " + trace + " " + support::gameBinary() +
            "; echo status=$?");
  pane.press("Enter");
  pane.waitForRow(5, "?");
  // Each key is typed once the one before is shown: each is its own wake.
  const struct {
    const char* key;  // as tmux names it
    const char* shown;
  } typed[] = {{"1", "? 1"}, {"2", "? 12"}, {"3", "? 123"}, {"BSpace", "? 12"}, {"4", "? 124"}};
  for (const auto& t : typed) {
    pane.press(t.key);
    pane.waitForRow(5, t.shown);
  }
  pane.press("C-c");
  pane.waitFor([](const support::PaneRows& rows) {
    return support::hasRowEndingWith(rows, "Hit any key to return to system");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // past the hold's pause
  pane.press("x");
  pane.waitFor([](const support::PaneRows& rows) {
    for (const std::string& row : rows) {
      if (row.starts_with("status=")) return true;
    }
    return false;
  });

  const std::vector<std::string> expected{"epoll_wait", "read", "ioctl", "write"};
  auto seen = costs(support::fileText(trace));
  // The terminal's answers to the start's query come first.
  while (!seen.empty() && seen.front().first != "1") seen.erase(seen.begin());
  const std::vector<std::string> keys{"1", "2", "3", "\\177", "4"};
  ASSERT_GE(seen.size(), keys.size()) << support::fileText(trace);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    EXPECT_EQ(seen[i].first, keys[i]);
    EXPECT_EQ(seen[i].second, expected);
  }
}

}  // namespace
