/*
 * Prints a key event as words for GoogleTest, which finds PrintTo by argument-dependent lookup,
 * hence the console namespace.
 */
#include "support/key_names.h"

namespace console {

void PrintTo(const KeyEvent& k, std::ostream* os) {
  // Indexed by the numeric value of Key, so the names must follow the enum's order.
  static constexpr const char* kNames[] = {
      "char",        "up",        "down",     "left",         "right",     "home",
      "end",         "pageUp",    "pageDown", "insert",       "del",       "f1",
      "f2",          "f3",        "f4",       "f5",           "f6",        "f7",
      "f8",          "f9",        "f10",      "f11",          "f12",       "ctrlLeft",
      "ctrlRight",   "ctrlHome",  "ctrlEnd",  "ctrlPageDown", "ctrlBreak", "shiftLeft",
      "shiftRight",  "ctrlAlone", "altAlone", "capsLock",     "numLock",   "scrollLock",
      "printScreen", "unknown"};
  *os << kNames[static_cast<int>(k.key)];
  // The cast prints the code as a number rather than a glyph.
  if (k.key == Key::character || k.code != 0) *os << ' ' << static_cast<int>(k.code);
  if (k.ctrl) *os << "+ctrl";
  if (k.alt) *os << "+alt";
  if (k.released) *os << " released";
}

}  // namespace console
