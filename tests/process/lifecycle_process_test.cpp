// The game's end seen from a shell script that shares its redirected input:
// what the game read but did not use is given back, so the next reader of
// the file starts right after the game's last line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/process_runner.h"
#include "support/temp_dir.h"
#include "values/cp866.h"

namespace {

using namespace values::literals;

TEST(LifecycleProcess, InputTheGameDidNotUseIsLeftForTheNextReader) {
  struct Case {
    const char* name;
    std::string input;
    std::string gameEnd;  // the last bytes the game writes
    int gameStatus;
    std::string rest;  // what the next reader finds
  };
  constexpr auto kGaveUp = "Вы сдаётесь\r\n"_cp866;
  const std::string gaveUp(kGaveUp.view());
  const std::string block(6000, 'z');  // more than one block of the game's reads
  const Case cases[] = {
      {"after giving up", "0\nrest of the file\n", gaveUp, 0, "rest of the file\n"},
      {"past the first block", "1234\n0\n" + block + "\n", gaveUp, 0, block + "\n"},
      {"after a break",
       "12\x03"
       "after the break\n",
       "*Break*", 0, "after the break\n"},
      {"after a fatal error", "1E400\nnext\n", "\r\n", 255, "next\n"},
  };
  const support::TempDir dir;
  const std::string file = dir.file("moves.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file, std::ios::binary) << c.input;
    const support::ProcessResult run =
        support::runShell("(\"$BC_BINARY\"; echo \" status=$?\"; cat) <" + file);
    EXPECT_TRUE(
        run.output.ends_with(c.gameEnd + " status=" + std::to_string(c.gameStatus) + "\n" + c.rest))
        << testing::PrintToString(
               run.output.substr(run.output.size() > 200 ? run.output.size() - 200 : 0));
    EXPECT_EQ(run.exitStatus, 0);
  }
}

// With no terminal (as in CI, where TERM=dumb is common) a terminal type
// without cursor addressing changes nothing.
TEST(LifecycleProcess, DumbTerminalTypeWithoutATerminalChangesNothing) {
  const support::ProcessResult result =
      support::runShell("printf '0\\r\\n' | TERM=dumb \"$BC_BINARY\" 2>&1; echo status=$?");
  EXPECT_NE(result.output.find("Вы сдаётесь\r\n"_cp866.str()), std::string::npos) << result.output;
  EXPECT_TRUE(result.output.ends_with("status=0\n")) << result.output;
}

}  // namespace
