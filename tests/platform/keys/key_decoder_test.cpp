/*
 * Feeds terminal byte strings to a KeyDecoder and compares the key events that come out with
 * hand-written lists. Table rows go through decode(), which plays a row's chunks at their times on
 * an artificial clock, fires the timeout after the last one and checks that nothing stays held.
 * Other tests drive the decoder directly where its state between calls matters: the Esc deadline,
 * sequences registered beforehand, reset(), and position reports, which count as replies only
 * while one is owed. Times are always passed in, so no test sleeps or reads a real clock. Each row
 * gets a new decoder and so cannot depend on the row before it.
 */
#include "platform/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "support/key_names.h"
#include "values/cp866.h"

namespace platform {
namespace {

using console::Key;
using console::KeyEvent;
using namespace values::literals;
using Ms = std::chrono::milliseconds;

// The code is one of code page 866, not the byte the terminal sent: under KOI8-R the input 0xE1 is
// expected as ch(0x80).
KeyEvent ch(values::Byte code) {
  return console::characterKey(code);
}
KeyEvent key(Key k) {
  return console::namedKey(k);
}
// Only sets the flag and does not translate the key, so the caller names the Ctrl variant itself:
// Ctrl+Left is withCtrl(Key::ctrlLeft). A Ctrl combination without a key of its own, such as
// Ctrl+Up, is withCtrl(Key::unknown).
KeyEvent withCtrl(Key k) {
  KeyEvent e = key(k);
  e.ctrl = true;
  return e;
}
KeyEvent withAlt(Key k) {
  KeyEvent e = key(k);
  e.alt = true;
  return e;
}
// The flags are kept even where the key is unknown: Esc [ 1 ; 7 C gives withCtrlAlt(Key::unknown),
// not a bare unknown key.
KeyEvent withCtrlAlt(Key k) {
  KeyEvent e = withCtrl(k);
  e.alt = true;
  return e;
}
// Input without a meaning still gives an event, one for a whole sequence and not one per byte.
// These two constants must stay above kCases, which copies them: objects at namespace scope are
// initialized in the order of their definitions within a file.
const KeyEvent kUnknown = key(Key::unknown);
// Alt with a character loses the character: Esc x and Esc б both give this same event.
const KeyEvent kAltUnknown = withAlt(Key::unknown);

// Expects text already converted to code page 866, where a byte is a character. "Быки ёЁ"
// therefore gives seven events, though the same text is 13 bytes in the UTF-8 input.
std::vector<KeyEvent> chars(std::string_view cp866) {
  std::vector<KeyEvent> keys;
  for (char c : cp866) keys.push_back(ch(static_cast<values::Byte>(c)));
  return keys;
}

// Bytes that arrive together, `atMs` after the first ones.
struct Chunk {
  // A std::string and not a char pointer, since the NUL row holds a zero byte that would end a C
  // string.
  std::string bytes;
  // Counted from kStart and not from the previous chunk: 0, 20, 40 means two gaps of 20 ms.
  int atMs = 0;
};

// A fixed moment makes the runs repeatable, and the added hour keeps it apart from a default-made
// time point.
const KeyDecoder::Clock::time_point kStart =
    KeyDecoder::Clock::time_point{} + std::chrono::hours(1);

// Feeds the chunks at their times, then lets the timeout pass after the last.
std::vector<KeyEvent> decode(KeyDecoder& decoder, const std::vector<Chunk>& input) {
  std::vector<KeyEvent> keys;
  auto now = kStart;
  for (const Chunk& chunk : input) {
    now = kStart + Ms(chunk.atMs);
    // Where char is signed, 0xd0 would be negative; the cast hands it over as 208. All bytes of a
    // chunk get the same time, so no timeout can pass inside it.
    for (char c : chunk.bytes) decoder.feed(static_cast<unsigned char>(c), now, keys);
  }
  // The deadline itself counts as passed, so the exact timeout after the last chunk is enough to
  // flush what is held: a lone Esc becomes ch(27), and Esc [ 1 ; 5 without its final byte becomes
  // kUnknown.
  decoder.expire(now + KeyDecoder::kEscapeTimeout, keys);
  // Checked here so that every decoded input must end with nothing held, without a field for it in
  // the tables.
  EXPECT_FALSE(decoder.pending());
  return keys;
}

struct Case {
  // Goes into the failure message through SCOPED_TRACE, as all rows share one assertion.
  const char* name;
  std::vector<Chunk> input;
  // The whole list is compared in order, so an event too many fails as well. That is how rows show
  // that paste markers and device attributes add nothing.
  std::vector<KeyEvent> keys;
};

// The modifier number is 1 plus Shift 1, Alt 2 and Ctrl 4. So 6 is Ctrl+Shift, and Esc [ 1 ; 6 D
// gives the same event as 5 does, since Shift is dropped; 7 is Ctrl+Alt. The byte that breaks a
// sequence is decoded afresh: Esc [ 1 ; 5 CR gives kUnknown, then ch(13). Esc [ M takes three more
// raw bytes as its report. A literal is split after a hex escape when a hex digit follows, since
// "\xd0A" would be read as one escape.
const std::vector<Case> kCases = {
    // Plain bytes.
    {"digits and Enter", {{"12\r"}}, {ch('1'), ch('2'), ch(13)}},
    {"control codes are characters", {{"\t\x03\x08\x1d"}}, {ch(9), ch(3), ch(8), ch(29)}},
    {"NUL", {{std::string(1, '\0')}}, {ch(0)}},
    {"DEL is Backspace", {{"\x7f"}}, {ch(8)}},
    // UTF-8.
    {"Cyrillic", {{"Быки ёЁ"}}, chars("Быки ёЁ"_cp866.view())},
    {"box drawing, and the house picture is 127, not Backspace",
     {{"─⌂"}},
     chars("─⌂"_cp866.view())},
    {"character outside the code page", {{"€ы"}}, {kUnknown, chars("ы"_cp866.view())[0]}},
    {"four-byte character", {{"😀1"}}, {kUnknown, ch('1')}},
    {"stray continuation and bad leads", {{"\x80\xc0\xff"}}, {kUnknown, kUnknown, kUnknown}},
    {"overlong form and surrogate",
     {{"\xe0\x80\xed\xa0"}},
     {kUnknown, kUnknown, kUnknown, kUnknown}},
    {"cut character keeps the next byte",
     {{"\xd0"
       "A"}},
     {kUnknown, ch('A')}},
    {"character cut off at the end", {{"\xd0\x91\xd0"}}, {chars("Б"_cp866.view())[0], kUnknown}},
    {"character split across reads", {{"\xd0", 0}, {"\x91", 10}}, chars("Б"_cp866.view())},
    // xterm, vt220 and the linux console.
    {"cursor keys",
     {{"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F"}},
     {key(Key::up), key(Key::down), key(Key::right), key(Key::left), key(Key::home),
      key(Key::end)}},
    {"application mode",
     {{"\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF\x1bOP\x1bOS"}},
     {key(Key::up), key(Key::down), key(Key::right), key(Key::left), key(Key::home), key(Key::end),
      key(Key::f1), key(Key::f4)}},
    {"st without keypad mode: Esc [ P is F1 (as under the keyboard protocol), Esc [ 4 h nothing",
     {{"\x1b[P\x1b[4h"}},
     {key(Key::f1), kUnknown}},
    {"editing keys",
     {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}},
     {key(Key::insert), key(Key::del), key(Key::pageUp), key(Key::pageDown)}},
    {"function keys",
     {{"\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~"}},
     {key(Key::f5), key(Key::f6), key(Key::f10), key(Key::f11), key(Key::f12)}},
    {"linux console",
     {{"\x1b[1~\x1b[4~\x1b[[A\x1b[[E"}},
     {key(Key::home), key(Key::end), key(Key::f1), key(Key::f5)}},
    {"rxvt",
     {{"\x1b[7~\x1b[8~\x1b[11~\x1b[14~\x1bOd\x1bOc\x1b[7^\x1b[8^\x1b[6^\x1b[3$\x1b[a"}},
     {key(Key::home), key(Key::end), key(Key::f1), key(Key::f4), withCtrl(Key::ctrlLeft),
      withCtrl(Key::ctrlRight), withCtrl(Key::ctrlHome), withCtrl(Key::ctrlEnd),
      withCtrl(Key::ctrlPageDown), key(Key::del), key(Key::up)}},
    // The keypad in transmit mode: NumLock on sends the digits and the point
    // as characters, NumLock off these codes, read by the labels under the
    // digits (rxvt-unicode, mlterm, zutty, tmux; st's arrows).
    {"keypad editing and cursor keys by their labels",
     {{"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOv\x1bOw\x1bOx\x1bOy\x1bOn"}},
     {key(Key::insert), key(Key::end), key(Key::down), key(Key::pageDown), key(Key::left),
      key(Key::right), key(Key::home), key(Key::up), key(Key::pageUp), key(Key::del)}},
    {"the centre key means nothing in its three forms, and the next byte is kept",
     {{"\x1bOu\x1bOE\x1b[E5"}},
     {kUnknown, kUnknown, kUnknown, ch('5')}},
    {"keypad Enter, comma and operators",
     {{"\x1bOM\x1bOl\x1bOk\x1bOm\x1bOj\x1bOo\x1bOX"}},
     {ch(13), ch(','), ch('+'), ch('-'), ch('*'), ch('/'), ch('=')}},
    {"a keypad form split across reads", {{"\x1bO", 0}, {"q", 10}}, {key(Key::end)}},
    // Modifiers.
    {"Ctrl keys of the editor",
     {{"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[6;5~"}},
     {withCtrl(Key::ctrlLeft), withCtrl(Key::ctrlRight), withCtrl(Key::ctrlHome),
      withCtrl(Key::ctrlEnd), withCtrl(Key::ctrlPageDown)}},
    {"Ctrl with other keys: Del, Ins and F1 keep theirs, the rest mean nothing",
     {{"\x1b[1;5A\x1b[5;5~\x1b[3;5~\x1b[2;5~\x1b[1;5P"}},
     {withCtrl(Key::unknown), withCtrl(Key::unknown), withCtrl(Key::del), withCtrl(Key::insert),
      withCtrl(Key::f1)}},
    {"Shift, Alt and combinations",
     {{"\x1b[1;2D\x1b[1;3D\x1b[1;6D\x1b[1;7C\x1b[1;8H"}},
     {key(Key::left), withAlt(Key::left), withCtrl(Key::ctrlLeft), withCtrlAlt(Key::unknown),
      withCtrlAlt(Key::unknown)}},
    {"older forms with the modifier alone",
     {{"\x1bO5D\x1b[5C"}},
     {withCtrl(Key::ctrlLeft), withCtrl(Key::ctrlRight)}},
    // Sequences without a meaning.
    {"unknown sequences are one key each",
     {{"\x1b[99~\x1b[Z\x1b[1;5;7A\x1b[1;97D\x1bOz"}},
     {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown}},
    {"mouse and focus reports are one key each, device attributes none",
     {{"\x1b[<0;10;20M\x1b[M !!\x1b[I\x1b[?1;2c"}},
     {kUnknown, kUnknown, kUnknown}},
    {"the byte after an unknown sequence is kept", {{"\x1b[99~5"}}, {kUnknown, ch('5')}},
    {"paste markers give nothing", {{"\x1b[200~12\x1b[201~"}}, {ch('1'), ch('2')}},
    {"a control byte breaks a sequence", {{"\x1b[1;5\r"}}, {kUnknown, ch(13)}},
    {"an Esc breaks a sequence", {{"\x1b[1\x1b[A"}}, {kUnknown, key(Key::up)}},
    {"a character breaks a sequence", {{"\x1b[1б"}}, {kUnknown, chars("б"_cp866.view())[0]}},
    {"cut-off CSI", {{"\x1b[1;5"}}, {kUnknown}},
    {"cut-off SS3", {{"\x1bO"}}, {kUnknown}},
    {"cut-off linux function key", {{"\x1b[["}}, {kUnknown}},
    {"cut-off mouse report", {{"\x1b[M !"}}, {kUnknown}},
    {"overlong CSI", {{"\x1b[" + std::string(5000, '1') + "~x"}}, {kUnknown, ch('x')}},
    {"overlong CSI broken by Enter",
     {{"\x1b[" + std::string(100, ';') + "\r"}},
     {kUnknown, ch(13)}},
    // Esc.
    {"Esc alone", {{"\x1b"}}, {ch(27)}},
    {"Esc twice", {{"\x1b\x1b"}}, {ch(27), ch(27)}},
    {"Esc and a control key", {{"\x1b\r"}}, {ch(27), ch(13)}},
    {"Alt with a character", {{"\x1bx\x1bб\x1b\x7f"}}, {kAltUnknown, kAltUnknown, kAltUnknown}},
    // Esc before a whole sequence: Alt sent as a prefix (rxvt-unicode).
    {"Alt with Left, Right, Home and End as a prefix",
     {{"\x1b\x1b[D\x1b\x1b[C\x1b\x1b[7~\x1b\x1b[8~\x1b\x1bOw"}},
     {withAlt(Key::left), withAlt(Key::right), withAlt(Key::home), withAlt(Key::end),
      withAlt(Key::home)}},
    {"Alt as a prefix with other keys means nothing",
     {{"\x1b\x1b[A\x1b\x1b[3~\x1b\x1b[11~\x1b\x1bOM\x1b\x1b[1;5D\x1b\x1b[99~"}},
     {kAltUnknown, kAltUnknown, kAltUnknown, kAltUnknown, withCtrlAlt(Key::unknown), kAltUnknown}},
    {"Alt as a prefix with a sequence broken by Enter keeps the Enter",
     {{"\x1b\x1b[1\r"}},
     {kAltUnknown, ch(13)}},
    {"Esc before a reply or a paste marker is an Esc",
     {{"\x1b\x1b[?1u\x1b\x1b[200~1\x1b[201~"}},
     {ch(27), ch(27), ch('1')}},
    {"Esc, then Alt with a character", {{"\x1b\x1bx"}}, {ch(27), kAltUnknown}},
    {"Esc three times", {{"\x1b\x1b\x1b"}}, {ch(27), ch(27), ch(27)}},
    {"Esc before a cut-off sequence", {{"\x1b\x1b[1;5"}}, {ch(27), kUnknown}},
    // Time.
    {"sequence split across reads",
     {{"\x1b", 0}, {"[", 10}, {"1;5", 20}, {"D", 30}},
     {withCtrl(Key::ctrlLeft)}},
    {"each byte restarts the timeout", {{"\x1b", 0}, {"[", 20}, {"A", 40}}, {key(Key::up)}},
    {"sequence just inside the timeout", {{"\x1b", 0}, {"[A", 24}}, {key(Key::up)}},
    {"bytes at the deadline follow an Esc key",
     {{"\x1b", 0}, {"[A", 25}},
     {ch(27), ch('['), ch('A')}},
    {"Alt as a prefix split across reads",
     {{"\x1b", 0}, {"\x1b", 10}, {"[", 20}, {"D", 30}},
     {withAlt(Key::left)}},
    {"Esc Esc, and the rest at the deadline",
     {{"\x1b\x1b", 0}, {"[D", 25}},
     {ch(27), ch(27), ch('['), ch('D')}},
    {"character cut by the deadline", {{"\xd0", 0}, {"\x91", 25}}, {kUnknown, kUnknown}},
};

TEST(KeyDecoderTest, DecodesTerminalBytes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, so bytes or replies left by one row cannot change the next.
    KeyDecoder decoder(Codeset::utf8());
    EXPECT_EQ(decode(decoder, c.input), c.keys);
  }
}

