/*
 * Encodes code page 866 bytes as UTF-8 at run time, mapping each byte to its screen character
 * first.
 */
#include "values/cp866.h"

namespace values {
namespace {

void appendUtf8(std::string& out, char32_t c) {
  const auto put = [&out](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    // Two bytes carry 5 and 6 bits: U+0401 gives 0xD0, 0x81.
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string cp866ToUtf8(std::string_view bytes) {
  std::string out;
  // Three bytes per character is the most needed, since every character in the tables lies below
  // 0x10000.
  out.reserve(bytes.size() * 3);
  for (const char b : bytes) appendUtf8(out, cp866ToUnicode(static_cast<Byte>(b)));
  return out;
}

std::string utf8Of(const Text& text) {
  return cp866ToUtf8(text.bytes());
}

}  // namespace values
