// The escape sequences terminals send for keys, and how a held sequence is
// told complete, incomplete or broken. Forms:
//   CSI = Esc [ parameters final    e.g. Esc [ A, Esc [ 1;5D, Esc [ 6;5~
//   SS3 = Esc O parameters final    e.g. Esc O A, Esc O P, Esc O 5D
//   CSI ... u                       the keyboard protocol (csi_u_keys.cpp)
// The second parameter (or the only one, with a letter final) is the xterm
// modifier: 1 plus 1 for Shift, 2 for Alt, 4 for Ctrl (modified_keys.cpp);
// under the keyboard protocol it may carry the event type, as in Esc [ 1;1:3D
// (Left released). The terminal's replies Esc [ ? flags u and Esc [ ? ... c,
// and its report of the cursor style Esc P 1 $ r ... Esc \, are told apart
// from the keys.
#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/keys/cursor_style_answer.h"
#include "platform/keys/key_decoder.h"
#include "platform/keys/key_forms.h"

namespace platform::key_sequences {
namespace {

using console::characterKey;
using console::Key;
using console::KeyEvent;
using console::namedKey;
using Kind = Match::Kind;

constexpr unsigned char kEsc = 0x1B;

// A key named by the final byte of a sequence; `modifier` is the xterm
// modifier the form implies when it carries none.
struct FinalKey {
  unsigned char final;
  KeyEvent event;
  int modifier = 1;
};

// One row a key; the formatter does not settle on a layout for this table.
// clang-format off
constexpr FinalKey kCsiLetters[] = {
    {'A', namedKey(Key::up)},  // xterm normal cursor mode, linux console, rxvt
    {'B', namedKey(Key::down)},
    {'C', namedKey(Key::right)},
    {'D', namedKey(Key::left)},
    {'H', namedKey(Key::home)},  // xterm
    {'F', namedKey(Key::end)},
    {'P', namedKey(Key::f1)},  // xterm, F1 to F4 with a modifier (Esc [ 1;5P)
    {'Q', namedKey(Key::f2)},
    {'R', namedKey(Key::f3)},
    {'S', namedKey(Key::f4)},
    {'E', namedKey(Key::unknown)},  // st: the keypad's centre key, NumLock off
    {'a', namedKey(Key::up), 2},  // rxvt, Shift with the cursor keys
    {'b', namedKey(Key::down), 2},
    {'c', namedKey(Key::right), 2},
    {'d', namedKey(Key::left), 2},
};
// clang-format on

// clang-format off
constexpr FinalKey kSs3Finals[] = {
    {'A', namedKey(Key::up)},  // xterm application cursor mode
    {'B', namedKey(Key::down)},
    {'C', namedKey(Key::right)},
    {'D', namedKey(Key::left)},
    {'H', namedKey(Key::home)},  // xterm application mode
    {'F', namedKey(Key::end)},
    {'P', namedKey(Key::f1)},  // vt100, xterm
    {'Q', namedKey(Key::f2)},
    {'R', namedKey(Key::f3)},
    {'S', namedKey(Key::f4)},
    {'a', namedKey(Key::up), 5},  // rxvt, Ctrl with the cursor keys
    {'b', namedKey(Key::down), 5},
    {'c', namedKey(Key::right), 5},
    {'d', namedKey(Key::left), 5},
    {'E', namedKey(Key::unknown)},  // xterm: the keypad's centre key, NumLock off
    // The keypad in its transmit mode, read by the labels of its keys: the
    // terminals that send these codes (rxvt-unicode, mlterm, st, zutty, tmux)
    // send digits as plain characters with NumLock on and these codes for
    // the editing and cursor keys printed under the digits with NumLock off.
    {'M', characterKey(13)},  // Enter
    {'X', characterKey('=')},
    {'j', characterKey('*')},
    {'k', characterKey('+')},
    {'l', characterKey(',')},
    {'m', characterKey('-')},
    {'o', characterKey('/')},
    {'n', namedKey(Key::del)},  // under the point
    {'p', namedKey(Key::insert)},  // under 0
    {'q', namedKey(Key::end)},  // under 1
    {'r', namedKey(Key::down)},
    {'s', namedKey(Key::pageDown)},
    {'t', namedKey(Key::left)},
    {'u', namedKey(Key::unknown)},  // under 5: the centre key, which means nothing
    {'v', namedKey(Key::right)},
    {'w', namedKey(Key::home)},
    {'x', namedKey(Key::up)},
    {'y', namedKey(Key::pageUp)},  // under 9
};

constexpr FinalKey kLinuxFunctionKeys[] = {
    {'A', namedKey(Key::f1)},  // linux console: Esc [ [ A to Esc [ [ E
    {'B', namedKey(Key::f2)},
    {'C', namedKey(Key::f3)},
    {'D', namedKey(Key::f4)},
    {'E', namedKey(Key::f5)},
};
// clang-format on

// Keys of the form Esc [ number ~.
struct NumberedKey {
  int number;
  Key key;
};

// clang-format off
constexpr NumberedKey kTildeKeys[] = {
    {1, Key::home},  // linux console, rxvt, screen, tmux
    {2, Key::insert},  // vt220 editing keypad, xterm and the rest
    {3, Key::del},
    {4, Key::end},  // linux console, screen, tmux
    {5, Key::pageUp},
    {6, Key::pageDown},
    {7, Key::home},  // rxvt
    {8, Key::end},  // rxvt
    {11, Key::f1},  // rxvt, old xterm
    {12, Key::f2},
    {13, Key::f3},
    {14, Key::f4},
    {15, Key::f5},  // xterm, rxvt
    {17, Key::f6},  // vt220, xterm, linux console, rxvt
    {18, Key::f7},
    {19, Key::f8},
    {20, Key::f9},
    {21, Key::f10},
    {23, Key::f11},
    {24, Key::f12},
};
// clang-format on

// rxvt ends the numbered keys with '^' for Ctrl, '$' for Shift and '@' for
// both, where xterm puts '~' and a modifier parameter.
struct TildeFinal {
  unsigned char final;
  int modifier;
};
constexpr TildeFinal kTildeFinals[] = {{'~', 1}, {'^', 5}, {'$', 2}, {'@', 6}};

const KeyEvent kUnknown = namedKey(Key::unknown);

bool isFinal(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}
bool isDigit(unsigned char b) {
  return b >= '0' && b <= '9';
}

template <typename Row, std::size_t N>
const Row* findFinal(const Row (&rows)[N], unsigned char final) {
  const auto it = std::find_if(rows, rows + N, [&](const Row& r) { return r.final == final; });
  return it == rows + N ? nullptr : it;
}

// The legacy forms carry at most two fields, the first a plain number and
// the second the modifier with, under the keyboard protocol, the event type.
bool isLegacy(const Fields& f) {
  return f.count <= 2 && f.field(0).count <= 1;
}

// The key with the modifiers of an xterm modifier parameter (0 and 1 mean
// none) and the event type. Characters from the keypad ignore the modifiers.
KeyEvent withModifier(KeyEvent event, int modifier, int eventType) {
  if (event.key != Key::character) event = modifiedNamed(event.key, modifiersOf(modifier));
  event.released = isRelease(eventType);
  return event;
}

// A key named by its final byte: the modifier is the second parameter, or
// the only one (Esc O 5D, Esc [ 5D from older xterms), or the form's own.
KeyEvent letterKey(const FinalKey* row, const std::optional<Fields>& f) {
  if (row == nullptr || !f || !isLegacy(*f)) return kUnknown;
  const Fields::Field& given = f->count == 2 ? f->field(1) : f->field(0);
  return withModifier(row->event, std::max(given.part(0), row->modifier), given.part(1));
}

KeyEvent tildeKey(const TildeFinal& final, const std::optional<Fields>& f) {
  if (!f || f->count == 0 || !isLegacy(*f)) return kUnknown;
  if (final.final != '~' && f->count != 1) return kUnknown;
  const int number = f->field(0).part(0);
  const auto* row = std::find_if(std::begin(kTildeKeys), std::end(kTildeKeys),
                                 [&](const NumberedKey& k) { return k.number == number; });
  if (row == std::end(kTildeKeys)) return kUnknown;
  const Fields::Field& given = f->field(1);
  const int modifier = f->count == 2 ? given.part(0) : final.modifier;
  return withModifier(namedKey(row->key), modifier, given.part(1));
}

// The terminal's answers to the program's queries, which arrive among the
// keys: `CSI ? flags u` (the keyboard protocol's flags) and `CSI ? ... c`
// (the primary device attributes). Nothing for other private forms.
std::optional<TerminalReply> replyOf(std::span<const unsigned char> parameters,
                                     unsigned char final) {
  if (parameters.empty() || parameters[0] != '?') return std::nullopt;
  const auto rest = parameters.subspan(1);
  if (final == 'u' && !rest.empty() && std::all_of(rest.begin(), rest.end(), isDigit)) {
    return TerminalReply::keyboardFlags;
  }
  const auto digitOrSemicolon = [](unsigned char b) { return isDigit(b) || b == ';'; };
  if (final == 'c' && std::all_of(rest.begin(), rest.end(), digitOrSemicolon)) {
    return TerminalReply::deviceAttributes;
  }
  return std::nullopt;
}

// The meaning of a complete CSI sequence: parameters, then its final byte.
Match csiMeaning(std::span<const unsigned char> parameters, unsigned char final,
                 std::size_t length) {
  if (const auto reply = replyOf(parameters, final)) {
    Match m{Kind::reply, length, {}};
    m.reply = *reply;
    return m;
  }
  const std::optional<Fields> f = readFields(parameters);
  const bool pasteMarker = f && f->count == 1 && f->field(0).count == 1 && final == '~' &&
                           (f->field(0).part(0) == 200 || f->field(0).part(0) == 201);
  if (pasteMarker) return {Kind::nothing, length, {}};
  if (final == 'u') return {Kind::key, length, f && f->count > 0 ? protocolKey(*f) : kUnknown};
  const TildeFinal* tilde = findFinal(kTildeFinals, final);
  if (tilde != nullptr) return {Kind::key, length, tildeKey(*tilde, f)};
  return {Kind::key, length, letterKey(findFinal(kCsiLetters, final), f)};
}

// rxvt's Esc [ 2 $ (Shift with an editing key) ends in a byte that other
// sequences use as an intermediate; it counts as the final after digits.
bool isRxvtShiftFinal(std::span<const unsigned char> bytes, std::size_t at) {
  if (bytes[at] != '$' || at == 2) return false;
  return std::all_of(bytes.begin() + 2, bytes.begin() + static_cast<std::ptrdiff_t>(at), isDigit);
}

// Esc [ [ A .. E from the linux console.
Match linuxFunctionKey(std::span<const unsigned char> bytes) {
  if (bytes.size() < 4) return {};
  if (!isFinal(bytes[3])) return {Kind::key, 3, kUnknown};
  const FinalKey* row = findFinal(kLinuxFunctionKeys, bytes[3]);
  return {Kind::key, 4, row != nullptr ? row->event : kUnknown};
}

// X10 mouse report: Esc [ M and three raw bytes of button and position.
constexpr std::size_t kX10MouseLength = 6;

Match matchCsi(std::span<const unsigned char> bytes) {
  if (bytes.size() < 3) return {};
  if (bytes[2] == '[') return linuxFunctionKey(bytes);
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const unsigned char b = bytes[i];
    if (b == 'M' && i == 2) {
      if (bytes.size() < kX10MouseLength) return {};
      return {Kind::key, kX10MouseLength, kUnknown};
    }
    if (isFinal(b) || isRxvtShiftFinal(bytes, i))
      return csiMeaning(bytes.subspan(2, i - 2), b, i + 1);
    if (b < 0x20 || b > 0x3F) return {Kind::key, i, kUnknown};
  }
  return {};
}

Match matchSs3(std::span<const unsigned char> bytes) {
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const unsigned char b = bytes[i];
    if (isFinal(b)) {
      const auto f = readFields(bytes.subspan(2, i - 2));
      return {Kind::key, i + 1, letterKey(findFinal(kSs3Finals, b), f)};
    }
    if (!isDigit(b) && b != ';') return {Kind::key, i, kUnknown};
  }
  return {};
}