TEST(KeyDecoderTest, HoldsEscUntilTheDeadline) {
  KeyDecoder decoder(Codeset::utf8());
  std::vector<KeyEvent> keys;
  // With nothing held there is no moment to wake up for, which the largest time point expresses; a
  // caller can take the minimum with its other deadlines without a special case.
  EXPECT_EQ(decoder.deadline(), KeyDecoder::Clock::time_point::max());
  // Esc may be the key itself or the start of a sequence, so feeding it gives no event yet.
  decoder.feed(0x1b, kStart, keys);
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(decoder.deadline(), kStart + KeyDecoder::kEscapeTimeout);
  // One millisecond short of the deadline: expire() must leave the Esc held and not give it early.
  decoder.expire(kStart + Ms(24), keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.pending());
  // Exactly at the deadline, which already counts as passed. Together with the call at 24 ms this
  // fixes the timeout at 25 ms and its boundary as inclusive.
  decoder.expire(kStart + Ms(25), keys);
  EXPECT_EQ(keys, std::vector<KeyEvent>{ch(27)});
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(decoder.deadline(), KeyDecoder::Clock::time_point::max());
}

TEST(KeyDecoderTest, AddedSequencesComeFirst) {
  // Every row runs against the full set of sequences added in the loop below, so a row's result
  // may depend on an entry that another row is about.
  const struct {
    const char* name;
    std::string bytes;
    std::vector<KeyEvent> keys;
  } cases[] = {
      {"vt52 cursor key",
       "\x1b"
       "A",
       {key(Key::up)}},
      {"and the byte after it",
       "\x1b"
       "Ab",
       {key(Key::up), ch('b')}},
      {"a form not added stays Alt",
       "\x1b"
       "B",
       {kAltUnknown}},
      {"an added sequence wins over the built-in one", "\x1b[A", {key(Key::down)}},
      {"a sequence made unknown by the built-in forms", "\x1b[25~", {withCtrl(Key::ctrlEnd)}},
      {"a prefix of an added sequence alone", "\x1b[25", {kUnknown}},
      {"sequences not led by Esc are refused", "a", {ch('a')}},
      {"an added sequence after an Esc is its key with Alt",
       "\x1b\x1b"
       "D\x1b\x1b"
       "A",
       {withAlt(Key::left), kAltUnknown}},
      {"the keypad's codes keep their labels", "\x1bOt\x1bOq", {key(Key::left), key(Key::end)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(Codeset::utf8());
    decoder.addSequence(
        "\x1b"
        "A",
        key(Key::up));
    // Contradicts the built-in meaning on purpose: Esc [ A is Up by default, and the expected Down
    // shows which of the two is looked up first.
    decoder.addSequence("\x1b[A", key(Key::down));
    // The built-in forms read Esc [ 25 ~ as an unknown key. Its beginning Esc [ 25 is no match by
    // itself, so at the timeout it gives kUnknown.
    decoder.addSequence("\x1b[25~", withCtrl(Key::ctrlEnd));
    // Must have no effect: if it were accepted, typing the letter a would move the cursor up. The
    // row for "a" expects the plain character.
    decoder.addSequence("a", key(Key::up));
    // Needed for the row with a doubled Esc. Esc Esc D becomes Alt+Left, while Esc Esc A, whose
    // added key is Up, becomes kAltUnknown because Alt+Up has no meaning, the same as with
    // built-in sequences.
    decoder.addSequence(
        "\x1b"
        "D",
        key(Key::left));
    // vt100's entry names the keypad's codes its function keys, mlterm's
    // names its corners by other codes than mlterm sends.
    decoder.addSequence("\x1bOt", key(Key::f5));
    // The exception to added sequences coming first: Esc O q still gives End and Esc O t still
    // gives Left, not the Home and F5 registered here.
    decoder.addSequence("\x1bOq", key(Key::home));
    EXPECT_EQ(decode(decoder, {{c.bytes}}), c.keys);
  }
}

TEST(KeyDecoderTest, ResetDropsWhatIsHeldAndKeepsTheAddedSequences) {
  const struct {
    const char* name;
    // Fed without letting any time pass, so the decoder is stopped in the middle of each of its
    // holding states, or with a reply waiting.
    std::string held;
  } cases[] = {
      {"a lone Esc", "\x1b"},
      {"part of a sequence", "\x1b[1;5"},
      {"part of a character", "\xd0"},
      {"Alt with part of a character", "\x1b\xd0"},
      {"a sequence too long to hold", "\x1b[" + std::string(KeyDecoder::kMaxSequence, '1')},
      {"a reply not taken", "\x1b[?1u"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(Codeset::utf8());
    // Added before the reset, so the last check can tell whether registered sequences outlive it.
    decoder.addSequence("\x1b[25~", withCtrl(Key::ctrlEnd));
    std::vector<KeyEvent> keys;
    // These events are not compared; only the state left behind matters here.
    for (char b : c.held) decoder.feed(static_cast<unsigned char>(b), kStart, keys);
    decoder.reset();
    EXPECT_FALSE(decoder.pending());
    // Replies wait in a list of their own until taken, apart from the held bytes, so reset() has
    // to empty both.
    EXPECT_TRUE(decoder.takeReplies().empty());
    // Starts at kStart again, the moment the held bytes came, so it is reset() and not the timeout
    // that dropped them. A leftover Esc would turn the b into kAltUnknown, and a leftover 0xd0
    // would put a kUnknown before it.
    EXPECT_EQ(decode(decoder, {{"b\x1b[25~"}}),
              (std::vector<KeyEvent>{ch('b'), withCtrl(Key::ctrlEnd)}));
  }
}

TEST(KeyDecoderTest, SingleByteCodesetTypesItsLetters) {
  // Each byte is a whole character here. In UTF-8, 0xE1 would open a three-byte character and be
  // held.
  KeyDecoder decoder(Codeset::fromName("KOI8-R"));
  // KOI8-R: 0xE1 is А, 0xD2 is р, 0x80 is ─, 0xBF is ©, which code page 866 lacks.
  const std::vector<KeyEvent> expected = {ch(0x80), ch(0xE0), ch(0xC4),
                                          kUnknown, ch(8),    key(Key::up)};
  // DEL and escape sequences are read as under UTF-8: 0x7f is Backspace, code 8, and Esc [ A is
  // Up. Only the bytes from 0x80 up go through the codeset, giving 0x80, 0xE0 and 0xC4 for the
  // first three.
  EXPECT_EQ(decode(decoder, {{"\xe1\xd2\x80\xbf\x7f\x1b[A"}}), expected);
}

}  // namespace
// A cursor position report is a reply only while one is owed; otherwise its
// form is the key it also is (xterm's Shift+F3 is Esc [ 1 ; 2 R), and bytes
// of another form decode as they do while none is owed.
TEST(KeyDecoderTest, PositionReportsAreRepliesOnlyWhileOneIsOwed) {
  using platform::TerminalReply;
  using Position = console::Position;
  const struct {
    const char* name;
    bool owed;
    std::string bytes;
    std::vector<KeyEvent> keys;  // none given: as while no report is owed
    // Numbers in the order sent: Esc [ 24 ; 3 R is {24, 3}.
    std::vector<Position> positions;
  } cases[] = {
      {"Shift+F3 while none is owed", false, "\x1b[1;2R", {}, {}},
      {"the same bytes while one is owed", true, "\x1b[1;2R", {}, {{1, 2}}},
      {"among typed keys", true, "a\x1b[24;3Rb", {ch('a'), ch('b')}, {{24, 3}}},
      {"the private form", true, "\x1b[?22;80R", {}, {{22, 80}}},
      {"a count from 0", true, "\x1b[0;0R", {}, {{0, 0}}},
      {"one number is no report", true, "\x1b[24R", {}, {}},
      {"an empty row is no report", true, "\x1b[;3R", {}, {}},
      {"three numbers are no report", true, "\x1b[1;2;3R", {}, {}},
      {"a report cut short", true, "\x1b[24;", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(Codeset::utf8());
    decoder.expectPositionReport(c.owed);
    std::vector<KeyEvent> keys = c.keys;
    // Bytes that are no report must decode as if none were owed, so a second decoder that expects
    // nothing supplies the list. A row with a position skips this, and its empty list means that
    // the report gave no key.
    if (keys.empty() && c.positions.empty()) {
      KeyDecoder plain(Codeset::utf8());
      keys = decode(plain, {{c.bytes}});
      // Guards the comparison: two empty lists would agree even if the bytes had vanished.
      EXPECT_FALSE(keys.empty());
    }
    EXPECT_EQ(decode(decoder, {{c.bytes}}), keys);
    EXPECT_EQ(decoder.takePositions(), c.positions);
    // Each position comes with one cursorPosition reply, so the two lists must have the same
    // length; a row without positions expects no reply at all.
    const std::vector<TerminalReply> replies(c.positions.size(), TerminalReply::cursorPosition);
    EXPECT_EQ(decoder.takeReplies(), replies);
  }
}

}  // namespace platform
