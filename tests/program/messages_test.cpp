/*
 * Compares message texts with exact strings: the wording for an error number, the fatal report
 * built around that wording, and the line made from a NO87 value. Unknown numbers share one
 * fallback text.
 */
#include "program/messages.h"

#include <gtest/gtest.h>

namespace {

TEST(Messages, ErrorTexts) {
  const std::pair<std::uint16_t, std::string_view> cases[] = {
      {5, "Illegal function call"},   {6, "Overflow"},
      {13, "Type mismatch"},          {57, "Device I/O error"},
      {62, "Input past end of file"}, {0, "Unprintable error"},
      {7, "Unprintable error"},       {65535, "Unprintable error"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(program::errorText(number), text) << number;
}

TEST(Messages, FatalReportHasTheModuleAndTwoHexGroups) {
  EXPECT_EQ(program::fatalReport(6, {0x0A1F, 0x00C3}),
            "\r\nOverflow in module GLIM     at address 0A1F:00C3\r\n");
  EXPECT_EQ(program::fatalReport(99, {0xFFFF, 0}),
            "\r\nUnprintable error in module GLIM     at address FFFF:0000\r\n");
}

// Only the leading blanks go: "  on  " keeps its two trailing ones before the line end. A blank or
// empty value gives no line at all, not even CR LF.
TEST(Messages, No87MessageStartsAtTheFirstNonBlank) {
  EXPECT_EQ(program::no87Message("  on  "), "on  \r\n");
  EXPECT_EQ(program::no87Message("x"), "x\r\n");
  EXPECT_EQ(program::no87Message("   "), "");
  EXPECT_EQ(program::no87Message(""), "");
}

}  // namespace
