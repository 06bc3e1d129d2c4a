/*
 * Hands out CR, LF and CR LF line ends alike as one carriage return.
 */
#include "console/input_filter.h"

namespace console {

namespace {
constexpr Byte kCarriageReturn = 13;
constexpr Byte kLineFeed = 10;
}  // namespace

std::optional<Byte> LineEndFilter::readByte() {
  std::optional<Byte> b = source_.readByte();
  if (b == kLineFeed && afterCarriageReturn_) b = source_.readByte();
  // Set from the raw byte, so that LF LF stays two line ends.
  afterCarriageReturn_ = b == kCarriageReturn;
  if (b == kLineFeed) return kCarriageReturn;
  return b;
}

}  // namespace console
