#pragma once
// The numbers of the errors that can end a run. Operations in values/ never
// end the program: a failure comes back as one of these beside the result.

#include <cstdint>

namespace values {

enum class ErrorNumber : std::uint16_t {
  none = 0,
  illegalFunctionCall = 5,
  overflow = 6,
  typeMismatch = 13,
  deviceIoError = 57,
  inputPastEndOfFile = 62,
};

}  // namespace values
