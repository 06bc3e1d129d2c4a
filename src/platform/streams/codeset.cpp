#include "platform/streams/codeset.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "platform/streams/iconv_converter.h"
#include "values/cp866.h"

namespace platform {
namespace {

// Names compared without case, '-' and '_': "UTF-8", "utf8" and "UTF8" match.
std::string normalized(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

// Letters, digits and the punctuation of codeset names. iconv_open drops
// any other character, and takes a name left empty as the locale's codeset.
bool isPlainName(std::string_view name) {
  const auto alnum = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  const auto plain = [&](char c) {
    return alnum(c) || c == '-' || c == '_' || c == '.' || c == ':';
  };
  return std::all_of(name.begin(), name.end(), plain) &&
         std::any_of(name.begin(), name.end(), alnum);
}

// UTF-8 itself, and the plain C/POSIX locale: today's terminals are UTF-8
// even where the locale was never set up.
bool meansUtf8(std::string_view name) {
  const std::string n = normalized(name);
  return n.empty() || n == "UTF8" || n == "ANSIX3.41968" || n == "ASCII" || n == "USASCII";
}

// The Unicode character of one byte of the codeset, when it is one whole
// character there.
std::optional<char32_t> characterOf(const Converter& toUtf32, unsigned char c) {
  const std::optional<std::string> out = toUtf32.convert(std::string(1, static_cast<char>(c)));
  if (!out || out->size() != 4) return std::nullopt;
  char32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>((*out)[i]);
  return value;
}

}  // namespace

void Codeset::setShown(values::Byte b, std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kMaxShown) bytes = "?";
  std::copy(bytes.begin(), bytes.end(), shown_.begin() + b * kMaxShown);
  shownLength_[b] = static_cast<std::uint8_t>(bytes.size());
}

Codeset Codeset::utf8() {
  Codeset codeset;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<values::Byte>(b);
    codeset.setShown(byte, values::cp866ToUtf8(std::string(1, static_cast<char>(byte))));
    codeset.typed_[byte] = static_cast<std::int16_t>(b < 128 ? b : -1);
  }
  return codeset;
}

Codeset Codeset::fromName(const char* name) {
  if (name == nullptr || meansUtf8(name)) return utf8();
  return named(name).value_or(utf8());
}

std::optional<Codeset> Codeset::named(const char* name) {
  if (name == nullptr || !isPlainName(name)) return std::nullopt;
  const Converter toTerminal(name, "UTF-8");
  const Converter toUtf32("UTF-32LE", name);
  if (!toTerminal.ok() || !toUtf32.ok()) return std::nullopt;
  Codeset codeset;
  codeset.utf8_ = normalized(name) == "UTF8";
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<values::Byte>(b);
    const std::string picture = values::cp866ToUtf8(std::string(1, static_cast<char>(byte)));
    codeset.setShown(byte, toTerminal.convert(picture).value_or("?"));
    const std::optional<char32_t> c = characterOf(toUtf32, byte);
    const std::optional<values::Byte> code = c ? values::unicodeToCp866(*c) : std::nullopt;
    codeset.typed_[byte] = static_cast<std::int16_t>(code ? *code : -1);
  }
  return codeset;
}

Codeset Codeset::fromLocale() {
  // A locale object of its own, so that the process's locale stays as it was.
  const locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr);
  if (locale == nullptr) return utf8();
  Codeset codeset = fromName(nl_langinfo_l(CODESET, locale));
  freelocale(locale);
  return codeset;
}

}  // namespace platform
