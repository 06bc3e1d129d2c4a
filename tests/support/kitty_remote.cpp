#include "support/kitty_remote.h"

#include "support/deadline.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace support {

namespace {

const char kStart[] = "\x1bP@kitty-cmd";
const char kEnd[] = "\x1b\\";
// The version of the protocol this client speaks; kitty refuses a newer one.
const char kGetText[] = R"({"cmd":"get-text","version":[0,26,0]})";
const char kGetAllText[] = R"({"cmd":"get-text","version":[0,26,0],"payload":{"extent":"all"}})";

int connectTo(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
  // Copies the terminating zero too; the length check above leaves room for it.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until the answer's closing ESC \ or the deadline.
std::string readAnswer(int fd, Clock::time_point deadline) {
  std::string answer;
  char buffer[16384];
  while (answer.find(kEnd) == std::string::npos) {
    // The deadline is one fixed moment for the whole answer, not a new limit for each read. A
    // partial answer is dropped.
    if (!readableBy(fd, deadline)) return {};
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return {};
    answer.append(buffer, static_cast<size_t>(n));
  }
  return answer;
}

// Puts the high bits in the lead byte and six bits in each byte after it: U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::optional<unsigned> hex4(const std::string& json, size_t at) {
  if (at + 4 > json.size()) return std::nullopt;
  unsigned value = 0;
  for (size_t i = at; i < at + 4; ++i) {
    const char c = json[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

// The code point of the \u escape at `at` (its backslash), a surrogate pair
// taken whole; `at` is moved past it.
std::optional<unsigned> unicodeEscape(const std::string& json, size_t& at) {
  const std::optional<unsigned> high = hex4(json, at + 2);
  if (!high) return std::nullopt;
  // Steps over the backslash, the u and the four digits.
  at += 6;
  if (*high < 0xD800 || *high > 0xDBFF) return high;
  // A high surrogate means nothing alone, so a second escape must follow at once.
  if (json.compare(at, 2, "\\u") != 0) return std::nullopt;
  const std::optional<unsigned> low = hex4(json, at + 2);
  if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
  at += 6;
  return 0x10000 + ((*high - 0xD800) << 10) + (*low - 0xDC00);
}

char simpleEscape(char c) {
  switch (c) {
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'r':
      return '\r';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case '"':
    case '\\':
    case '/':
      return c;
    default:
      // Zero can stand for "no such escape" since none of the escapes above decodes to it.
      return 0;
  }
}

// The JSON string that starts at `at` (at its opening quote), decoded to
// UTF-8; nothing when it is not a well-formed string.
std::optional<std::string> decodeJsonString(const std::string& json, size_t at) {
  if (at >= json.size() || json[at] != '"') return std::nullopt;
  std::string out;
  for (++at; at < json.size();) {
    const char c = json[at];
    if (c == '"') return out;
    if (c != '\\') {
      out += c;
      ++at;
    } else if (at + 1 < json.size() && json[at + 1] == 'u') {
      // Moves `at` past the escape itself, by 6 or 12, so this branch adds no step of its own.
      const std::optional<unsigned> code = unicodeEscape(json, at);
      if (!code) return std::nullopt;
      appendUtf8(out, *code);
    } else {
      const char plain = at + 1 < json.size() ? simpleEscape(json[at + 1]) : 0;
      if (plain == 0) return std::nullopt;
      out += plain;
      at += 2;
    }
  }
  // The text ended before a closing quote.
  return std::nullopt;
}

// Where the value of the object's member `name` starts, past the colon and
// any blanks; npos when there is no such member.
size_t valueOf(const std::string& json, const std::string& name) {
  size_t at = json.find("\"" + name + "\"");
  if (at == std::string::npos) return at;
  // The 2 covers the quotes around the name.
  at = json.find_first_not_of(" \t\r\n", at + name.size() + 2);
  if (at == std::string::npos || json[at] != ':') return std::string::npos;
  return json.find_first_not_of(" \t\r\n", at + 1);
}

}  // namespace

std::optional<std::string> kittyScreenText(const std::string& socket,
                                           std::chrono::milliseconds limit, bool withHistory) {
  const int fd = connectTo(socket);
  if (fd < 0) return std::nullopt;
  const std::string command = std::string(kStart) + (withHistory ? kGetAllText : kGetText) + kEnd;
  const bool sent =
      ::write(fd, command.data(), command.size()) == static_cast<ssize_t>(command.size());
  // After a failed or short write the answer stays empty, and the search for "ok" below then finds
  // nothing.
  const std::string answer = sent ? readAnswer(fd, Clock::now() + limit) : std::string();
  ::close(fd);
  const size_t ok = valueOf(answer, "ok");
  if (ok == std::string::npos || answer.compare(ok, 4, "true") != 0) return std::nullopt;
  const size_t data = valueOf(answer, "data");
  if (data == std::string::npos) return std::nullopt;
  return decodeJsonString(answer, data);
}

}  // namespace support
