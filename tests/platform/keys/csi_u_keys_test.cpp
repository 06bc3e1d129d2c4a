// The keyboard protocol's key forms, the replies among the keys, and the
// meaning of modified keys, which is the same in every form a terminal
// sends. The bytes are those kitty sends (flags 31 pushed, or none).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/keys/key_decoder.h"
#include "support/key_names.h"
#include "values/cp866.h"

namespace platform {
namespace {

using console::Key;
using console::KeyEvent;
using namespace values::literals;
using Ms = std::chrono::milliseconds;

// The modifiers and the release mark of an expected event. They are kept apart from the key itself
// so that the tables can name a combination in one word; the constants below fill the fields by
// position, so the order ctrl, alt, released must stay as it is.
struct Flags {
  bool ctrl = false;
  bool alt = false;
  bool released = false;
};
constexpr Flags kCtrl{true};
constexpr Flags kAlt{false, true};
constexpr Flags kCtrlAlt{true, true};
constexpr Flags kReleased{false, false, true};
constexpr Flags kCtrlReleased{true, false, true};

// An expected event that carries a code. A Ctrl combination with a code of its own is written
// without the ctrl flag: Ctrl-a is ch(1), not ch('a', kCtrl), and Ctrl-Enter is ch(10).
KeyEvent ch(values::Byte code, Flags f = {}) {
  return KeyEvent{Key::character, code, f.ctrl, f.alt, f.released};
}
// An expected event of a named key, whose code is 0. Here Ctrl does show in the flag, even when
// the key's name tells it already: Ctrl-Left is key(Key::ctrlLeft, kCtrl).
KeyEvent key(Key k, Flags f = {}) {
  return KeyEvent{k, 0, f.ctrl, f.alt, f.released};
}

// A fixed time instead of the real clock's. The decoder is told the time with each byte, so the
// tests can let its timeout pass without sleeping and do not depend on the machine's speed.
const KeyDecoder::Clock::time_point kStart =
    KeyDecoder::Clock::time_point{} + std::chrono::hours(1);

// Bytes that arrive together, as from one read of the terminal.
struct Chunk {
  std::string bytes;
  // Counted from kStart, not from the chunk before: 0, 5, 10, 15 are four reads 5 ms apart.
  int atMs = 0;
};

// Keys and replies are gathered in two lists, each in its own order; how a reply lay between two
// keys is not recorded.
struct Decoded {
  std::vector<KeyEvent> keys;
  std::vector<TerminalReply> replies;
};

// Plays the chunks to a decoder and gives all that came out. A caller that wants to ask the
// decoder something afterwards passes its own in `given`; otherwise a fresh one is used, so
// nothing is carried from one call to the next.
Decoded decode(const std::vector<Chunk>& input, KeyDecoder* given = nullptr) {
  KeyDecoder own(Codeset::utf8());
  KeyDecoder& decoder = given != nullptr ? *given : own;
  Decoded out;
  auto now = kStart;
  for (const Chunk& chunk : input) {
    now = kStart + Ms(chunk.atMs);
    // Every byte of a chunk gets the same time, so time passes for the decoder only between
    // chunks.
    for (char c : chunk.bytes) decoder.feed(static_cast<unsigned char>(c), now, out.keys);
    const auto replies = decoder.takeReplies();
    out.replies.insert(out.replies.end(), replies.begin(), replies.end());
  }
  // Nothing follows the last chunk, so an Esc still held back as the possible start of a sequence
  // is settled only by time. The time given is the last chunk's plus the whole timeout; after that
  // the decoder may hold nothing, whatever the input was.
  decoder.expire(now + KeyDecoder::kEscapeTimeout, out.keys);
  EXPECT_FALSE(decoder.pending());
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  // All events in order, releases included; a repeat is expected as one more press.
  std::vector<KeyEvent> keys;
};

// The protocol sends Unicode numbers, 1072 for the small letter and 1040 for the capital, while
// events carry code page 866 bytes. Taking the bytes from literals keeps the two encodings apart
// in the tables.
const values::Byte kCyrA = "а"_cp866.view()[0];
const values::Byte kCyrBigA = "А"_cp866.view()[0];
// This letter lies outside the regular alphabet in both encodings: its small form is 1105 and its
// capital 1025, 80 apart, where other Russian letters are 32 apart. A capital made by a fixed step
// would fail here.
const values::Byte kCyrBigYo = "Ё"_cp866.view()[0];

TEST(ProtocolKeys, DecodesWhatKittySends) {
  // The sequences read as key:shifted:US key ; modifiers:event ; text, and fields may be left
  // empty. The modifier number is 1 plus its bits: 2 is Shift, 5 is Ctrl (1+4), 65 is Caps Lock
  // (1+64), 66 is Caps Lock with Shift, 129 is Num Lock (1+128). Event 2 is a repeat and 3 a
  // release. So 1092::97;5 is Ctrl on a Russian letter whose US key is a, which gives code 1.
  const Case cases[] = {
      {"letters with their text", "\x1b[97;;97u\x1b[97:65;2;65u", {ch('a'), ch('A')}},
      {"Caps Lock: the text shows the capital, the lock bit is masked",
       "\x1b[97;65;65u\x1b[1;65D",
       {ch('A'), key(Key::left)}},
      {"Caps Lock without text (kitty 0.26, Cyrillic): the lock is applied, Shift undoes it",
       "\x1b[1072;65u\x1b[1072:1040;66u\x1b[1105;65u\x1b[49;65u",
       {ch(kCyrBigA), ch(kCyrA), ch(kCyrBigYo), ch('1')}},
      {"Num Lock on the keypad", "\x1b[57400;129;49u\x1b[57414;129u", {ch('1'), ch(13)}},
      {"a release and a repeat", "\x1b[97;1:3u\x1b[97;1:2;97u", {ch('a', kReleased), ch('a')}},
      {"Russian layout: the text, else the key itself; Shift without text",
       "\x1b[1072::102;;1072u\x1b[1072::102u\x1b[1072:1040:102;2u",
       {ch(kCyrA), ch(kCyrA), ch(kCyrBigA)}},
      {"Ctrl with a letter is its control code, from the US key on any layout",
       "\x1b[97;5u\x1b[1092::97;5u\x1b[93;5u\x1b[50;5u",
       {ch(1), ch(1), ch(29), ch(0)}},
      {"Enter, Tab, Esc, Backspace, Space",
       "\x1b[13u\x1b[9u\x1b[27u\x1b[127u\x1b[32;;32u",
       {ch(13), ch(9), ch(27), ch(8), ch(' ')}},
      {"the keypad",
       "\x1b[57400;;49u\x1b[57414u\x1b[57413;;43u\x1b[57417u\x1b[57426u",
       {ch('1'), ch(13), ch('+'), key(Key::left), key(Key::del)}},
      {"the modifier keys alone, pressed and released",
       "\x1b[57441;2u\x1b[57441;1:3u\x1b[57442;5u\x1b[57443u\x1b[57447u\x1b[57448u\x1b[57449u",
       {key(Key::shiftLeft), key(Key::shiftLeft, kReleased), key(Key::ctrlAlone, kCtrl),
        key(Key::altAlone), key(Key::shiftRight), key(Key::ctrlAlone), key(Key::altAlone)}},
      {"the lock keys alone and Ctrl-Num Lock",
       "\x1b[57358u\x1b[57359u\x1b[57360u\x1b[57360;1:3u\x1b[57360;5u",
       {key(Key::capsLock), key(Key::scrollLock), key(Key::numLock), key(Key::numLock, kReleased),
        key(Key::numLock, kCtrl)}},
      {"Pause pressed and released is Ctrl with Num Lock",
       "\x1b[57362u\x1b[57362;1:3u",
       {key(Key::numLock, kCtrl), key(Key::numLock, kCtrlReleased)}},
      {"Ctrl-Pause and Ctrl-Scroll Lock are Ctrl-Break",
       "\x1b[57362;5u\x1b[57359;5u",
       {key(Key::ctrlBreak, kCtrl), key(Key::ctrlBreak, kCtrl)}},
      {"Print Screen, and with Ctrl",
       "\x1b[57361u\x1b[57361;5u\x1b[57361;5:3u",
       {key(Key::printScreen), key(Key::printScreen, kCtrl), key(Key::printScreen, kCtrlReleased)}},
      {"named keys released",
       "\x1b[1;1:3D\x1b[15;1:3~\x1b[1;5:3D",
       {key(Key::left, kReleased), key(Key::f5, kReleased), key(Key::ctrlLeft, kCtrlReleased)}},
      {"F1 to F4 as CSI, F3 as CSI 13 ~",
       "\x1b[P\x1b[S\x1b[13~",
       {key(Key::f1), key(Key::f4), key(Key::f3)}},
      {"unknown codes: F13, a media key, Super alone, Menu, past Unicode, none",
       "\x1b[57376u\x1b[57428u\x1b[57444u\x1b[57363u\x1b[1114112u\x1b[0u",
       {key(Key::unknown), key(Key::unknown), key(Key::unknown), key(Key::unknown),
        key(Key::unknown), key(Key::unknown)}},
      {"a character code page 866 lacks", "\x1b[8364;;8364u", {key(Key::unknown)}},
      {"huge parameters stop growing",
       "\x1b[99999999999999999999u\x1b[97;99999999999999999999u\x1b[1;99999999999999999999D"
       "\x1b[97;;99999999999999999999u",
       {key(Key::unknown), key(Key::unknown), key(Key::unknown), key(Key::unknown)}},
      {"too many fields or sub-fields",
       "\x1b[97;1;97;1u\x1b[97:1:2:3:4:5:6:7:8u",
       {key(Key::unknown), key(Key::unknown)}},
      {"a key pressed in plain mode and released under the protocol",
       "a\x1b[97;1:3u",
       {ch('a'), ch('a', kReleased)}},
      {"Pause pressed in plain mode and released under the protocol",
       "\x1b[57362u\x1b[57362;1:3u",
       {key(Key::numLock, kCtrl), key(Key::numLock, kCtrlReleased)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole row goes in as one chunk to a fresh decoder, so a press and its release within a
    // row meet the same decoder, but rows do not affect each other.
    const Decoded d = decode({{c.bytes}});
    EXPECT_EQ(d.keys, c.keys);
    EXPECT_TRUE(d.replies.empty());
  }
}

// A bare Esc byte may begin a sequence, so only time can tell it from one; the protocol's form is
// complete at its final u. The bytes are fed here directly because decode() ends by letting the
// timeout pass, which would hide a wait.
TEST(ProtocolKeys, EscUnderTheProtocolNeedsNoTimeout) {
  KeyDecoder decoder(Codeset::utf8());
  std::vector<KeyEvent> keys;
  for (const char c : std::string("\x1b[27u")) {
    decoder.feed(static_cast<unsigned char>(c), kStart, keys);
  }
  EXPECT_EQ(keys, std::vector{ch(27)}) << "decided at its last byte";
  EXPECT_FALSE(decoder.pending());
}

// One row a combination: what an xterm-style terminal sends for it (empty:
// nothing of its own), what the keyboard protocol sends, and the key.
struct Modified {
  const char* name;
  std::string plain;
  std::string protocol;
  KeyEvent key;
};

TEST(ModifiedKeys, MeanTheSameInEveryForm) {
  // The number after the semicolon is built alike in both forms: 6 is Ctrl with Shift (1+1+4), 7
  // is Ctrl with Alt (1+2+4). Shift makes no difference to an arrow, so Ctrl-Shift-Left equals
  // Ctrl-Left, but it leaves Tab and F5 without a meaning. A combination without a meaning is
  // still one event, Key::unknown, with its Ctrl and Alt flags kept.
  const Modified rows[] = {
      {"Shift-Up", "\x1b[1;2A", "", key(Key::up)},
      {"Shift-Del", "\x1b[3;2~", "", key(Key::del)},
      {"Shift-Enter", "\r", "\x1b[13;2u", ch(13)},
      {"Shift-Esc", "", "\x1b[27;2u", ch(27)},
      {"Shift-Backspace", "\x7f", "\x1b[127;2u", ch(8)},
      {"Shift-Space", " ", "\x1b[32;2;32u", ch(' ')},
      {"Shift-Tab", "\x1b[Z", "\x1b[9;2u", key(Key::unknown)},
      {"Shift-F5", "\x1b[15;2~", "", key(Key::unknown)},
      {"Ctrl-F5", "\x1b[15;5~", "", key(Key::unknown, kCtrl)},
      {"Alt-F1", "\x1b[1;3P", "", key(Key::unknown, kAlt)},
      {"Shift-F1", "\x1b[1;2P", "", key(Key::f1)},
      {"Ctrl-F1", "\x1b[1;5P", "", key(Key::f1, kCtrl)},
      {"Ctrl-Del", "\x1b[3;5~", "", key(Key::del, kCtrl)},
      {"Ctrl-Ins", "\x1b[2;5~", "", key(Key::insert, kCtrl)},
      {"Alt-Left", "\x1b[1;3D", "", key(Key::left, kAlt)},
      {"Alt-Home", "\x1b[1;3H", "", key(Key::home, kAlt)},
      {"Ctrl-Left", "\x1b[1;5D", "", key(Key::ctrlLeft, kCtrl)},
      {"Ctrl-Shift-Left", "\x1b[1;6D", "", key(Key::ctrlLeft, kCtrl)},
      {"Ctrl-PgDn", "\x1b[6;5~", "", key(Key::ctrlPageDown, kCtrl)},
      {"Ctrl-Up", "\x1b[1;5A", "", key(Key::unknown, kCtrl)},
      {"Ctrl-PgUp", "\x1b[5;5~", "", key(Key::unknown, kCtrl)},
      {"Ctrl-Alt-Right", "\x1b[1;7C", "", key(Key::unknown, kCtrlAlt)},
      {"Meta-Left", "\x1b[1;9D", "", key(Key::unknown)},
      {"Alt-x", "\x1bx", "\x1b[120;3u", key(Key::unknown, kAlt)},
      {"Ctrl-a", "\x01", "\x1b[97;5u", ch(1)},
      {"Ctrl-Shift-a", "\x01", "\x1b[97;6u", ch(1)},
      {"Ctrl-Alt-a", "", "\x1b[97;7u", key(Key::unknown, kCtrlAlt)},
      {"Super-a", "", "\x1b[97;9u", key(Key::unknown)},
      {"Ctrl-Enter", "", "\x1b[13;5u", ch(10)},
      {"Ctrl-Tab", "", "\x1b[9;5u", key(Key::unknown, kCtrl)},
      {"Ctrl-Esc", "", "\x1b[27;5u", key(Key::unknown, kCtrl)},
      {"Alt-Backspace", "", "\x1b[127;3u", key(Key::unknown, kAlt)},
  };
  for (const Modified& row : rows) {
    SCOPED_TRACE(row.name);
    // An empty form must be skipped: decoding no bytes gives no keys, which would not equal the
    // one key of the row.
    if (!row.plain.empty()) {
      // Comparing with a list of exactly one event also checks that a sequence is not split: Esc x
      // has to come as one Alt event, not as Esc and then x.
      EXPECT_EQ(decode({{row.plain}}).keys, std::vector{row.key}) << "plain";
    }
    if (!row.protocol.empty()) {
      EXPECT_EQ(decode({{row.protocol}}).keys, std::vector{row.key}) << "protocol";
    }
  }
}

TEST(ProtocolKeys, RepliesAreTakenAmongTheKeysAndAreNoKeys) {
  using R = TerminalReply;
  const struct {
    const char* name;
    // Chunks rather than one string, since a reply may be cut by the end of a read at any byte,
    // and an Esc typed just before it is told apart by what follows.
    std::vector<Chunk> input;
    std::vector<KeyEvent> keys;
    std::vector<R> replies;
  } cases[] = {
      {"kitty's answer among typed keys",
       {{"a\x1b[?0ub\x1b[?62;cc"}},
       {ch('a'), ch('b'), ch('c')},
       {R::keyboardFlags, R::deviceAttributes}},
      {"xterm's and tmux's answers",
       {{"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c\x1b[?1;2c"}},
       {},
       {R::deviceAttributes, R::deviceAttributes}},
      {"the flags after a push", {{"\x1b[?31u"}}, {}, {R::keyboardFlags}},
      {"split across reads",
       {{"\x1b[?", 0}, {"0u\x1b[?6", 5}, {"2;", 10}, {"c1", 15}},
       {ch('1')},
       {R::keyboardFlags, R::deviceAttributes}},
      {"right behind a lone Esc, within its timeout",
       {{"\x1b", 0}, {"\x1b[?62;c", 3}},
       {ch(27)},
       {R::deviceAttributes}},
      {"in the middle of keys typed under the protocol",
       {{"\x1b[57441;2u\x1b[97:65;2;65u\x1b[?0u\x1b[?62;c\x1b[97:65;2:3u\x1b[57441;1:3u"}},
       {key(Key::shiftLeft), ch('A'), ch('A', kReleased), key(Key::shiftLeft, kReleased)},
       {R::keyboardFlags, R::deviceAttributes}},
      {"other private forms are keys without a meaning",
       {{"\x1b[?u\x1b[>1;2c\x1b[?1;xc"}},
       {key(Key::unknown), key(Key::unknown), key(Key::unknown), ch('c')},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = decode(c.input);
    // The keys show where each sequence ended. In ?62;cc the first c closes the reply and the
    // second is typed; in ?1;xc the x ends the form as an unknown key, so the c after it is typed
    // as well.
    EXPECT_EQ(d.keys, c.keys);
    EXPECT_EQ(d.replies, c.replies);
  }
}

// The terminal's report of its cursor style is a reply wherever it comes,
// never keys; its style is kept whichever digit leads it, and a report of
// nothing keeps none. Esc P with anything else is Alt with P, as before.
TEST(ProtocolKeys, CursorStyleReportsAreRepliesWithTheirStyle) {
  using R = TerminalReply;
  // A report is Esc P, a digit, $r, the setting, then Esc and a backslash. In 1$r2 q the style is
  // the 2 before the blank, not the leading 1; 0$r4 q gives 4.
  const struct {
    const char* name;
    std::vector<Chunk> input;
    std::vector<KeyEvent> keys;
    std::vector<R> replies;
    // Empty both when no report came and when one came without a style; the list of replies tells
    // the two apart.
    std::optional<int> style;
  } cases[] = {
      {"xterm's steady block, then its device attributes",
       {{"\x1bP1$r2 q\x1b\\\x1b[?64;1;2c"}},
       {},
       {R::cursorStyle, R::deviceAttributes},
       2},
      {"kitty's blinking block among typed keys",
       {{"a\x1bP1$r1 q\x1b\\b"}},
       {ch('a'), ch('b')},
       {R::cursorStyle},
       1},
      {"the other leading digit", {{"\x1bP0$r4 q\x1b\\"}}, {}, {R::cursorStyle}, 4},
      {"nothing to report", {{"\x1bP0$r\x1b\\1"}}, {ch('1')}, {R::cursorStyle}, std::nullopt},
      {"split across reads",
       {{"\x1bP", 0}, {"1$r", 5}, {"6 q\x1b", 10}, {"\\", 15}},
       {},
       {R::cursorStyle},
       6},
      {"Alt with P and a letter",
       {{"\x1bPx"}},
       {key(Key::unknown, kAlt), ch('x')},
       {},
       std::nullopt},
      {"Alt with P alone, after the Esc's time",
       {{"\x1bP"}},
       {key(Key::unknown)},
       {},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The style stays in the decoder after the reply has been taken, so each row needs its own
    // decoder, or a row that expects none could see the style of the row before. It is passed to
    // decode() so that it can still be asked below.
    KeyDecoder decoder(Codeset::utf8());
    const Decoded d = decode(c.input, &decoder);
    EXPECT_EQ(d.keys, c.keys);
    EXPECT_EQ(d.replies, c.replies);
    EXPECT_EQ(decoder.cursorStyle(), c.style);
  }
}

}  // namespace
}  // namespace platform
