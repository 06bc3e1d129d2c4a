#pragma once
// The names the game's files share: the service table, its results and
// endings, and the comparisons the game asks for, each one service call.

#include "services/services.h"

namespace game {

using namespace services::literals;
using services::Ordering;
using services::PrintEnding;
using services::Services;
using services::Text;

inline bool isEqual(Services& s, double a, double b) {
  return s.compareNumbers(a, b) == Ordering::equal;
}
inline bool isLess(Services& s, double a, double b) {
  return s.compareNumbers(a, b) == Ordering::less;
}
inline bool isGreater(Services& s, double a, double b) {
  return s.compareNumbers(a, b) == Ordering::greater;
}
inline bool isEqual(Services& s, const Text& a, const Text& b) {
  return s.compareTexts(a, b) == Ordering::equal;
}

}  // namespace game
