#include "console/line_input/line_end_filter.h"

namespace console {

// A byte read from the source comes off the front of its waiting bytes, when
// it has any: what is known of them shifts by one. Only a source with none
// waiting reads more, and its waiting bytes are then asked for again.
std::optional<Byte> LineEndFilter::readByte() {
  if (owedLineFeed_ != 0) skip(0);
  forgetFront();
  std::optional<Byte> b = source_.readByte();
  if (b == kLineFeed && afterCarriageReturn_) {
    forgetFront();
    b = source_.readByte();
  }
  afterCarriageReturn_ = b == kCarriageReturn;
  if (b == kLineFeed) return kCarriageReturn;
  return b;
}

void LineEndFilter::forgetFront() {
  if (waiting_.empty()) waitingKnown_ = false;
  if (waitingKnown_) waiting_.remove_prefix(1);
}

// A line feed already read after a carriage return is dropped when the next
// line's bytes are asked for, so that they are waiting as a run; one that
// ends the input's last line stays unread. Gives the waiting bytes after it,
// or nothing while a line feed may still follow.
std::string_view LineEndFilter::dropWaitingLineFeed(std::string_view bytes) {
  if (bytes.empty()) return {};
  afterCarriageReturn_ = false;
  if (bytes.front() != kLineFeed) return bytes;
  skip(1);
  return waiting_;
}

}  // namespace console