Match escAlone() {
  return {Kind::key, 1, characterKey(kEsc)};
}

// Esc before a whole sequence, as rxvt-unicode sends Alt with a key
// (Esc Esc [ D is Alt with Left): that key with Alt. Esc before anything
// else, or before a reply, is an Esc key of its own, and what follows is
// taken again.
Match matchAltPrefixed(std::span<const unsigned char> bytes) {
  if (bytes.size() < 3) return {};
  if (bytes[2] != '[' && bytes[2] != 'O') return escAlone();
  Match inner = match(bytes.subspan(1));
  if (inner.kind == Kind::needMore) return inner;
  if (inner.kind != Kind::key) return escAlone();
  return {Kind::key, inner.length + 1, withAlt(inner.event)};
}

// The terminal's report of its cursor style; Esc P and anything else is Alt
// with P.
Match matchCursorStyle(std::span<const unsigned char> bytes) {
  const cursor_style::Answer answer = cursor_style::matchAnswer(bytes);
  switch (answer.kind) {
    case cursor_style::Answer::Kind::needMore:
      return {};
    case cursor_style::Answer::Kind::notAnswer:
      return {Kind::altPrefix, 1, {}};
    case cursor_style::Answer::Kind::answer:
      break;
  }
  Match m{Kind::reply, answer.length, {}};
  m.reply = TerminalReply::cursorStyle;
  m.style = answer.style;
  return m;
}

}  // namespace

