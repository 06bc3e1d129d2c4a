#pragma once
// The road console output takes, chosen once when the console is built: the
// screen (cursor, text window, scrolling) or the output stream (13, 10 for a
// line end, the stream column). The console above it applies the fit rule,
// the print zones and the printer copy alike on either road.

#include <string_view>

#include "values/text.h"

namespace console {

class OutputRoad {
 public:
  virtual ~OutputRoad() = default;

  // Console output of one byte.
  virtual void put(values::Byte b) = 0;
  // put() of each byte in turn, taking runs of plain bytes in one step.
  virtual void putRun(std::string_view bytes) = 0;
  // put(13): the line end.
  virtual void endLine() = 0;
  // The column, from 1, that the fit rule and the print zones count from.
  virtual int column() const = 0;
  // The system's own output ("*Break*", the fatal report, the hold texts).
  virtual void writeSystemText(std::string_view bytes) = 0;

  // Whether printed bytes are copied to the printer while the copy is on.
  virtual bool takesPrinterCopy() const = 0;
  // The finished line, which the editor echoed on the screen only, given to
  // this road too: the stream writes it, the screen already shows it.
  virtual void repeatEchoedLine(std::string_view line) = 0;
  // After the line end that follows an entered line: the screen's own line
  // ends as well when the echo was there and output goes to the stream.
  virtual void endEchoedLine() = 0;
};

}  // namespace console
