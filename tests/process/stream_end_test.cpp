// How the game's streams end: a reader that goes, a device that refuses its
// bytes, descriptors a parent left non-blocking. The game runs in a shell
// with no terminal; its own status goes to standard error as "game=N".

#include <gtest/gtest.h>

#include <string>

#include "support/game_texts.h"
#include "support/process_runner.h"
#include "values/cp866.h"

namespace {

using namespace values::literals;

std::string opening() {
  return support::streamOpening();
}

std::string gameStatus(const std::string& commandAndRedirections) {
  return "{ " + commandAndRedirections + "; echo game=$? >&2; }";
}

size_t count(const std::string& text, const std::string& piece) {
  size_t found = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++found;
  }
  return found;
}

TEST(StreamEnd, AGoneReaderOrARefusedWriteEndsAsInAFilter) {
  struct Case {
    const char* name;
    std::string command;
    std::string output;  // all of standard output
    std::string errors;  // all of standard error
  };
  const std::string full = "bulls-and-cows: write error: No space left on device\n";
  const Case cases[] = {
      {"endless input, the reader gone: SIGPIPE's end",
       "yes 1235 | " + gameStatus("\"$BC_BINARY\"") + " | head -c 100", opening().substr(0, 100),
       "game=141\n"},
      {"the same with SIGPIPE ignored: the write error and status 1",
       "trap '' PIPE; yes 1235 2>/dev/null | " + gameStatus("\"$BC_BINARY\"") + " | head -c 100",
       opening().substr(0, 100), "bulls-and-cows: write error: Broken pipe\ngame=1\n"},
      {"input of zero bytes, the reader gone",
       gameStatus("\"$BC_BINARY\" </dev/zero") + " | head -c 10", "**********", "game=141\n"},
      {"a full device: the game goes on, then the write error",
       "printf '0\\r\\n' | " + gameStatus("\"$BC_BINARY\" >/dev/full"), "", full + "game=1\n"},
      {"a full device and a fatal error: its status stays",
       "printf '1E400\\r\\n' | " + gameStatus("\"$BC_BINARY\" >/dev/full"), "",
       full + "game=255\n"},
      {"--help into a full device", gameStatus("\"$BC_BINARY\" --help >/dev/full"), "",
       full + "game=1\n"},
      {"--version into a full device", gameStatus("\"$BC_BINARY\" --version >/dev/full"), "",
       full + "game=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const support::ProcessResult result = support::runShell(c.command);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errorOutput, c.errors);
    EXPECT_FALSE(result.timedOut);
  }
}

// A parent that shares non-blocking pipes with the game: a read or a write
// that finds the pipe empty or full waits, and nothing is lost or taken as
// the end.
TEST(StreamEnd, NonBlockingPipesAreWaitedFor) {
  struct Case {
    const char* name;
    std::string command;
    size_t refusals;  // lines the game answers "Повторите ввод"
  };
  const Case cases[] = {
      // The answer is written only once the game has shown its first bytes,
      // when it is about to read, so its first read finds the pipe empty.
      {"standard input",
       "d=$(mktemp -d); mkfifo \"$d/in\"; exec 3<>\"$d/in\"; " +
           gameStatus("\"$BC_ODD_PARENT\" --nonblocking 0 \"$BC_BINARY\" <&3 3<&-") +
           " | { dd bs=1 count=1 2>/dev/null; printf '1\\r\\n0\\r\\n' >&3; cat; }; rm -r \"$d\"",
       1},
      // The reader starts late, so the game's output fills the pipe first;
      // what arrives does not depend on how late.
      {"standard output",
       "{ yes 1 | head -n 20000; echo 0; } | " +
           gameStatus("\"$BC_ODD_PARENT\" --nonblocking 1 \"$BC_BINARY\"") + " | { sleep 1; cat; }",
       20000},
  };
  const std::string gaveUp = "? 0\r\n"_cp866.str() + "Вы сдаётесь\r\n"_cp866.str();
  const std::string refused = "? 1\r\nПовторите ввод\r\n"_cp866.str();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const support::ProcessResult result = support::runShell(c.command);
    EXPECT_EQ(result.output.rfind(opening(), 0), 0u);
    EXPECT_TRUE(result.output.ends_with(gaveUp))
        << testing::PrintToString(result.output.substr(result.output.size() - 100));
    EXPECT_EQ(count(result.output, refused), c.refusals);
    EXPECT_EQ(result.errorOutput, "game=0\n");
  }
}

// A parent that ignores SIGCHLD would leave the game unable to wait for the
// printer's child: the game puts the signal back to its default action.
TEST(StreamEnd, AnIgnoredChildSignalIsPutBackToItsDefault) {
  const support::ProcessResult result = support::runShell(
      "\"$BC_ODD_PARENT\" --ignore 17 grep SigIgn /proc/self/status; "
      "d=$(mktemp -d); mkfifo \"$d/in\" \"$d/out\"; exec 3<>\"$d/in\"; "
      "\"$BC_ODD_PARENT\" --ignore 17 \"$BC_BINARY\" <&3 >\"$d/out\" & pid=$!; "
      "dd bs=1 count=1 <\"$d/out\" >/dev/null 2>&1; "  // the game has started
      "grep SigIgn /proc/$pid/status; kill $pid; rm -r \"$d\"");
  // The line of a program started the same way, then the game's: SIGCHLD is
  // signal 17, bit 16 of the mask.
  const auto childIgnored = [](const std::string& line) {
    return (std::stoull(line.substr(line.find(':') + 1), nullptr, 16) >> 16 & 1) == 1;
  };
  const size_t secondLine = result.output.find('\n') + 1;
  ASSERT_NE(result.output.find("SigIgn", secondLine), std::string::npos) << result.output;
  EXPECT_TRUE(childIgnored(result.output.substr(0, secondLine))) << result.output;
  EXPECT_FALSE(childIgnored(result.output.substr(secondLine))) << result.output;
}

}  // namespace
