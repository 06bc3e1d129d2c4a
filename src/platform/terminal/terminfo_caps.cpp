#include "platform/terminal/terminfo_caps.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/terminal/capability_string.h"

// term.h defines a macro for every capability's long name (columns, lines,
// ...), so it comes last, after every other use of such words.
#include <term.h>

namespace platform {
namespace {

using console::Key;
using console::KeyEvent;
using console::namedKey;

struct CapField {
  const char* name;
  std::string TermCaps::*field;
};

struct KeyCap {
  const char* name;
  KeyEvent key;
};

// clang-format off
// Expanded and stripped of padding once, when the entry is read.
constexpr CapField kPlainCaps[] = {
    {"clear", &TermCaps::clear},
    {"el", &TermCaps::clearToEol},
    {"civis", &TermCaps::hideCursor},
    {"cnorm", &TermCaps::showCursor},
    {"home", &TermCaps::home},
    {"cr", &TermCaps::carriageReturn},
    {"cuu1", &TermCaps::up1},
    {"cud1", &TermCaps::down1},
    {"cuf1", &TermCaps::right1},
    {"cub1", &TermCaps::left1},
    {"ind", &TermCaps::scrollForward},
    {"dch1", &TermCaps::deleteChar},
    {"smir", &TermCaps::insertOn},
    {"rmir", &TermCaps::insertOff},
    {"sgr0", &TermCaps::resetAttributes},
    {"smkx", &TermCaps::keypadOn},
    {"rmkx", &TermCaps::keypadOff},
};

// Kept as they are, for expand() with the parameters of each use.
constexpr CapField kParamCaps[] = {
    {"cup", &TermCaps::moveTo},
    {"cuu", &TermCaps::up},
    {"cud", &TermCaps::down},
    {"cuf", &TermCaps::right},
    {"cub", &TermCaps::left},
    {"hpa", &TermCaps::toColumn},
    {"vpa", &TermCaps::toRow},
    {"ech", &TermCaps::eraseChars},
    {"setaf", &TermCaps::foreground},
    {"setab", &TermCaps::background},
    {"Ss", &TermCaps::cursorShape},
};
// clang-format on

// DECSCUSR, which xterm and the terminals that take its name know even where
// their entry leaves Ss out (kitty's xterm-kitty).
constexpr char kDecscusr[] = "\x1b[%p1%d q";
// DECSCUSR 2: the steady block some terminals start with.
constexpr char kSteadyBlock[] = "\x1b[2 q";
// The Linux console's cursor size (its "softcursor" sequence).
constexpr char kLinuxCursorSize[] = "\x1b[?%p1%dc";

constexpr KeyEvent ctrlKey(Key key) {
  KeyEvent event = namedKey(key);
  event.ctrl = true;
  return event;
}

constexpr KeyCap kKeyCaps[] = {
    {"kcuu1", namedKey(Key::up)},
    {"kcud1", namedKey(Key::down)},
    {"kcub1", namedKey(Key::left)},
    {"kcuf1", namedKey(Key::right)},
    {"khome", namedKey(Key::home)},
    {"kend", namedKey(Key::end)},
    {"kich1", namedKey(Key::insert)},
    {"kdch1", namedKey(Key::del)},
    {"kpp", namedKey(Key::pageUp)},
    {"knp", namedKey(Key::pageDown)},
    {"kf1", namedKey(Key::f1)},
    {"kf2", namedKey(Key::f2)},
    {"kf3", namedKey(Key::f3)},
    {"kf4", namedKey(Key::f4)},
    {"kf5", namedKey(Key::f5)},
    {"kf6", namedKey(Key::f6)},
    {"kf7", namedKey(Key::f7)},
    {"kf8", namedKey(Key::f8)},
    {"kf9", namedKey(Key::f9)},
    {"kf10", namedKey(Key::f10)},
    {"kf11", namedKey(Key::f11)},
    {"kf12", namedKey(Key::f12)},
    {"kLFT5", ctrlKey(Key::ctrlLeft)},
    {"kRIT5", ctrlKey(Key::ctrlRight)},
    {"kHOM5", ctrlKey(Key::ctrlHome)},
    {"kEND5", ctrlKey(Key::ctrlEnd)},
    {"kNXT5", ctrlKey(Key::ctrlPageDown)},
};

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The string of a capability in the current entry, or null when it lacks it.
const char* lookUp(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
  return value;
}

void readStrings(TermCaps& caps) {
  for (const CapField& cap : kPlainCaps) {
    if (const char* value = lookUp(cap.name)) caps.*cap.field = withoutPadding(value);
  }
  // A string that would take a parameter as a string is left out, as if the
  // entry lacked it.
  for (const CapField& cap : kParamCaps) {
    const char* value = lookUp(cap.name);
    if (value != nullptr && takesNumbersOnly(value)) caps.*cap.field = value;
  }
  caps.colours = std::max(tigetnum("colors"), 0);
  caps.wrapsAtLastColumn = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  const char* askDeviceAttributes = lookUp("u9");
  caps.asksDeviceAttributes =
      askDeviceAttributes != nullptr && std::strcmp(askDeviceAttributes, "\x1b[c") == 0;
  for (const KeyCap& cap : kKeyCaps) {
    // Only escape sequences: single bytes are the decoder's own business.
    const char* value = lookUp(cap.name);
    if (value != nullptr && std::strlen(value) > 1 && value[0] == '\x1b')
      caps.keys.emplace_back(value, cap.key);
  }
}

// Terminals that draw DECSCUSR shapes though their entries may lack Ss:
// xterm and the terminals that take its name (kitty's xterm-kitty),
// rxvt-unicode (plain rxvt draws none), mlterm, and st (Debian names it
// stterm; st52 and stv52 are the Atari ST's VT52 and are left out).
bool drawsCursorShapes(std::string_view term) {
  for (const std::string_view family : {"xterm", "rxvt-unicode", "mlterm", "st-", "stterm"}) {
    if (term.starts_with(family)) return true;
  }
  return term == "st";
}

// The cursor's shape: the entry's Ss, or where it has none DECSCUSR for the
// terminals known to draw it; the size sequence on the Linux console;
// nothing elsewhere. The shape put back is the entry's Se, else the one the
// terminal starts with: a steady block in rxvt-unicode and mlterm, whose
// DECSCUSR 0 is a blinking one, else DECSCUSR 0.
void chooseCursorShape(const char* term, TermCaps& caps) {
  if (caps.cursorShape.empty() && drawsCursorShapes(term)) caps.cursorShape = kDecscusr;
  if (!caps.cursorShape.empty()) {
    const char* reset = lookUp("Se");
    if (reset != nullptr) {
      caps.cursorShapeReset = withoutPadding(reset);
    } else if (startsWith(term, "rxvt-unicode") || startsWith(term, "mlterm")) {
      caps.cursorShapeReset = kSteadyBlock;
    }
  }
  if (startsWith(term, "linux")) caps.cursorSize = kLinuxCursorSize;
}

void deleteEntry(void* entry) {
  del_curterm(static_cast<TERMINAL*>(entry));
}

}  // namespace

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
  caps.resetAttributes = "\x1b[m";
  caps.moveTo = "\x1b[%i%p1%d;%p2%dH";
  caps.up = "\x1b[%p1%dA";
  caps.down = "\x1b[%p1%dB";
  caps.right = "\x1b[%p1%dC";
  caps.left = "\x1b[%p1%dD";
  caps.toColumn = "\x1b[%i%p1%dG";
  caps.toRow = "\x1b[%i%p1%dd";
  caps.foreground = "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m";
  caps.background = "\x1b[4%p1%dm";
  caps.colours = 16;
  caps.cursorShape = kDecscusr;
  return caps;
}

