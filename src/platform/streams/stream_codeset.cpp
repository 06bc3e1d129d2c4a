/*
 * Turns characters of the user's codeset into code page 866 bytes, one character per read() call,
 * by way of UTF-32. An object comes only from named(), which demands a converter for both
 * directions and the ASCII test; read() relies on that test when it answers bytes below 128
 * without converting. textOf() cuts its input at control bytes before each read(), whose input
 * must hold none.
 */
#include "platform/streams/stream_codeset.h"

#include <algorithm>
#include <cstdint>

#include "values/cp866.h"

namespace platform {
namespace {

constexpr std::size_t kUtf32Character = 4;

// The bytes are UTF-32LE, so the loop starts at the last, highest one: 6A 26 00 00 gives 0x266A,
// the ♪.
char32_t utf32Of(const std::string& bytes) {
  char32_t c = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) c = (c << 8) | static_cast<unsigned char>(bytes[i]);
  return c;
}

// The code page 866 byte of a character read from the stream. The pictures
// of the control codes are characters like any other here: a ♪ read from
// the stream is not Enter, and code page 866 has no character for it.
values::Byte cp866Of(char32_t c) {
  if (c < 128) return static_cast<values::Byte>(c);
  const std::optional<values::Byte> b = values::unicodeToCp866(c);
  return b && *b >= 128 ? *b : 0;
}

// Each ASCII byte is the same character in the codeset, both ways.
bool isAsciiCompatible(const Codeset& shown, const Converter& toUtf32) {
  for (int b = 0; b < 128; ++b) {
    const char c = static_cast<char>(b);
    const Converter::First first = toUtf32.convertFirst(std::string_view(&c, 1), kUtf32Character);
    if (first.outcome != Converter::Outcome::converted || utf32Of(first.output) != char32_t(b)) {
      return false;
    }
    // Control codes are left out of this test, since written() sends them as themselves and never
    // asks show().
    if (b >= 32 && b != 127 &&
        shown.show(static_cast<values::Byte>(b)) != std::string_view(&c, 1)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Static storage, because written() returns a view into this table that has to outlast the call.
const char StreamCodeset::kBytes[128] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,
    19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,
    38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,
    57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,
    76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,
    95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
    114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};

std::optional<StreamCodeset> StreamCodeset::named(const std::string& name) {
  std::optional<Codeset> shown = Codeset::named(name.c_str());
  Converter toUtf32("UTF-32LE", name.c_str());
  if (!shown || !toUtf32.ok() || !isAsciiCompatible(*shown, toUtf32)) return std::nullopt;
  return StreamCodeset(std::move(*shown), std::move(toUtf32));
}

// `bytes` must not be empty, as its front is read at once.
StreamCodeset::Read StreamCodeset::read(std::string_view bytes) const {
  const auto first = static_cast<unsigned char>(bytes.front());
  if (first < 128) return {Read::Kind::character, 1, first};
  const Converter::First converted = toUtf32_.convertFirst(bytes, kUtf32Character);
  switch (converted.outcome) {
    case Converter::Outcome::converted:
      return {Read::Kind::character, converted.length, cp866Of(utf32Of(converted.output))};
    case Converter::Outcome::incomplete:
      // Three bytes that may still grow are incomplete; eight are answered as invalid, so a caller
      // that adds byte after byte comes to an end.
      if (bytes.size() < kMaxCharacter) return {Read::Kind::incomplete, 0, 0};
      break;
    case Converter::Outcome::invalid:
      break;
  }
  return {Read::Kind::invalid, 1, 0};
}

std::string StreamCodeset::textOf(std::string_view bytes) const {
  std::string text;
  while (!bytes.empty()) {
    const auto first = static_cast<values::Byte>(bytes.front());
    if (isControl(first)) {
      text.push_back(static_cast<char>(first));
      bytes.remove_prefix(1);
      continue;
    }
    const Read r = read(bytes.substr(0, beforeControl(bytes)));
    const bool whole = r.kind == Read::Kind::character;
    // No more bytes will follow here, so an incomplete tail counts as broken: one "?" for its
    // first byte, then the next byte is tried. A whole character that code page 866 lacks gives
    // one "?" for its full length.
    text.push_back(whole && r.code != 0 ? static_cast<char>(r.code) : '?');
    bytes.remove_prefix(whole ? r.length : 1);
  }
  return text;
}

std::size_t StreamCodeset::beforeControl(std::string_view bytes) {
  const auto control = std::find_if(bytes.begin(), bytes.end(),
                                    [](char c) { return isControl(static_cast<values::Byte>(c)); });
  return static_cast<std::size_t>(control - bytes.begin());
}

}  // namespace platform
