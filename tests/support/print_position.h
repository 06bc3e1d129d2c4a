#pragma once
// How a failing expectation shows a position: (row, column).

#include <ostream>

#include "console/position.h"

namespace console {

inline void PrintTo(const Position& p, std::ostream* os) {
  *os << "(" << p.row << ", " << p.column << ")";
}

}  // namespace console
