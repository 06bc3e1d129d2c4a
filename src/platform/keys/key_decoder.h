#pragma once
// Turns the bytes a terminal sends into key events. A push parser: the
// terminal layer feeds each byte with the time it arrived and gets back the
// keys it completes; bytes that may still become more (an Esc, part of an
// escape sequence or of a UTF-8 character) are held until the next byte or
// until the deadline passes, which the caller's clock decides.
//
// Meanings:
// - characters: their code page 866 code (UTF-8 decoded, or the codeset's
//   single byte); a character that code page 866 lacks and bytes that make no
//   character are one Key::unknown each.
// - control bytes 0 to 31: Key::character with that code; 127, which most
//   terminals send for Backspace, is code 8 like Ctrl-H.
// - Esc: code 27 once no byte of a sequence follows within kEscapeTimeout.
// - Esc and a character within the timeout (Alt with that character): one
//   Key::unknown with `alt` set, since no key of the console means that.
// - Esc before a whole sequence (Alt sent as a prefix, Esc Esc [ D): that
//   key with Alt; Esc Esc with nothing known after it is two Esc.
// - the keypad in its transmit mode by the labels of its keys: Esc O p ...
//   Esc O y and Esc O n are the editing and cursor keys under the digits
//   and the point (the centre key means nothing), Esc O M is Enter, the
//   operators are their characters; a terminal's description cannot name
//   these codes otherwise.
// - the CSI and SS3 sequences of the cursor, editing and function keys, with
//   the xterm modifier parameter: Ctrl with Left, Right, Home, End and PgDn
//   gives the ctrl... keys; `ctrl` and `alt` tell the modifiers.
// - every other complete sequence (mouse and focus reports, unknown keys) is
//   one Key::unknown; the bracketed-paste markers give nothing, the pasted
//   text between them is plain characters.
// - the keyboard protocol's `CSI ... u` keys and its releases and repeats
//   (see csi_u_keys.cpp), with one meaning for each modified key in every
//   form (modified_keys.cpp).
// - the terminal's replies to the keyboard protocol's query and to the
//   device attributes query are no keys: they are counted apart, wherever
//   they arrive among the keys (takeReplies()).
// - a cursor position report, `CSI row ; column R` (or with `?` after the
//   CSI), is a reply only while one is owed (expectPositionReport()): its
//   plain form is also a modified F3 (xterm's Shift+F3 is `CSI 1 ; 2 R`).
// - so is the cursor style's report (cursor_style_answer.h), whose style is
//   kept (cursorStyle()). Esc P opens such a report: it waits for the byte
//   after it, and Esc P followed by anything else is Alt with P as before.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys/key_event.h"
#include "console/position.h"
#include "platform/streams/codeset.h"

namespace platform {

namespace key_sequences {
struct Match;
}

// An answer of the terminal to a query of the program.
enum class TerminalReply : std::uint8_t {
  keyboardFlags,     // CSI ? flags u: the keyboard protocol is there
  deviceAttributes,  // CSI ? ... c: the primary device attributes, which every terminal sends
  cursorPosition,    // CSI row ; column R, while a report is owed (takePositions())
  cursorStyle,       // DCS 1 $ r Ps SP q ST: the cursor's style, or DCS 0 $ r ST: none reported
};

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kEscapeTimeout{25};
  // The longest sequence held whole. A longer CSI or SS3 sequence is dropped
  // up to its final byte and is one Key::unknown.
  static constexpr std::size_t kMaxSequence = 64;

  explicit KeyDecoder(const Codeset& codeset);

  // Adds a sequence that the terminal's description gives for a key; it takes
  // precedence over the built-in forms. Only sequences of 2 to kMaxSequence
  // bytes that start with Esc are taken, so plain typing never waits on one,
  // and never one of the keypad's codes.
  void addSequence(std::string_view bytes, console::KeyEvent key);

