/*
 * Reduces CR, LF and CR LF to one carriage return each, while stretches without line ends can be
 * taken in bulk.
 */
#include "console/line_input/input_filter.h"

namespace console {

namespace {
constexpr Byte kCarriageReturn = 13;
constexpr Byte kLineFeed = 10;
}  // namespace

std::optional<Byte> LineEndFilter::readByte() {
  std::optional<Byte> b = source_.readByte();
  if (b == kLineFeed && afterCarriageReturn_) b = source_.readByte();
  afterCarriageReturn_ = b == kCarriageReturn;
  if (b == kLineFeed) return kCarriageReturn;
  return b;
}

std::string_view LineEndFilter::bytesWaiting() {
  // The next byte may be an LF to drop, which only readByte() does.
  if (afterCarriageReturn_) return {};
  const std::string_view bytes = source_.bytesWaiting();
  std::size_t end = 0;
  while (end < bytes.size() && bytes[end] != kCarriageReturn && bytes[end] != kLineFeed) ++end;
  return bytes.substr(0, end);
}

void LineEndFilter::skip(std::size_t count) {
  // The count must stay within what bytesWaiting() gave: skipping a CR here would leave
  // afterCarriageReturn_ unset.
  source_.skip(count);
}

}  // namespace console
