#pragma once
// An output in front of another, which changes what is written on its way
// (in take(), since it lends no room) and hands everything else on: the
// flush, and whom to ask about keys typed while a write waits, so that a
// filter never keeps the break key from a write blocked behind it.

#include "console/devices.h"

namespace platform {

class OutputFilter : public console::ByteOutput {
 public:
  explicit OutputFilter(console::ByteOutput& target) : target_(target) {}
  void flush() override { target_.flush(); }
  void askWhileWaiting(console::KeysMeanwhile* keys) override { target_.askWhileWaiting(keys); }

 protected:
  console::ByteOutput& target() { return target_; }

 private:
  console::ByteOutput& target_;
};

}  // namespace platform
