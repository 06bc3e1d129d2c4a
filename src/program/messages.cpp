/*
 * Builds the fatal error report and the NO87 text as strings, writing nothing. fatalReport() sets
 * the text errorText() finds, the module name and the call site in hex on one line of its own.
 */
#include "program/messages.h"

#include <array>
#include <utility>

namespace program {

namespace {

constexpr std::pair<std::uint16_t, std::string_view> kErrorTexts[] = {
    {5, "Illegal function call"}, {6, "Overflow"},          {11, "Division by zero"},
    {13, "Type mismatch"},        {57, "Device I/O error"}, {62, "Input past end of file"},
};

constexpr std::string_view kModuleName = "GLIM    ";  // an 8-character field

std::string hexGroup(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string group(4, '0');
  // Fills from the last place backwards, one hex digit a turn: 0x01A2 gives 2, A, 1, 0, so "01A2"
  // keeps its leading zero.
  for (int i = 3; i >= 0; --i, value = static_cast<std::uint16_t>(value >> 4)) {
    group[static_cast<size_t>(i)] = kDigits[value & 0xF];
  }
  return group;
}

}  // namespace

std::string_view errorText(std::uint16_t errorNumber) {
  for (const auto& [number, text] : kErrorTexts) {
    if (number == errorNumber) return text;
  }
  return "Unprintable error";
}

std::string fatalReport(std::uint16_t errorNumber, console::CallSite site) {
  std::string report = "\r\n";
  report += errorText(errorNumber);
  report += " in module ";
  report += kModuleName;
  report += " at address ";
  report += hexGroup(site.segment) + ":" + hexGroup(site.offset);
  report += "\r\n";
  return report;
}

std::string no87Message(const std::string& value) {
  const size_t first = value.find_first_not_of(' ');
  // Only spaces are skipped, so a tab counts as text. An empty or all-space value gives an empty
  // string without a line end; trailing spaces stay.
  if (first == std::string::npos) return {};
  return value.substr(first) + "\r\n";
}

}  // namespace program
