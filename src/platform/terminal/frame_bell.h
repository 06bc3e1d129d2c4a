#pragma once
// Standard output when it is the terminal itself. What the console writes
// there is its bell (byte 7); it rings inside the renderer's next frame, so
// that the terminal gets it with what the player sees, in the frame's one
// write. Any other byte goes on to the output stream as it is.

#include <string_view>

#include "platform/streams/output_filter.h"
#include "platform/terminal/renderer.h"

namespace platform {

class FrameBell : public OutputFilter {
 public:
  FrameBell(console::ByteOutput& target, Renderer& renderer)
      : OutputFilter(target), renderer_(renderer) {}

 protected:
  void take(std::string_view bytes) override;

 private:
  Renderer& renderer_;
};

}  // namespace platform
