#include "platform/terminfo_caps.h"

#include <cstring>

namespace platform {
namespace {

using console::Key;
using console::KeyEvent;

// Fills in the strings that the terminfo entry for `term` has; false when
// there is no such entry (or no terminfo at all).
bool readTerminfo(const char* term, TermCaps& caps);

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Reads the decimal parameter operators of a capability string; the position
// of the first character after the operator, or npos when it is not one we
// know.
size_t expandOperator(std::string_view capability, size_t at, int (&params)[2], int& current,
                      std::string& out) {
  const char op = capability[at];
  if (op == '%') {
    out += '%';
  } else if (op == 'i') {
    ++params[0];
    ++params[1];
  } else if (op == 'p' && at + 1 < capability.size() &&
             (capability[at + 1] == '1' || capability[at + 1] == '2')) {
    current = params[capability[at + 1] - '1'];
    return at + 2;
  } else if (op == 'd') {
    out += std::to_string(current);
  } else {
    return std::string_view::npos;
  }
  return at + 1;
}

}  // namespace

std::optional<std::string> expandCapability(std::string_view capability, int first, int second) {
  int params[2] = {first, second};
  int current = 0;
  std::string out;
  for (size_t at = 0; at < capability.size();) {
    if (capability[at] != '%') {
      out += capability[at++];
      continue;
    }
    if (at + 1 == capability.size()) return std::nullopt;
    at = expandOperator(capability, at + 1, params, current, out);
    if (at == std::string_view::npos) return std::nullopt;
  }
  return out;
}

std::string withoutPadding(std::string_view capability) {
  std::string out;
  for (size_t at = 0; at < capability.size(); ++at) {
    if (capability.substr(at, 2) == "$<") {
      const size_t close = capability.find('>', at);
      if (close != std::string_view::npos) {
        at = close;
        continue;
      }
    }
    out += capability[at];
  }
  return out;
}

// The one-byte strings are built from a character: assigning such short
// literals trips a false -Wrestrict in g++ 12's optimised builds.
TermCaps TermCaps::xterm() {
  TermCaps caps;
  caps.clear = "\x1b[H\x1b[2J";
  caps.clearToEol = "\x1b[K";
  caps.hideCursor = "\x1b[?25l";
  caps.showCursor = "\x1b[?12l\x1b[?25h";
  caps.home = "\x1b[H";
  caps.carriageReturn = std::string(1, '\r');
  caps.up1 = "\x1b[A";
  caps.down1 = std::string(1, '\n');
  caps.right1 = "\x1b[C";
  caps.left1 = std::string(1, '\b');
  caps.scrollForward = std::string(1, '\n');
  caps.moveTo = "\x1b[%i%p1%d;%p2%dH";
  caps.up = "\x1b[%p1%dA";
  caps.down = "\x1b[%p1%dB";
  caps.right = "\x1b[%p1%dC";
  caps.left = "\x1b[%p1%dD";
  caps.toColumn = "\x1b[%i%p1%dG";
  caps.toRow = "\x1b[%i%p1%dd";
  caps.cursorShape = "\x1b[%p1%d q";
  return caps;
}

TermCaps TermCaps::load(const char* term) {
  TermCaps caps = xterm();
  if (term == nullptr || *term == '\0') return caps;
  caps.fromTerminfo = readTerminfo(term, caps);
  // The Linux console takes the blank of DECSCUSR for the end of the
  // sequence and prints the "q"; it keeps its own cursor shape.
  if (startsWith(term, "linux")) caps.cursorShape.clear();
  return caps;
}

}  // namespace platform

#ifdef BC_HAVE_TERMINFO
// term.h defines a macro for every capability name (columns, lines, ...), so
// it comes last, after every other use of such words in this file.
#include <term.h>

