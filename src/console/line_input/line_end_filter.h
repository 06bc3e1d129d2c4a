#pragma once
// Line ends of redirected standard input. The line editor ends a line at a
// carriage return; Linux text files end their lines with a line feed alone.
// This filter hands on a carriage return as it is, drops a line feed that
// directly follows a carriage return (so CR LF is one line end) and turns
// every other line feed into a carriage return. Its memory of the last byte
// belongs to the stream and lasts from one line to the next.

#include <optional>

#include "console/devices.h"

namespace console {

class LineEndFilter : public ByteInput {
 public:
  explicit LineEndFilter(ByteInput& source) : source_(source) {}
  std::optional<Byte> readByte() override;
  // Takes `count` waiting bytes that hold no line end.
  void skip(std::size_t count) override {
    source_.skip(count + owedLineFeed_);
    owedLineFeed_ = 0;
    if (waitingKnown_) waiting_.remove_prefix(count);
  }
  // Whether the source has no bytes waiting: the next read asks the system.
  bool sourceDry() { return waiting().empty() && owedLineFeed_ == 0; }
  // The source's waiting bytes as they are, line ends and all, once a line
  // feed that ends the last line end has been dropped; nothing while that is
  // not known.
  std::string_view waitingBytes() {
    std::string_view bytes = waiting();
    if (!afterCarriageReturn_) return bytes;
    return dropWaitingLineFeed(bytes);
  }
  // Takes `count` waiting bytes that hold no line end and the byte after
  // them, which is waiting too, as that many readByte() calls and one more
  // would; gives that last byte as readByte() does.
  // A line feed waiting right after a carriage return is dropped from the
  // waiting bytes at once, and taken from the source with the next bytes
  // taken, so that it stays unread while no further line is asked for.
  Byte takeWaiting(std::size_t count) {
    const auto b = static_cast<Byte>(waiting()[count]);
    skip(count + 1);
    afterCarriageReturn_ = b == kCarriageReturn;
    if (afterCarriageReturn_ && !waiting_.empty() &&
        static_cast<Byte>(waiting_.front()) == kLineFeed) {
      waiting_.remove_prefix(1);
      owedLineFeed_ = 1;
      afterCarriageReturn_ = false;
    }
    return b == kLineFeed ? kCarriageReturn : b;
  }

 private:
  static constexpr Byte kCarriageReturn = 13;
  static constexpr Byte kLineFeed = 10;

  // The source's waiting bytes, asked for again only after it has read more
  // from the system: until then they change only by what this filter takes.
  std::string_view waiting() {
    if (!waitingKnown_) {
      waiting_ = source_.bytesWaiting();
      waitingKnown_ = true;
    }
    return waiting_;
  }
  void forgetFront();
  std::string_view dropWaitingLineFeed(std::string_view bytes);

  ByteInput& source_;
  std::string_view waiting_;          // the source's waiting bytes, while waitingKnown_
  bool waitingKnown_ = false;         // the source has read nothing more since they were asked for
  bool afterCarriageReturn_ = false;  // the last byte taken from the source was 13
  std::size_t owedLineFeed_ = 0;      // 1: a line feed dropped but not yet taken from the source
};

}  // namespace console
