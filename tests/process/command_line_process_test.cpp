// The command line and the stream codeset variable, through pipes: what each
// gives on standard output and standard error, and the exit status.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_texts.h"
#include "support/process_runner.h"
#include "support/tools.h"
#include "values/cp866.h"

namespace {

using namespace values::literals;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string sourceFile(const std::string& name) {
  return readFile(support::sourceDirectory() + "/" + name);
}

// The version in the top-level project() call.
std::string projectVersion() {
  const std::string cmake = sourceFile("CMakeLists.txt");
  std::smatch match;
  if (!std::regex_search(cmake, match,
                         std::regex(R"(project\(bulls_and_cows VERSION ([0-9.]+))"))) {
    return "no version in CMakeLists.txt";
  }
  return match[1];
}

struct Finished {
  std::string output;
  std::string errors;
  int exitStatus = -1;
};

Finished run(const std::string& input, const support::ProcessOptions& options) {
  const support::ProcessResult result = support::runGame(input, options);
  return {result.output, result.errorOutput, result.exitStatus};
}

const std::string kUsage = "usage: bulls-and-cows [--help | --version]\n";

std::string refusal(const std::string& value) {
  return "bulls-and-cows: BULLS_AND_COWS_CODESET=" + value +
         " names no ASCII-compatible codeset that iconv knows\n";
}

// The opening in UTF-8, as the codeset variable's UTF-8 writes it.
const std::string kUtf8Opening = support::kBanner + "\r\n\r\n" + support::kRules + "\r\n";

// A game given up at once, as code page 866 writes it.
const std::string kGivenUp = support::cp866(kUtf8Opening + "\r\n? 0\r\nВы сдаётесь\r\n");

// A whole game in UTF-8 for the secret 7641: a refused line with a Russian
// letter, and a ♪ before the winning guess, which beeps.
const std::string kUtf8Input = "1234\r\n12й34\r\n♪7641\r\n";
const std::string kUtf8Game = kUtf8Opening +
                              "\r\n? 1234\r\nБыки: 0       Коровы: 2 \r\n"
                              "\r\n? 12й34\r\nПовторите ввод\r\n"
                              "\r\n? \a7641\r\nВы угадали за 2 хода\r\n";

// The UTF-8 text as ASCII shows it: "?" for each character beyond it.
std::string asAscii(const std::string& utf8) {
  std::string shown;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) shown += c;
    if (byte >= 0xC0) shown += '?';
  }
  return shown;
}

// The same given up in ASCII, which has no Cyrillic letters.
const std::string kAsciiGivenUp = asAscii(kUtf8Opening + "\r\n? 0\r\nВы сдаётесь\r\n");

std::string versionText() {
  return "bulls-and-cows " + projectVersion() +
         "\nCopyright (c) 2026 The bulls-and-cows developers; MIT License.\n";
}

