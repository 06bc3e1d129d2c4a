#pragma once
// Code page 866, the character set of every text the program stores and
// shows. Texts are written in the source as UTF-8 literals and turned into
// code page 866 bytes at compile time:
//
//   using namespace values::literals;
//   constexpr auto kTitle = "Быки и коровы"_cp866;
//   kTitle.view();  // std::string_view of the code page 866 bytes
//   "Быки"_cp866.view();  // the same, straight from the literal's own storage
//   kTitle.text();  // the same bytes as a values::Text
//
// A literal holding a character that code page 866 lacks, or bytes that are
// not UTF-8, does not compile. ASCII characters stay as they are (so "\r\n"
// is 13, 10); the pictures that the screen shows for the codes 1 to 31 and
// 127 (☺ ... ▼, ⌂) stand for those codes.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "values/text.h"

namespace values {

// The character the screen shows for a byte: code 0 as a blank, 1 to 31 and
// 127 as their pictures, 255 as a no-break space, the rest as code page 866
// has them.
constexpr char32_t cp866ToUnicode(Byte b);

// The byte of a character, for decoding typed characters: ASCII 0 to 127 is
// itself, every other character of the code page its byte, the pictures of
// the codes 1 to 31 and 127 those codes; nothing for any other character.
constexpr std::optional<Byte> unicodeToCp866(char32_t c);

// UTF-8 of what the screen shows for the bytes, for tests and screen dumps.
std::string cp866ToUtf8(std::string_view bytes);
std::string utf8Of(const Text& text);

// A source string literal, as the template argument of the _cp866 literal.
template <std::size_t N>
struct Utf8Literal {
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
  // Without the terminating zero.
  static constexpr std::size_t length = N - 1;
  char chars[N]{};
};

// The code page 866 bytes of a literal, made at compile time.
template <std::size_t N>
struct Cp866Literal {
  std::array<char, N> bytes{};

  constexpr std::string_view view() const { return std::string_view(bytes.data(), N); }
  constexpr std::size_t size() const { return N; }
  Text text() const { return Text(view()); }
  std::string str() const { return std::string(view()); }
};

namespace literals {
template <Utf8Literal S>
consteval const auto& operator""_cp866();
}  // namespace literals

// ---------------------------------------------------------------------------
// Details.

namespace cp866_detail {

// The characters of the bytes 0x80 to 0xFF.
inline constexpr std::array<char32_t, 128> kUpperHalf = {
    // 0x80: А to Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0: а to п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0: box drawing and blocks
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588,
    0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0: р to я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0: Ёё Єє Її Ўў ° ∙ · √ № ¤ ■ and the no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x2116, 0x00A4, 0x25A0, 0x00A0};

// The pictures of the control codes 0 to 31; code 0 shows as a blank.
inline constexpr std::array<char32_t, 32> kControlPictures = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

inline constexpr char32_t kDeletePicture = 0x2302;  // ⌂ for code 127

// One character decoded from UTF-8: its code point and its length in bytes,
// or a length of 0 where the bytes are not valid UTF-8.
struct Decoded {
  char32_t c = 0;
  std::size_t length = 0;
};

constexpr std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;  // a continuation byte, an overlong lead or past U+10FFFF
}

constexpr bool isValidScalar(char32_t c, std::size_t length) {
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  return c >= kLeast[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Decodes the character at s[at], reading no further than s[end - 1].
constexpr Decoded decodeUtf8(const char* s, std::size_t at, std::size_t end) {
  const auto lead = static_cast<unsigned char>(s[at]);
  const std::size_t length = sequenceLength(lead);
  if (length == 0 || at + length > end) return {};
  if (length == 1) return {lead, 1};
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[at + i]);
    if ((next & 0xC0) != 0x80) return {};
    c = (c << 6) | (next & 0x3F);
  }
  if (!isValidScalar(c, length)) return {};
  return {c, length};
}

// Called only while a _cp866 literal is being converted: a call stops the
// compilation there, and the compiler names the function in its message.
inline void literalIsNotUtf8() {}
inline void literalHasCharacterOutsideCodePage866() {}

// The code page 866 byte of a character decoded from a literal.
constexpr Byte literalByte(const Decoded& d) {
  if (d.length == 0) literalIsNotUtf8();
  const std::optional<Byte> b = unicodeToCp866(d.c);
  if (!b) literalHasCharacterOutsideCodePage866();
  return *b;
}

template <std::size_t N>
consteval std::size_t convertedLength(const Utf8Literal<N>& s) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < s.length; ++count) {
    const Decoded d = decodeUtf8(s.chars, at, s.length);
    literalByte(d);
    at += d.length;
  }
  return count;
}

template <std::size_t M, std::size_t N>
consteval Cp866Literal<M> convert(const Utf8Literal<N>& s) {
  Cp866Literal<M> result;
  std::size_t at = 0;
  for (std::size_t i = 0; i < M; ++i) {
    const Decoded d = decodeUtf8(s.chars, at, s.length);
    result.bytes[i] = static_cast<char>(literalByte(d));
    at += d.length;
  }
  return result;
}

}  // namespace cp866_detail

constexpr char32_t cp866ToUnicode(Byte b) {
  if (b < 32) return cp866_detail::kControlPictures[b];
  if (b == 127) return cp866_detail::kDeletePicture;
  if (b < 128) return b;
  return cp866_detail::kUpperHalf[b - 128u];
}

constexpr std::optional<Byte> unicodeToCp866(char32_t c) {
  if (c < 128) return static_cast<Byte>(c);
  for (std::size_t i = 0; i < cp866_detail::kUpperHalf.size(); ++i) {
    if (cp866_detail::kUpperHalf[i] == c) return static_cast<Byte>(128 + i);
  }
  for (std::size_t i = 1; i < cp866_detail::kControlPictures.size(); ++i) {
    if (cp866_detail::kControlPictures[i] == c) return static_cast<Byte>(i);
  }
  if (c == cp866_detail::kDeletePicture) return Byte{127};
  return std::nullopt;
}

namespace cp866_detail {
// One converted literal per source text, in static storage, so that what
// view() gives stays valid for the whole run.
template <Utf8Literal S>
inline constexpr auto kConverted = convert<convertedLength(S)>(S);
}  // namespace cp866_detail

namespace literals {
template <Utf8Literal S>
consteval const auto& operator""_cp866() {
  return cp866_detail::kConverted<S>;
}
}  // namespace literals

}  // namespace values
