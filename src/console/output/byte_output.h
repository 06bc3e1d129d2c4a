#pragma once
// Standard output as the console writes it, and the word copies of its
// in-place writes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "values/short_copy.h"

namespace console {

// Standard output as a byte stream. Writes are buffered until flush(); a
// failed write is ignored and output goes on.
//
// An output with a buffer lends write() the room left in it, so that the
// many short writes of a line (a prompt, an echo, a line end) are each a
// copy in place; only the bytes that find no room go to take().
class ByteOutput {
 public:
  virtual ~ByteOutput() = default;
  void write(std::string_view bytes) {
    // The room is read once: a byte stored through a char pointer could be
    // the pointer itself, so the compiler would otherwise load it again
    // after every store.
    char* const next = next_;
    if (bytes.size() > static_cast<std::size_t>(end_ - next)) return take(bytes);
    next_ = next + bytes.size();
    copyInPlace(next, bytes.data(), bytes.size());
  }
  virtual void flush() = 0;
  enum class Flushed { done, forKeys, mustWait };
  // flush(), which keys typed on the console keyboard stop while it waits
  // for room (a full pipe nobody reads): what is not written then stays for
  // the next flush, and the caller takes the keys. It also stops where it
  // would wait for room, unless `mayWait`, and after signals that came
  // while it waited were acted on (mustWait): the caller then shows the
  // player the screen as it is now and calls again, letting it wait.
  virtual Flushed flushUnlessKeys(bool mayWait) {
    static_cast<void>(mayWait);
    flush();
    return Flushed::done;
  }
  // Drops the output still waiting and every later byte: its reader is not
  // coming (a break was typed while it waited).
  virtual void dropForGood() {}

 protected:
  // The bytes of a write that found no room in place.
  virtual void take(std::string_view bytes) = 0;
  // Lends write() the room from `next` up to `end`; none when both are null.
  void lendRoom(char* next, char* end) {
    next_ = next;
    end_ = end;
  }
  // Where the next byte written in place goes.
  char* nextInPlace() const { return next_; }

 private:
  // Most writes are a few bytes: up to 16 are copied as two overlapping
  // words, without a call.
  static void copyInPlace(char* to, const char* from, std::size_t n) {
    if (n <= 16) return values::copyShort(to, from, n);
    std::memcpy(to, from, n);
  }

  char* next_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace console
