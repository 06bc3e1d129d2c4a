// Any bytes into textToNumber: no crash and no undefined behaviour (the
// sanitizers watch), a finite value or one of its two errors, and nothing
// past the 128 characters after the leading blanks makes a difference. On
// x86-64 the same bytes also shape a decimal text, whose value must agree
// with the long double oracle.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/long_double_oracle.h"
#include "values/text_to_number.h"

namespace {

using values::ErrorNumber;
using values::NumberResult;

void require(bool holds, const char* what, const std::string& text) {
  if (holds) return;
  std::fprintf(stderr, "%s for the text \"", what);
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", c);
    }
  }
  std::fprintf(stderr, "\"\n");
  std::abort();
}

bool same(const NumberResult& a, const NumberResult& b) {
  return a.error == b.error &&
         std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value);
}

void checkAnyBytes(const std::string& text) {
  const NumberResult r = values::textToNumber(values::Text(text));
  const bool knownError = r.error == ErrorNumber::none || r.error == ErrorNumber::overflow ||
                          r.error == ErrorNumber::typeMismatch;
  require(knownError, "an unexpected error", text);
  require(r.error != ErrorNumber::none || std::isfinite(r.value), "a value that is not finite",
          text);
  const std::size_t start = std::min(text.find_first_not_of(" \t\n"), text.size());
  const NumberResult window = values::textToNumber(values::Text(text.substr(start, 128)));
  require(same(r, window), "a character past the window made a difference", text);
}

#if BC_HAVE_LONG_DOUBLE_ORACLE
// The fuzzer's bytes, one at a time, then zeros.
struct ByteSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  unsigned operator()() { return at < size ? data[at++] : 0; }
};

void checkAgainstOracle(const std::uint8_t* data, std::size_t size) {
  const support::DecimalCase c = support::makeDecimalCase(ByteSource{data, size});
  const support::OracleResult expected = support::oracleValue(c);
  const NumberResult r = values::textToNumber(values::Text(c.text));
  const NumberResult wanted{expected.overflow ? 0 : expected.value,
                            expected.overflow ? ErrorNumber::overflow : ErrorNumber::none};
  require(same(r, wanted), "a value unlike the long double oracle's", c.text);
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkAnyBytes(std::string(reinterpret_cast<const char*>(data), size));
#if BC_HAVE_LONG_DOUBLE_ORACLE
  checkAgainstOracle(data, size);
#endif
  return 0;
}
