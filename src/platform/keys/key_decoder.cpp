#include "platform/keys/key_decoder.h"

#include <algorithm>

#include "platform/keys/key_forms.h"
#include "values/cp866.h"

namespace platform {
namespace {

using console::Key;
using console::KeyEvent;
using Kind = key_sequences::Match::Kind;

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kDelete = 0x7F;
constexpr values::Byte kBackspace = 8;

const KeyEvent kUnknown = console::namedKey(Key::unknown);

// The lead bytes of well-formed UTF-8, with the range each allows for the
// byte after it, so that overlong forms, surrogates and code points past
// U+10FFFF are refused at their first wrong byte.
struct Lead {
  unsigned char first, last;
  std::uint8_t missing;  // continuation bytes that follow
  unsigned char nextLow, nextHigh;
};

constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

}  // namespace

KeyDecoder::KeyDecoder(const Codeset& codeset) : codeset_(codeset) {}

void KeyDecoder::reset() {
  replies_.clear();
  positions_.clear();
  state_ = State::ground;
  lastByte_ = {};
  altNext_ = false;
  partial_ = 0;
  missing_ = 0;
  nextLow_ = 0x80;
  nextHigh_ = 0xBF;
  heldSize_ = 0;
}

void KeyDecoder::addSequence(std::string_view bytes, KeyEvent key) {
  if (bytes.size() < 2 || bytes.size() > kMaxSequence || bytes[0] != '\x1b') return;
  if (key_sequences::isKeypadCode(bytes)) return;
  const auto same = [&](const Added& a) { return a.bytes == bytes; };
  const auto it = std::find_if(added_.begin(), added_.end(), same);
  if (it != added_.end()) {
    it->key = key;
  } else {
    added_.push_back({std::string(bytes), key});
  }
}

KeyDecoder::Clock::time_point KeyDecoder::deadline() const {
  // Each byte renews the timeout, so a slow sequence survives as long as no gap reaches
  // kEscapeTimeout.
  return pending() ? lastByte_ + kEscapeTimeout : Clock::time_point::max();
}

void KeyDecoder::feed(unsigned char byte, Clock::time_point now, std::vector<KeyEvent>& out) {
  // Must come before the byte is taken and lastByte_ moves on: after an Esc at 0 ms, a '[' at 25
  // ms finds the Esc already given out as code 27, while at 24 ms it continues the sequence.
  expire(now, out);
  take(byte, out);
  lastByte_ = now;
}

void KeyDecoder::expire(Clock::time_point now, std::vector<KeyEvent>& out) {
  // Deciding a sequence may give back bytes that are held again; they came
  // at the same time, so they are decided in the same call.
  while (pending() && now >= deadline()) decideHeld(out);
}

void KeyDecoder::take(unsigned char byte, std::vector<KeyEvent>& out) {
  switch (state_) {
    case State::ground:
      return feedGround(byte, out);
    case State::character:
      return feedCharacterByte(byte, out);
    case State::sequence:
      return feedSequenceByte(byte, out);
    case State::skipping:
      return feedSkippedByte(byte, out);
  }
}

void KeyDecoder::feedGround(unsigned char byte, std::vector<KeyEvent>& out) {
  if (byte == kEsc) {
    held_[0] = byte;
    heldSize_ = 1;
    state_ = State::sequence;
  } else if (byte == kDelete) {
    emit(console::characterKey(kBackspace), out);  // what most terminals send for Backspace
  } else if (byte < 0x80) {
    emit(console::characterKey(byte), out);
  } else if (codeset_.isUtf8()) {
    startCharacter(byte, out);
  } else {
    const std::optional<values::Byte> code = codeset_.typed(byte);
    emit(code ? console::characterKey(*code) : kUnknown, out);
  }
}

void KeyDecoder::startCharacter(unsigned char lead, std::vector<KeyEvent>& out) {
  const auto* row = std::find_if(std::begin(kLeads), std::end(kLeads),
                                 [&](const Lead& l) { return lead >= l.first && lead <= l.last; });
  if (row == std::end(kLeads)) return emit(kUnknown, out);
  // Strips the length marker from the lead. For E2 82 AC the mask is 0x7F >> 3 = 0x0F, which
  // leaves 2; the next two bytes make that 0x82 and then 0x20AC.
  partial_ = lead & (0x7F >> (row->missing + 1));
  missing_ = row->missing;
  nextLow_ = row->nextLow;
  nextHigh_ = row->nextHigh;
  state_ = State::character;
}

void KeyDecoder::feedCharacterByte(unsigned char byte, std::vector<KeyEvent>& out) {
  if (byte < nextLow_ || byte > nextHigh_) {
    // The bytes so far are one broken character; this byte starts afresh.
    state_ = State::ground;
    emit(kUnknown, out);
    return take(byte, out);
  }
  partial_ = (partial_ << 6) | (byte & 0x3F);
  nextLow_ = 0x80;
  nextHigh_ = 0xBF;
  if (--missing_ > 0) return;
  state_ = State::ground;
  emitCharacter(partial_, out);
}

void KeyDecoder::feedSequenceByte(unsigned char byte, std::vector<KeyEvent>& out) {
  held_[heldSize_++] = byte;
  if (matchAdded(out)) return;
  resolveSequence(false, out);
}

void KeyDecoder::feedSkippedByte(unsigned char byte, std::vector<KeyEvent>& out) {
  if (byte >= 0x20 && byte <= 0x3F) return;  // more parameter bytes
  state_ = State::ground;
  emit(kUnknown, out);
  const bool isFinal = byte >= 0x40 && byte <= 0x7E;
  if (!isFinal) take(byte, out);
}

bool KeyDecoder::matchAdded(std::vector<KeyEvent>& out) {
  const std::string_view held(reinterpret_cast<const char*>(held_.data()), heldSize_);
  // An added sequence after an Esc is that key with Alt, as with the
  // built-in forms.
  const bool altPrefixed = held.size() > 2 && held[1] == '\x1b';
  const std::string_view sequence = altPrefixed ? held.substr(1) : held;
  bool prefix = false;
  for (const Added& a : added_) {
    if (a.bytes == sequence) {
      state_ = State::ground;
      heldSize_ = 0;
      emit(altPrefixed ? key_sequences::withAlt(a.key) : a.key, out);
      return true;
    }
    prefix = prefix || (a.bytes.size() > sequence.size() && a.bytes.starts_with(sequence));
  }
  return prefix;
}

void KeyDecoder::resolveSequence(bool cutOff, std::vector<KeyEvent>& out) {
  key_sequences::Match m = key_sequences::match(std::span(held_.data(), heldSize_));
  if (m.kind == Kind::needMore) {
    if (!cutOff) {
      if (heldSize_ == kMaxSequence) state_ = State::skipping;
      return;
    }
    m = cutOffMeaning();
  }
  // The bytes after the sequence are taken again from the ground state.
  std::array<unsigned char, kMaxSequence> rest{};
  const std::size_t restSize = heldSize_ - m.length;
  std::copy_n(held_.begin() + static_cast<std::ptrdiff_t>(m.length), restSize, rest.begin());
  state_ = State::ground;
  heldSize_ = 0;
  if (m.kind == Kind::key && takePosition(std::span(held_.data(), m.length)))
    m.kind = Kind::nothing;
  if (m.kind == Kind::key) emit(m.event, out);
  if (m.kind == Kind::altPrefix) altNext_ = true;
  if (m.kind == Kind::reply) replies_.push_back(m.reply);
  if (m.style) cursorStyle_ = m.style;
  for (std::size_t i = 0; i < restSize; ++i) take(rest[i], out);
}

key_sequences::Match KeyDecoder::cutOffMeaning() const {
  // A lone Esc is the Esc key. Esc before a sequence that did not come whole
  // is an Esc of its own: the rest is decided again (Esc Esc is two Esc).
  const KeyEvent esc = console::characterKey(kEsc);
  if (heldSize_ == 1) return {Kind::key, 1, esc};
  if (held_[1] == kEsc) return {Kind::key, 1, esc};
  return {Kind::key, heldSize_, kUnknown};
}

// A position report while one is owed is a reply.
bool KeyDecoder::takePosition(std::span<const unsigned char> sequence) {
  if (!positionOwed_) return false;
  const std::optional<console::Position> at = key_sequences::positionReport(sequence);
  if (!at) return false;
  replies_.push_back(TerminalReply::cursorPosition);
  positions_.push_back(*at);
  return true;
}

void KeyDecoder::decideHeld(std::vector<KeyEvent>& out) {
  switch (state_) {
    case State::ground:
      return;
    case State::sequence:
      return resolveSequence(true, out);
    case State::character:
    case State::skipping:
      state_ = State::ground;
      return emit(kUnknown, out);
  }
}

// Every key leaves through here, a broken character too, so the first one uses up the Alt mark and
// the next is plain.
void KeyDecoder::emit(KeyEvent key, std::vector<KeyEvent>& out) {
  // A character right after an Esc was typed with Alt, which no console key
  // means: it is one key without a meaning.
  if (altNext_) {
    key = kUnknown;
    key.alt = true;
    altNext_ = false;
  }
  out.push_back(key);
}

void KeyDecoder::emitCharacter(char32_t c, std::vector<KeyEvent>& out) {
  const std::optional<values::Byte> code = values::unicodeToCp866(c);
  emit(code ? console::characterKey(*code) : kUnknown, out);
}

}  // namespace platform
