#pragma once
// The codeset of the redirected standard streams, when the user names one
// in BULLS_AND_COWS_CODESET. The game's texts stay code page 866 inside;
// only their characters change on the way out and in. Every control byte
// (0 to 31 and 127) passes through as itself in both directions, so line
// ends, the bell and the editing keys keep their meaning, and no picture of
// a control code is ever written or read as that code.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/streams/codeset.h"
#include "platform/streams/iconv_converter.h"
#include "values/text.h"

namespace platform {

class StreamCodeset {
 public:
  // The codeset iconv knows by this name, when it is ASCII-compatible: each
  // byte 0 to 127 is the ASCII character both ways. Nothing otherwise (an
  // empty or unknown name, UTF-16, EBCDIC, a codeset with shift states).
  static std::optional<StreamCodeset> named(const std::string& name);

  // The bytes written for the code page 866 byte b: a control byte or ASCII
  // itself, any other character in the codeset, or "?" where it lacks one.
  std::string_view written(values::Byte b) const {
    return isControl(b) ? std::string_view(&kBytes[b], 1) : shown_.show(b);
  }

  // What the bytes at the start of some input read as.
  struct Read {
    enum class Kind {
      character,   // `length` bytes make one character: `code`
      invalid,     // the first byte starts no character of the codeset
      incomplete,  // the bytes may still become a character
    };
    Kind kind = Kind::invalid;
    std::size_t length = 1;
    values::Byte code = 0;  // the code page 866 byte; 0 for a character it lacks
  };
  // Reads the first character of `bytes`, which hold no control byte.
  Read read(std::string_view bytes) const;

  // Text in the codeset (a value from the environment, say) as code page 866
  // bytes, so that it is written out as it came in; "?" for a character
  // code page 866 lacks and for bytes that make no character.
  std::string textOf(std::string_view bytes) const;

  // The longest character a codeset may use; longer input is invalid.
  static constexpr std::size_t kMaxCharacter = 8;

  static bool isControl(values::Byte b) { return b < 32 || b == 127; }
  // How many bytes come before the first control byte.
  static std::size_t beforeControl(std::string_view bytes);

 private:
  StreamCodeset(Codeset shown, Converter toUtf32)
      : shown_(std::move(shown)), toUtf32_(std::move(toUtf32)) {}

  static const char kBytes[128];

  Codeset shown_;
  Converter toUtf32_;
};

}  // namespace platform