std::optional<Fields> readFields(std::span<const unsigned char> bytes) {
  Fields f;
  if (bytes.empty()) return f;
  f.count = 1;
  for (unsigned char b : bytes) {
    Fields::Field& field = f.fields[f.count - 1];
    if (b == ';') {
      if (f.count == Fields::kMostFields) return std::nullopt;
      ++f.count;
      continue;
    }
    if (b != ':' && !isDigit(b)) return std::nullopt;
    if (field.count == 0) field.count = 1;  // the field's first sub-field, maybe empty
    if (b == ':') {
      if (field.count == Fields::kMostParts) return std::nullopt;
      ++field.count;
    } else {
      int& v = field.parts[field.count - 1];
      v = std::min(kMaxParameter, v * 10 + (b - '0'));
    }
  }
  return f;
}

Match match(std::span<const unsigned char> bytes) {
  if (bytes.size() < 2) return {};
  const unsigned char second = bytes[1];
  if (second == '[') return matchCsi(bytes);
  if (second == 'O') return matchSs3(bytes);
  if (second == kEsc) return matchAltPrefixed(bytes);
  if (second == 'P') return matchCursorStyle(bytes);
  // Esc and then a control key: the Esc is a key of its own.
  if (second < 0x20) return escAlone();
  return {Kind::altPrefix, 1, {}};
}