TEST(CommandLineProcess, ArgumentsAndCodesetVariable) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string input;
    std::string output;  // for --help, the start of standard output
    std::string errors;
    int exitStatus;
  };
  const std::string kCodeset = "BULLS_AND_COWS_CODESET=";
  const Case cases[] = {
      {{"--"}, {}, "0\r\n", kGivenUp, "", 0},
      {{"--help"}, {}, "", kUsage + "\n", "", 0},
      {{"--version"}, {}, "", versionText(), "", 0},
      {{"-h"}, {}, "0\r\n", "", kUsage, 2},
      {{"--help", "extra"}, {}, "0\r\n", "", kUsage, 2},
      {{"--", "--help"}, {}, "0\r\n", "", kUsage, 2},
      {{"--version", "--version"}, {}, "0\r\n", "", kUsage, 2},
      {{""}, {}, "0\r\n", "", kUsage, 2},
      {{"\xff\xfe"}, {}, "0\r\n", "", kUsage, 2},
      {{}, {kCodeset}, "0\r\n", "", refusal(""), 2},
      {{}, {kCodeset + "NO-SUCH-CODESET"}, "0\r\n", "", refusal("NO-SUCH-CODESET"), 2},
      {{}, {kCodeset + "UTF-16"}, "0\r\n", "", refusal("UTF-16"), 2},
      {{}, {kCodeset + "\xd0\xb9"}, "0\r\n", "", refusal("??"), 2},
      // The command line is answered first.
      {{"-h"}, {kCodeset + "UTF-16"}, "0\r\n", "", kUsage, 2},
      {{"--version"}, {kCodeset + "UTF-16"}, "", versionText(), "", 0},
      {{}, {kCodeset + "UTF-8"}, kUtf8Input, kUtf8Game, "", 0},
      {{"--"}, {kCodeset + "ascii"}, "0\r\n", kAsciiGivenUp, "", 0},
  };
  for (const Case& c : cases) {
    support::ProcessOptions options;
    // A game needs the frozen clock: its secret is then 7641, and no restart
    // prints the opening twice.
    if (c.output.starts_with("*****")) {
      if (!support::haveFaketime() || support::sanitizedGame()) continue;
      options.frozenTime = "2026-12-22 00:00:00";
    }
    options.arguments = c.arguments;
    options.environment = c.environment;
    const Finished result = run(c.input, options);
    const std::string what =
        testing::PrintToString(c.arguments) + " " + testing::PrintToString(c.environment);
    if (c.arguments == std::vector<std::string>{"--help"}) {
      EXPECT_EQ(result.output.substr(0, c.output.size()), c.output) << what;
    } else {
      EXPECT_EQ(result.output, c.output) << what;
    }
    EXPECT_EQ(result.errors, c.errors) << what;
    EXPECT_EQ(result.exitStatus, c.exitStatus) << what;
  }
}

// The help is plain ASCII for any terminal and names every exit status and
// both variables.
TEST(CommandLineProcess, HelpNamesTheExitStatusesAndVariables) {
  support::ProcessOptions options;
  options.arguments = {"--help"};
  const Finished result = run("", options);
  ASSERT_EQ(result.exitStatus, 0);
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
    for (const char c : line) EXPECT_TRUE(c >= ' ' && c <= '~') << line;
  }
  for (const char* needed : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  255 ", "\n  141 ", "\n  128+n ",
                             "NO87", "BULLS_AND_COWS_CODESET", "no options"}) {
    EXPECT_NE(result.output.find(needed), std::string::npos) << testing::PrintToString(needed);
  }
}

// The line of `text` that starts at the first `marker`.
std::string lineAt(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  if (at == std::string::npos) return "no " + marker;
  return text.substr(at, text.find('\n', at) - at);
}

// One release: the latest in CHANGELOG.md is project()'s version, which
// --version shows, and the manual page's title line and the metainfo's
// newest release carry its number and its date.
TEST(CommandLineProcess, TheVersionIsTheLatestReleaseEverywhere) {
  std::smatch latest;
  const std::string changelog = sourceFile("CHANGELOG.md");
  ASSERT_TRUE(std::regex_search(changelog, latest,
                                std::regex(R"(\n## \[([0-9]+\.[0-9]+\.[0-9]+)\] - ([0-9-]+)\n)")))
      << "no release in CHANGELOG.md";
  const std::string version = latest[1];
  const std::string date = latest[2];
  EXPECT_EQ(projectVersion(), version);
  support::ProcessOptions options;
  options.arguments = {"--version"};
  EXPECT_EQ(lineAt(run("", options).output, "bulls-and-cows"), "bulls-and-cows " + version);
  const struct {
    const char* file;
    const char* marker;
    std::string line;
  } places[] = {
      {"doc/bulls-and-cows.6", ".TH ",
       ".TH BULLS-AND-COWS 6 " + date + " \"bulls-and-cows " + version + "\" \"Games Manual\""},
      {"data/io.github.bulls_and_cows.metainfo.xml", "<release ",
       "<release version=\"" + version + "\" date=\"" + date + "\"/>"},
  };
  for (const auto& place : places) {
    EXPECT_EQ(lineAt(sourceFile(place.file), place.marker), place.line) << place.file;
  }
}

}  // namespace
