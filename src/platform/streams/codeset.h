#pragma once
// The terminal's character set, as the locale names it. The screen holds
// code page 866 bytes; the renderer shows each byte in the terminal's codeset
// and the key decoder turns the bytes typed in that codeset back into code
// page 866 codes. Both directions are tables made once, when the codeset is
// chosen, so that no conversion runs per character.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "values/text.h"

namespace platform {

class Codeset {
 public:
  static Codeset utf8();
  // The codeset of the user's locale (LC_ALL, LC_CTYPE, LANG): UTF-8 for a
  // UTF-8 locale, for the plain C/POSIX locale and when the locale cannot be
  // loaded; otherwise the locale's codeset as fromName() makes it.
  static Codeset fromLocale();
  // The codeset with this name as nl_langinfo(CODESET) gives it ("KOI8-R",
  // "UTF-8", "ANSI_X3.4-1968" ...). A name iconv does not know is UTF-8.
  static Codeset fromName(const char* codeset);
  // The codeset with exactly this name, ASCII and the C locale's name
  // included; nothing when the name is not letters, digits and "-_.:" or
  // iconv cannot convert to and from it.
  static std::optional<Codeset> named(const char* codeset);

  bool isUtf8() const { return utf8_; }

  // The bytes that show the code page 866 byte b on the terminal: its screen
  // character (the control codes as their pictures) in this codeset, or "?"
  // where the codeset has no such character.
  std::string_view show(values::Byte b) const {
    return {shown_.data() + b * kMaxShown, shownLength_[b]};
  }

  // The code page 866 code of the character typed as the single byte c, if
  // the codeset has one there. Bytes 0 to 127 are themselves; for UTF-8 the
  // higher bytes are parts of characters and give nothing here.
  std::optional<values::Byte> typed(unsigned char c) const {
    if (typed_[c] < 0) return std::nullopt;
    return static_cast<values::Byte>(typed_[c]);
  }

  // The longest show() string kept; a longer one is shown as "?".
  static constexpr std::size_t kMaxShown = 8;

 private:
  Codeset() = default;
  void setShown(values::Byte b, std::string_view bytes);

  bool utf8_ = true;
  std::array<char, 256 * kMaxShown> shown_{};
  std::array<std::uint8_t, 256> shownLength_{};
  std::array<std::int16_t, 256> typed_{};  // a code page 866 code, or -1
};

}  // namespace platform
