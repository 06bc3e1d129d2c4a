#include "console/line_input/line_end_filter.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace console {

namespace {
constexpr Byte kCarriageReturn = 13;
constexpr Byte kLineFeed = 10;

bool isLineEnd(char c) {
  return c == kCarriageReturn || c == kLineFeed;
}

constexpr std::uint64_t kOnes = ~std::uint64_t{0} / 255;

// Bit 7 of each byte of `word` that is zero, and maybe of bytes above the
// lowest zero one: the lowest bit set marks the first zero byte exactly.
std::uint64_t zeroBytes(std::uint64_t word) {
  return (word - kOnes) & ~word & (kOnes * 128);
}

// The index of the first line end among the eight bytes at `eight`, or 8.
std::size_t lineEndInWord(const char* eight) {
  std::uint64_t word;
  std::memcpy(&word, eight, sizeof word);
  const std::uint64_t ends =
      zeroBytes(word ^ (kOnes * kCarriageReturn)) | zeroBytes(word ^ (kOnes * kLineFeed));
  return ends == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(ends)) / 8;
}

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

std::string_view LineEndFilter::bytesWaiting() {
  const std::string_view bytes = waitingBytes();
  return bytes.substr(0, lineEnd());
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
  searched_ = count < searched_ ? searched_ - count : 0;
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

// The index of the first line end in the waiting bytes, or their count. The
// search goes on from where the last one stopped, so each byte of a long
// line is looked at once, however many groups it is taken in.
std::size_t LineEndFilter::lineEnd() {
  const std::string_view bytes = waiting();
  // Eight bytes at a time while eight are there, then one at a time.
  while (searched_ + 8 <= bytes.size()) {
    const std::size_t at = lineEndInWord(bytes.data() + searched_);
    searched_ += at;
    if (at < 8) return searched_;
  }
  while (searched_ < bytes.size() && !isLineEnd(bytes[searched_])) ++searched_;
  return searched_;
}

void LineEndFilter::forgetFront() {
  if (waiting_.empty()) waitingKnown_ = false;
  if (waitingKnown_) waiting_.remove_prefix(1);
  if (searched_ > 0) --searched_;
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