  // Takes one byte that arrived at `now`; appends to `out` every key it
  // completes. Held bytes whose deadline has passed are decided first.
  void feed(unsigned char byte, Clock::time_point now, std::vector<console::KeyEvent>& out);
  // Whether bytes are held that do not yet make a key.
  bool pending() const { return state_ != State::ground; }
  // When held bytes must be decided if nothing more arrives; the far future
  // when nothing is held.
  Clock::time_point deadline() const;
  // Decides the held bytes when `now` is at or past the deadline: a lone Esc
  // is the Esc key (code 27), a cut-off sequence or UTF-8 character is one
  // Key::unknown.
  void expire(Clock::time_point now, std::vector<console::KeyEvent>& out);
  // Drops the held bytes and the replies not yet taken; the codeset and the
  // added sequences stay.
  void reset();
  // The replies completed since the last call, in the order they arrived.
  std::vector<TerminalReply> takeReplies() { return std::exchange(replies_, {}); }
  // Whether a cursor position report is owed: while it is, the report's
  // form is read as a reply, not as a key.
  void expectPositionReport(bool owed) { positionOwed_ = owed; }
  // The positions of the cursorPosition replies, in the order they arrived.
  std::vector<console::Position> takePositions() { return std::exchange(positions_, {}); }
  // The DECSCUSR style of the terminal's last report of its cursor style;
  // nothing before one that gave a style.
  std::optional<int> cursorStyle() const { return cursorStyle_; }

 private:
  enum class State : std::uint8_t {
    ground,     // nothing held
    character,  // inside a UTF-8 character
    sequence,   // held_ holds an Esc and what followed it
    skipping,   // inside a CSI or SS3 sequence too long to hold
  };
  struct Added {
    std::string bytes;
    console::KeyEvent key;
  };

  void take(unsigned char byte, std::vector<console::KeyEvent>& out);
  void feedGround(unsigned char byte, std::vector<console::KeyEvent>& out);
  void feedCharacterByte(unsigned char byte, std::vector<console::KeyEvent>& out);
  void feedSequenceByte(unsigned char byte, std::vector<console::KeyEvent>& out);
  void feedSkippedByte(unsigned char byte, std::vector<console::KeyEvent>& out);
  void startCharacter(unsigned char lead, std::vector<console::KeyEvent>& out);
  void decideHeld(std::vector<console::KeyEvent>& out);
  void resolveSequence(bool cutOff, std::vector<console::KeyEvent>& out);
  key_sequences::Match cutOffMeaning() const;
  bool matchAdded(std::vector<console::KeyEvent>& out);
  bool takePosition(std::span<const unsigned char> sequence);
  void emit(console::KeyEvent key, std::vector<console::KeyEvent>& out);
  void emitCharacter(char32_t c, std::vector<console::KeyEvent>& out);

  Codeset codeset_;
  std::vector<Added> added_;
  std::vector<TerminalReply> replies_;
  std::vector<console::Position> positions_;
  bool positionOwed_ = false;
  std::optional<int> cursorStyle_;
  State state_ = State::ground;
  Clock::time_point lastByte_{};  // when the newest held byte arrived
  bool altNext_ = false;          // an Esc came just before the character being read
  // The UTF-8 character being read: its bits so far, the continuation bytes
  // still missing and the range the next one must lie in.
  char32_t partial_ = 0;
  std::uint8_t missing_ = 0;
  unsigned char nextLow_ = 0x80;
  unsigned char nextHigh_ = 0xBF;
  // The escape sequence being read, from its Esc on.
  std::array<unsigned char, kMaxSequence> held_{};
  std::size_t heldSize_ = 0;
};

// ---------------------------------------------------------------------------
// Details: the built-in sequence forms (key_sequences.cpp).

namespace key_sequences {

// What the bytes held from an Esc on make so far.
struct Match {
  enum class Kind : std::uint8_t {
    needMore,   // a sequence that is not complete yet
    key,        // the first `length` bytes are the key `event`
    nothing,    // the first `length` bytes mean nothing (paste markers)
    altPrefix,  // the Esc is Alt for the character that follows it
    reply,      // the first `length` bytes are the terminal's `reply`
  };
  Kind kind = Kind::needMore;
  std::size_t length = 0;
  console::KeyEvent event;
  TerminalReply reply = TerminalReply::deviceAttributes;
  std::optional<int> style = std::nullopt;  // of a cursorStyle reply that reported one
};

// `bytes` starts with Esc. A byte that cannot go on the sequence ends it as
// one Key::unknown of the bytes before it; the caller takes that byte again.
Match match(std::span<const unsigned char> bytes);

// Whether `bytes` is one of the keypad's codes in its transmit mode
// (Esc O p ... Esc O y and the rest), which are read by the keypad's labels
// whatever a terminal's description names them.
bool isKeypadCode(std::string_view bytes);

// The position of a cursor position report, `Esc [ row ; column R` or
// `Esc [ ? row ; column R`, both numbers given; nothing for another form.
std::optional<console::Position> positionReport(std::span<const unsigned char> bytes);

}  // namespace key_sequences
}  // namespace platform