bool isKeypadCode(std::string_view bytes) {
  if (bytes.size() != 3 || bytes[0] != '\x1b' || bytes[1] != 'O') return false;
  const unsigned char final = static_cast<unsigned char>(bytes[2]);
  return final == 'E' || final == 'M' || final == 'X' || (final >= 'j' && final <= 'y');
}

std::optional<console::Position> positionReport(std::span<const unsigned char> bytes) {
  constexpr std::size_t kShortest = 6;  // Esc [ 1 ; 1 R
  if (bytes.size() < kShortest || bytes[1] != '[' || bytes.back() != 'R') return std::nullopt;
  auto parameters = bytes.subspan(2, bytes.size() - 3);
  if (parameters[0] == '?') parameters = parameters.subspan(1);
  int numbers[2] = {0, 0};
  int field = 0;
  bool digits = false;
  for (const unsigned char b : parameters) {
    if (isDigit(b)) {
      numbers[field] = std::min(kMaxParameter, numbers[field] * 10 + (b - '0'));
      digits = true;
    } else if (b == ';' && field == 0 && digits) {
      field = 1;
      digits = false;
    } else {
      return std::nullopt;
    }
  }
  if (field != 1 || !digits) return std::nullopt;
  return console::Position{numbers[0], numbers[1]};
}

}  // namespace platform::key_sequences
