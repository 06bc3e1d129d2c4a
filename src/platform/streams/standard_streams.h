#pragma once
// The redirected standard streams in the codeset the user chose: code page
// 866 bytes in, the codeset's bytes out, and the other way round for input.
// The console above them sees code page 866 only, so streamColumn and the
// line editor count characters as before.

#include <cstddef>
#include <string>

#include "console/devices.h"
#include "platform/streams/fd_streams.h"
#include "platform/streams/output_filter.h"
#include "platform/streams/stream_codeset.h"

namespace platform {

// Writes each code page 866 byte as the codeset has its character.
class CodesetOutput : public OutputFilter {
 public:
  CodesetOutput(console::ByteOutput& target, const StreamCodeset& codeset)
      : OutputFilter(target), codeset_(codeset) {}

 protected:
  void take(std::string_view bytes) override;

 private:
  const StreamCodeset& codeset_;
  std::string converted_;  // reused for each write
};

// Reads the codeset's characters as code page 866 bytes. It takes the
// source's bytes one at a time, so a character split across two reads of
// the source is whole all the same. A byte that starts no character, a
// character cut short (by a control byte or the end of the input) and a
// character that code page 866 lacks are each read as byte 0, which the line
// editor takes as a key without a meaning: it beeps and leaves the line as
// it was, as for such a key typed on the terminal.
class CodesetInput : public console::ByteInput {
 public:
  CodesetInput(console::ByteInput& source, const StreamCodeset& codeset)
      : source_(source), codeset_(codeset) {}
  std::optional<console::Byte> readByte() override;
  // The bytes taken from the source that no byte read so far has used.
  std::size_t heldBytes() const { return held_.size(); }

 private:
  console::Byte take(std::size_t length, console::Byte code);

  console::ByteInput& source_;
  const StreamCodeset& codeset_;
  std::string held_;  // bytes read from the source, not used yet
  bool ended_ = false;
};

// Standard output and input as the console uses them: through the codeset
// when one was chosen, else the code page 866 bytes as they are.
class StandardStreams {
 public:
  StandardStreams(FdOutput& output, FdInput& input, const std::optional<StreamCodeset>& codeset);
  console::ByteOutput& output() { return *output_; }
  console::ByteInput& input() { return *input_; }
  // Writes out the buffered output and gives back to a seekable input every
  // byte read from it but not used.
  void finish();

 private:
  FdOutput& fdOutput_;
  FdInput& fdInput_;
  std::optional<CodesetOutput> codesetOutput_;
  std::optional<CodesetInput> codesetInput_;
  console::ByteOutput* output_;  // the one the console writes
  console::ByteInput* input_;    // the one the console reads
};

}  // namespace platform
