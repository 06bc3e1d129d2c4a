#include "console/line_input/line_end_filter.h"

namespace console {

namespace {
constexpr Byte kCarriageReturn = 13;
constexpr Byte kLineFeed = 10;

}  // namespace

// A byte read from the source comes off the front of its waiting bytes, when
// it has any: what is known of them shifts by one. Only a source with none
// waiting reads more, and its waiting bytes are then asked for again.
std::optional<Byte> LineEndFilter::readByte() {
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

Byte LineEndFilter::takeWaiting(std::size_t count) {
  const auto b = static_cast<Byte>(waiting()[count]);
  afterCarriageReturn_ = b == kCarriageReturn;
  skip(count + 1);
  return b == kLineFeed ? kCarriageReturn : b;
}

void LineEndFilter::skip(std::size_t count) {
  source_.skip(count);
  if (waitingKnown_) waiting_.remove_prefix(count);
}

// The source's waiting bytes, asked for again only after it has read more
// from the system: until then they change only by what this filter takes.
std::string_view LineEndFilter::waiting() {
  if (!waitingKnown_) {
    waiting_ = source_.bytesWaiting();
    waitingKnown_ = true;
  }
  return waiting_;
}

void LineEndFilter::forgetFront() {
  if (waiting_.empty()) waitingKnown_ = false;
  if (waitingKnown_) waiting_.remove_prefix(1);
}

// A line feed already read after a carriage return is dropped when the next
// line's bytes are asked for, so that they are waiting as a run; one that
// ends the input's last line stays unread. The source's waiting bytes as
// they are, line ends and all, once that is done; nothing while a line feed
// may still follow.
void LineEndFilter::dropWaitingLineFeed() {
  const std::string_view bytes = waiting();
  if (bytes.empty()) return;
  if (bytes.front() == kLineFeed) skip(1);
  afterCarriageReturn_ = false;
}

std::string_view LineEndFilter::waitingBytes() {
  if (afterCarriageReturn_) dropWaitingLineFeed();
  if (afterCarriageReturn_) return {};
  return waiting();
}

}  // namespace console
