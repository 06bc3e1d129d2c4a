#include "console/line_input/line_end_filter.h"

namespace console {

namespace {
constexpr Byte kCarriageReturn = 13;
constexpr Byte kLineFeed = 10;
// The index of the first line end in the bytes, or their size.
std::size_t lineEndIn(std::string_view bytes) {
  std::size_t end = 0;
  while (end < bytes.size() && bytes[end] != kCarriageReturn && bytes[end] != kLineFeed) ++end;
  return end;
}

}  // namespace

std::optional<Byte> LineEndFilter::readByte() {
  std::optional<Byte> b = source_.readByte();
  if (b == kLineFeed && afterCarriageReturn_) b = source_.readByte();
  afterCarriageReturn_ = b == kCarriageReturn;
  if (b == kLineFeed) return kCarriageReturn;
  return b;
}

// A line feed already read after a carriage return is dropped when the next
// line's bytes are asked for, so that they are waiting as a run; one that
// ends the input's last line stays unread.
void LineEndFilter::dropWaitingLineFeed() {
  const std::string_view waiting = source_.bytesWaiting();
  if (waiting.empty()) return;
  if (waiting.front() == kLineFeed) source_.skip(1);
  afterCarriageReturn_ = false;
}

std::string_view LineEndFilter::bytesWaiting() {
  const std::string_view bytes = waitingAfterLineEnd();
  return bytes.substr(0, lineEndIn(bytes));
}

std::optional<std::string_view> LineEndFilter::lineWaiting() {
  const std::string_view bytes = waitingAfterLineEnd();
  const std::size_t end = lineEndIn(bytes);
  if (end == bytes.size()) return std::nullopt;
  return bytes.substr(0, end);
}

// The source's waiting bytes, once a line feed that may still belong to the
// last line end has been dropped; nothing while that is not known.
std::string_view LineEndFilter::waitingAfterLineEnd() {
  if (afterCarriageReturn_) dropWaitingLineFeed();
  if (afterCarriageReturn_) return {};
  return source_.bytesWaiting();
}

void LineEndFilter::takeWaitingLine(std::size_t count) {
  afterCarriageReturn_ = source_.bytesWaiting()[count] == kCarriageReturn;
  source_.skip(count + 1);
}

void LineEndFilter::skip(std::size_t count) {
  source_.skip(count);
}

}  // namespace console
