// Line input: the prompt, the line end after Enter, the splitting into text
// items and "Redo from start", on the screen and through redirected streams.

#include "console/line_input/read_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/console_rig.h"
#include "support/fake_devices.h"
#include "support/screen_text.h"
#include "values/cp866.h"

namespace {

using console::Console;
using console::InputRequest;
using console::PrintEnding;
using support::FakeMachine;
using support::screenRow;
using namespace values::literals;

// Handed to every read here; only the end-of-input test looks at it again, through the offset in
// the thrown WayOut.
constexpr console::CallSite kSite{0x0001, 0x0042};

TEST(SplitTextItems, Table) {
  using Items = std::optional<std::vector<std::string>>;
  struct SplitCase {
    std::string line;
    int count;
    // An empty optional means the line is refused, which is not the same as accepting an empty
    // item: "a," into 2 gives "a" and "", while "a" into 2 is refused for having too few items.
    Items items;
  };
  // A comma inside quotes does not split, and blanks between the closing quote and the comma are
  // skipped, so "x,y" in quotes followed by " , z " gives x,y and z. Other text after a closing
  // quote refuses the line, but a quote in the middle of an unquoted item is an ordinary
  // character.
  const std::vector<SplitCase> cases = {
      {"1234", 1, Items{{"1234"}}},
      {"  1234  ", 1, Items{{"1234"}}},
      {" 0 ", 1, Items{{"0"}}},
      {"\t\n1234 \t", 1, Items{{"1234 \t"}}},  // only trailing spaces are cut
      {"\" 1234 \"", 1, Items{{" 1234 "}}},
      {"\"12\"  ", 1, Items{{"12"}}},
      {"\"12", 1, Items{{"12"}}},
      {"\"", 1, Items{{""}}},
      {"", 1, Items{{""}}},
      {"   ", 1, Items{{""}}},
      {"ab\"c", 1, Items{{"ab\"c"}}},
      {"12,34", 1, std::nullopt},
      {"1234,", 1, std::nullopt},
      {"\"12\"34", 1, std::nullopt},
      {"a, b", 2, Items{{"a", "b"}}},
      {"\"x,y\" , z ", 2, Items{{"x,y", "z"}}},
      {"a,", 2, Items{{"a", ""}}},
      {"a", 2, std::nullopt},
      {"a,b,c", 2, std::nullopt},
  };
  for (const SplitCase& t : cases) {
    SCOPED_TRACE(testing::PrintToString(t.line) + " into " + std::to_string(t.count));
    const auto items = console::splitTextItems(t.line, t.count);
    // Once both sides agree on having a value, the single check below is enough to keep either
    // optional from being read while empty.
    ASSERT_EQ(items.has_value(), t.items.has_value());
    if (!items) continue;
    std::vector<std::string> got;
    for (const values::Text& item : *items) got.emplace_back(item.bytes());
    EXPECT_EQ(got, *t.items);
  }
}

// Every line of up to five characters from letters, blanks, commas and
// quotes gives the same single item whichever way it is read.
TEST(SplitTextItems, SingleItemAgreesWithTheSplit) {
  constexpr std::string_view kAlphabet = "a1 \t\n,\"";
  std::string line;
  for (std::size_t length = 0; length <= 5; ++length) {
    // One alphabet index for each place in the line, counted up like the digits of a base 7
    // number. Length 0 leaves it empty, so the empty line is tried once; all lengths together give
    // 19608 lines.
    std::vector<std::size_t> at(length, 0);
    for (;;) {
      line.clear();
      for (const std::size_t i : at) line.push_back(kAlphabet[i]);
      const auto split = console::splitTextItems(line, 1);
      // toSingleTextItem works in place: it cuts the text down to the item when it accepts the
      // line and must leave every byte as it was when it refuses.
      values::Text single(line);
      const bool hasItem = console::toSingleTextItem(single);
      ASSERT_EQ(hasItem, split.has_value()) << testing::PrintToString(line);
      if (hasItem) {
        ASSERT_EQ(single.bytes(), split->front().bytes()) << testing::PrintToString(line);
      } else {
        ASSERT_EQ(single.bytes(), line) << testing::PrintToString(line);
      }
      // Steps to the next line: trailing places at the last symbol go back to 0 and the place
      // before them goes up by one. With two places, {0, 6} becomes {1, 0}; after {6, 6} no place
      // is left and this length is done.
      std::size_t i = length;
      while (i > 0 && at[i - 1] + 1 == kAlphabet.size()) at[--i] = 0;
      if (i == 0) break;
      ++at[i - 1];
    }
  }
}

// The console keyboard and screen; keys are pressed one at a time.
struct KeyboardRig {
  // The stream flag has to be set after machine exists and before assembly is built from it, hence
  // the helper inside the initializer. This relies on machine being declared before assembly, and
  // console, a reference into assembly, after both.
  explicit KeyboardRig(bool outputIsStream = false)
      : assembly(withStream(machine, outputIsStream)), console(assembly.console) {}
  static FakeMachine& withStream(FakeMachine& machine, bool outputIsStream) {
    machine.outputIsStream = outputIsStream;
    return machine;
  }
  // Keys are only queued here, so a test types everything, with "\r" as Enter, before it calls
  // read.
  void type(std::string_view chars) {
    for (const char c : chars) machine.keys.later.push_back(console::characterKey(c));
  }
  void press(console::Key key) { machine.keys.later.push_back(console::namedKey(key)); }
  std::string read(const InputRequest& request = {}) { return assembly.readLine(request, kSite); }
  std::string row(int r) const { return screenRow(machine.screen, r); }
  console::Position position() const { return assembly.position(); }

