#pragma once
// Console output when standard output is redirected: the bytes go to the
// stream (a line end as 13, 10) and streamColumn follows them.

#include <string_view>

#include "console/console_state.h"
#include "console/devices.h"
#include "console/output/output_road.h"
#include "console/output/screen_writer.h"

namespace console {

class StreamWriter final : public OutputRoad {
 public:
  // `echoScreen` is the screen that shows the keyboard's echo, or null when
  // input is redirected too and nothing is echoed.
  StreamWriter(ByteOutput& output, ConsoleState& state, ScreenWriter* echoScreen);

  void put(values::Byte b) override;
  void putRun(std::string_view bytes) override;
  void endLine() override {
    output_.write("\r\n");
    state_.streamColumn = 1;
  }
  int column() const override { return state_.streamColumn; }
  // The bytes go unchanged; the stream column is left alone.
  void writeSystemText(std::string_view bytes) override { output_.write(bytes); }
  bool takesPrinterCopy() const override { return false; }
  // The editor's line holds no tab, line feed, vertical tab, form feed or
  // carriage return (none of them types a character), so it goes out
  // unscanned.
  void repeatEchoedLine(std::string_view line) override { putPlain(line); }
  void endEchoedLine() override;

 private:
  [[gnu::noinline]] void putEach(std::string_view bytes);
  void putPlain(std::string_view bytes);

  ByteOutput& output_;
  ConsoleState& state_;
  ScreenWriter* echoScreen_;
};

}  // namespace console
