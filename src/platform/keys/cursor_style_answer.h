#pragma once
// The terminal's report of its cursor style, so that the style the player
// had is put back on the way out. It is asked at start with DECRQSS for
// DECSCUSR, `DCS $ q SP q ST`, in front of the device attributes query that
// fences every answer. A terminal that knows the request answers
// `DCS 1 $ r Ps SP q ST`, Ps being the DECSCUSR style (some send 0 there in
// place of 1, as older xterms did), or `DCS 0 $ r ST` when it has nothing to
// report; one that does not know it sends nothing and answers the device
// attributes as usual.

#include <cstddef>
#include <optional>
#include <span>

namespace platform::cursor_style {

inline constexpr char kQuery[] = "\x1bP$q q\x1b\\";

// What the bytes held from an Esc on make of an answer (they start with
// Esc P).
struct Answer {
  enum class Kind {
    needMore,   // an answer that is not complete yet
    answer,     // the first `length` bytes are an answer, with `style` if it gave one
    notAnswer,  // Esc P and then something else (Alt with P)
  };
  Kind kind = Kind::needMore;
  std::size_t length = 0;
  std::optional<int> style = std::nullopt;
};

Answer matchAnswer(std::span<const unsigned char> bytes);

}  // namespace platform::cursor_style