  FakeMachine machine;
  support::ConsoleRig assembly;
  Console& console;
};

// The row keeps the two typed blanks after the "? " prompt, while the returned item has lost them.
TEST(ReadLine, PromptLineAndLineEnd) {
  KeyboardRig rig;
  rig.type("  1234\r");
  EXPECT_EQ(rig.read(), "1234");
  EXPECT_EQ(rig.row(1), "?   1234");
  EXPECT_EQ(rig.position(), (console::Position{2, 1}));
}

// The comma makes two items where one is wanted. Enter ends row 1 and a further line end leaves
// row 2 blank before the message, so the second prompt lands on row 4.
TEST(ReadLine, RefusedLineIsAskedForAgain) {
  KeyboardRig rig;
  rig.type("12,34\r1234\r");
  EXPECT_EQ(rig.read(), "1234");
  EXPECT_EQ(rig.row(1), "? 12,34");
  EXPECT_EQ(rig.row(2), "");
  EXPECT_EQ(rig.row(3), "Redo from start");
  EXPECT_EQ(rig.row(4), "? 1234");
  EXPECT_EQ(rig.position(), (console::Position{5, 1}));
}

// Three prompt characters and two typed ones fill columns 1 to 5; without a line end the cursor
// stays on row 1 at column 6.
TEST(ReadLine, RequestFlags) {
  KeyboardRig rig;
  rig.type("12\r");
  InputRequest request;
  request.prompt = "Ход"_cp866.text();
  request.noQuestionMark = true;
  request.noLineEnd = true;
  EXPECT_EQ(rig.read(request), "12");
  EXPECT_EQ(rig.row(1), "Ход12");
  EXPECT_EQ(rig.position(), (console::Position{1, 6}));
}

// Output after the line goes on from the row below the cursor's row at Enter.
TEST(ReadLine, OutputAfterAWrappedLine) {
  // The "? " prompt and 78 characters fill the 80 columns of row 1, so the cursor is already on
  // row 2 at Enter and the next output starts on row 3.
  KeyboardRig full;
  full.type(std::string(78, 'f') + "\r");
  full.read();
  full.console.printText("next"_cp866.text(), PrintEnding::lineEnd);
  EXPECT_EQ(full.row(2), "");
  EXPECT_EQ(full.row(3), "next");

  KeyboardRig wrapped;
  // The 22 b's wrap onto row 2, but Home takes the cursor back to row 1. Enter therefore leads to
  // row 2, where X replaces the first b and 21 remain. The whole line is still returned, wherever
  // the cursor was.
  wrapped.type(std::string(78, 'a') + std::string(22, 'b'));
  wrapped.press(console::Key::home);
  wrapped.type("\r");
  EXPECT_EQ(wrapped.read().size(), 100u);
  wrapped.console.printText("X"_cp866.text(), PrintEnding::noEnding);
  EXPECT_EQ(wrapped.row(2), "X" + std::string(21, 'b'));
}

// Output redirected, keys from the keyboard: the stream gets the prompt,
// the line and its end; the screen showed the echo and ends its line too.
TEST(ReadLine, RedirectedOutputWithKeyboard) {
  KeyboardRig rig(true);
  rig.type("12,3\r1234\r");
  EXPECT_EQ(rig.read(), "1234");
  EXPECT_EQ(rig.machine.output.bytes, "? 12,3\r\n\r\nRedo from start\r\n? 1234\r\n");
  // The screen has only the typed characters: the prompts, the blank line and the message went to
  // the stream alone, so the second attempt is on row 2.
  EXPECT_EQ(rig.row(1), "12,3");
  EXPECT_EQ(rig.row(2), "1234");
  EXPECT_EQ(rig.position(), (console::Position{3, 1}));
}

struct StreamCase {
  const char* name;
  bool outputIsStream;
  std::string bytes;
  std::string item;
  std::string output;
  // Row 1 of the screen after the read, empty when the output goes to the stream.
  std::string row1;
};

// With both streams redirected, the line read is written out after its prompt, and its single LF
// comes out as CR LF.
TEST(ReadLine, RedirectedInput) {
  const std::vector<StreamCase> cases = {
      {"both redirected: a transcript", true, "12,34\n1234\n", "1234",
       "? 12,34\r\n\r\nRedo from start\r\n? 1234\r\n", ""},
      {"screen output", false, "1234\r\n", "1234", "", "? 1234"},
  };
  for (const StreamCase& t : cases) {
    SCOPED_TRACE(t.name);
    FakeMachine machine;
    machine.inputIsStream = true;
    machine.outputIsStream = t.outputIsStream;
    machine.input.bytes = t.bytes;
    support::ConsoleRig rig(machine);
    EXPECT_EQ(rig.readLine({}, kSite), t.item);
    EXPECT_EQ(machine.output.bytes, t.output);
    EXPECT_EQ(screenRow(machine.screen, 1), t.row1);
  }
}

TEST(ReadLine, EndOfInputAfterARefusedLine) {
  FakeMachine machine;
  machine.inputIsStream = true;
  machine.outputIsStream = true;
  machine.input.bytes = "1,2\r";
  support::ConsoleRig rig(machine);
  // The refused line uses up the input, so the second attempt finds the end and leaves by an
  // exception. A normal return has to be failed explicitly, or the checks in the handler would be
  // skipped unnoticed.
  try {
    rig.readLine({}, kSite);
    ADD_FAILURE() << "a line was given";
  } catch (const console::WayOut& way) {
    EXPECT_EQ(way.kind, console::WayOutKind::fatalError);
    EXPECT_EQ(way.error, values::ErrorNumber::inputPastEndOfFile);
    EXPECT_EQ(way.site.offset, kSite.offset);
  }
  // The second prompt is written before the end of the input is met, and no line end follows it.
  EXPECT_EQ(machine.output.bytes, "? 1,2\r\n\r\nRedo from start\r\n? ");
}

}  // namespace