TermCaps TermCaps::load(const char* term) {
  if (term == nullptr || *term == '\0') return xterm();
  int error = 0;
  if (setupterm(term, -1, &error) != 0) return xterm();  // 0 is OK
  TermCaps caps;
  caps.fromTerminfo = true;
  caps.entry_ = std::shared_ptr<void>(cur_term, deleteEntry);
  readStrings(caps);
  chooseCursorShape(term, caps);
  set_curterm(nullptr);
  caps.expandEachOnce();
  return caps;
}

// terminfo keeps what it learns of each string it expands and the buffer it
// expands into, and ends the program itself when it cannot allocate them:
// each string is expanded once here, with the largest parameters the
// program passes, before the terminal is touched, so that a failed
// allocation can never end the game with the terminal raw.
void TermCaps::expandEachOnce() const {
  constexpr int kLargest = 9999;
  for (const CapField& cap : kParamCaps) expand(this->*cap.field, kLargest, kLargest);
  expand(cursorShape, kLargest);
  expand(cursorSize, kLargest);
}

// The entry the string came from is made current for tiparm, which keeps
// its working state with the entry; the padding is taken out, never slept
// on.
bool TermCaps::shapesByDecscusr() const {
  return !cursorShape.empty() && expand(cursorShape, 4) == "\x1b[4 q";
}

std::string TermCaps::expand(const std::string& capability, int first, int second) const {
  if (capability.empty()) return {};
  TERMINAL* const previous = set_curterm(static_cast<TERMINAL*>(entry_.get()));
  const char* expanded = tiparm(capability.c_str(), first, second);
  std::string out;
  if (expanded != nullptr) out = withoutPadding(expanded);
  set_curterm(previous);
  return out;
}

}  // namespace platform