namespace platform {
namespace {

struct PlainCap {
  const char* name;
  std::string TermCaps::*field;
};

struct ParamCap {
  const char* name;
  std::string TermCaps::*field;
  int params;
};

struct KeyCap {
  const char* name;
  KeyEvent key;
};

constexpr PlainCap kPlainCaps[] = {
    {"clear", &TermCaps::clear},       {"el", &TermCaps::clearToEol},
    {"civis", &TermCaps::hideCursor},  {"cnorm", &TermCaps::showCursor},
    {"home", &TermCaps::home},         {"cr", &TermCaps::carriageReturn},
    {"cuu1", &TermCaps::up1},          {"cud1", &TermCaps::down1},
    {"cuf1", &TermCaps::right1},       {"cub1", &TermCaps::left1},
    {"ind", &TermCaps::scrollForward},
};

constexpr ParamCap kParamCaps[] = {
    {"cup", &TermCaps::moveTo, 2}, {"cuu", &TermCaps::up, 1},
    {"cud", &TermCaps::down, 1},   {"cuf", &TermCaps::right, 1},
    {"cub", &TermCaps::left, 1},   {"hpa", &TermCaps::toColumn, 1},
    {"vpa", &TermCaps::toRow, 1},  {"Ss", &TermCaps::cursorShape, 1},
};

KeyEvent ctrlKey(Key key) {
  KeyEvent event{key, 0};
  event.ctrl = true;
  return event;
}

const KeyCap kKeyCaps[] = {
    {"kcuu1", {Key::up, 0}},
    {"kcud1", {Key::down, 0}},
    {"kcub1", {Key::left, 0}},
    {"kcuf1", {Key::right, 0}},
    {"khome", {Key::home, 0}},
    {"kend", {Key::end, 0}},
    {"kich1", {Key::insert, 0}},
    {"kdch1", {Key::del, 0}},
    {"kpp", {Key::pageUp, 0}},
    {"knp", {Key::pageDown, 0}},
    {"kf1", {Key::f1, 0}},
    {"kf2", {Key::f2, 0}},
    {"kf3", {Key::f3, 0}},
    {"kf4", {Key::f4, 0}},
    {"kf5", {Key::f5, 0}},
    {"kf6", {Key::f6, 0}},
    {"kf7", {Key::f7, 0}},
    {"kf8", {Key::f8, 0}},
    {"kf9", {Key::f9, 0}},
    {"kf10", {Key::f10, 0}},
    {"kf11", {Key::f11, 0}},
    {"kf12", {Key::f12, 0}},
    {"kLFT5", ctrlKey(Key::ctrlLeft)},
    {"kRIT5", ctrlKey(Key::ctrlRight)},
    {"kHOM5", ctrlKey(Key::ctrlHome)},
    {"kEND5", ctrlKey(Key::ctrlEnd)},
    {"kNXT5", ctrlKey(Key::ctrlPageDown)},
};

// The string of a capability, or nothing when the entry lacks it.
std::optional<std::string> lookUp(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return std::nullopt;
  return withoutPadding(value);
}

void readStrings(TermCaps& caps) {
  for (const PlainCap& cap : kPlainCaps) {
    if (auto value = lookUp(cap.name); value && !value->empty()) caps.*cap.field = *value;
  }
  // A string with an operator the expander does not know keeps the xterm one.
  for (const ParamCap& cap : kParamCaps) {
    auto value = lookUp(cap.name);
    if (value && expandCapability(*value, 1, 1)) caps.*cap.field = *value;
  }
  caps.asksDeviceAttributes = lookUp("u9") == "\x1b[c";
  for (const KeyCap& cap : kKeyCaps) {
    // Only escape sequences: single bytes are the decoder's own business.
    auto value = lookUp(cap.name);
    if (value && value->size() > 1 && (*value)[0] == '\x1b')
      caps.keys.emplace_back(*value, cap.key);
  }
}

bool readTerminfo(const char* term, TermCaps& caps) {
  int error = 0;
  if (setupterm(term, -1, &error) != 0) return false;  // 0 is OK
  readStrings(caps);
  del_curterm(cur_term);
  return true;
}

}  // namespace
}  // namespace platform

#else

namespace platform {
namespace {
bool readTerminfo(const char*, TermCaps&) {
  return false;
}
}  // namespace
}  // namespace platform

#endif
