#pragma once
// An output in front of another, which changes what is written on its way
// (in take(), since it lends no room) and hands everything else on: the
// flushes and the drop, so that a filter never keeps the break key from a
// write blocked behind it.

#include "console/devices.h"

namespace platform {

class OutputFilter : public console::ByteOutput {
 public:
  explicit OutputFilter(console::ByteOutput& target) : target_(target) {}
  void flush() override { target_.flush(); }
  Flushed flushUnlessKeys(bool mayWait) override { return target_.flushUnlessKeys(mayWait); }
  void dropForGood() override { target_.dropForGood(); }

 protected:
  console::ByteOutput& target() { return target_; }

 private:
  console::ByteOutput& target_;
};

}  // namespace platform
