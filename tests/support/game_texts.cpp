#include "support/game_texts.h"

#include "values/cp866.h"

namespace support {

namespace {

// The length of the UTF-8 sequence that `lead` starts.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  return lead < 0xF0 ? 3 : 4;
}

// The code page 866 byte of one UTF-8 character from U+0080 up.
char upperByteOf(std::string_view character) {
  for (int code = 0x80; code <= 0xFF; ++code) {
    const std::string byte(1, static_cast<char>(code));
    if (values::cp866ToUtf8(byte) == character) return byte[0];
  }
  return '?';
}

}  // namespace

std::string cp866(std::string_view utf8) {
  std::string bytes;
  while (!utf8.empty()) {
    const std::size_t length = sequenceLength(static_cast<unsigned char>(utf8.front()));
    const std::string_view character = utf8.substr(0, length);
    bytes += length == 1 ? character.front() : upperByteOf(character);
    utf8.remove_prefix(character.size());
  }
  return bytes;
}

std::string streamOpening() {
  return cp866(kBanner + "\r\n\r\n" + kRules + "\r\n");
}

}  // namespace support
