#pragma once
// A place on the screen or the terminal: a row and a column, both counted
// from 1.

namespace console {

struct Position {
  int row = 1;
  int column = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

}  // namespace console
