/*
 * Asks for a line again and again until it holds exactly one text item, then gives that item. Each
 * round writes the prompt, takes an edited line and reduces it to its item; a failure prints the
 * refusal and starts over. The splitting helpers share one index into the line, each going on
 * where the last stopped.
 */
#include "console/line_input/read_line.h"

#include <algorithm>

#include "console/console.h"
#include "console/console_input.h"
#include "values/cp866.h"

namespace console {

namespace {

using namespace values::literals;

void writePrompt(Console& console, const InputRequest& request) {
  console.putChars(request.prompt.bytes());
  if (!request.noQuestionMark) console.putChars("? ");
}

void refuseLine(Console& console) {
  console.endLine();
  console.putChars("Redo from start"_cp866.view());
  console.endLine();
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

void skipBlanks(std::string_view line, std::size_t& at) {
  while (at < line.size() && isBlank(line[at])) ++at;
}

// Reads the text item at `at`, after its leading blanks.
values::Text readTextItem(std::string_view line, std::size_t& at) {
  if (at < line.size() && line[at] == '"') {
    const std::size_t start = at + 1;
    // With no closing quote, find gives npos, cut here to the line's size: for "ab without its end
    // quote, start is 1 and close and at are both 3.
    const std::size_t close = std::min(line.find('"', start), line.size());
    at = std::min(close + 1, line.size());
    return values::Text(line.substr(start, close - start));
  }
  const std::size_t end = std::min(line.find(',', at), line.size());
  std::string_view item = line.substr(at, end - at);
  at = end;
  // Only spaces are trimmed, so a tab before the comma stays in the item; npos means an empty
  // item, as between two commas.
  const std::size_t kept = item.find_last_not_of(' ');
  item = kept == std::string_view::npos ? std::string_view() : item.substr(0, kept + 1);
  return values::Text(item);
}

// Whether the line is its own single item: no quote, no comma, no blank at
// either end.
bool isPlainItem(std::string_view bytes) {
  if (!bytes.empty() && (isBlank(bytes.front()) || isBlank(bytes.back()))) return false;
  return std::none_of(bytes.begin(), bytes.end(), [](char c) { return c == '"' || c == ','; });
}

}  // namespace

std::optional<std::vector<values::Text>> splitTextItems(std::string_view line, int count) {
  std::vector<values::Text> items;
  std::size_t at = 0;
  for (int i = 0; i < count; ++i) {
    skipBlanks(line, at);
    items.push_back(readTextItem(line, at));
    skipBlanks(line, at);
    const bool last = i + 1 == count;
    // Text left after the last item spoils the line: with count 1, a,b stops at index 1 of 3 and
    // gives nothing.
    if (last) return at == line.size() ? std::optional(std::move(items)) : std::nullopt;
    if (at == line.size() || line[at] != ',') return std::nullopt;
    ++at;
  }
  // Reached only when count is zero or less.
  return std::nullopt;
}

bool toSingleTextItem(values::Text& line) {
  if (isPlainItem(line.bytes())) return true;
  std::optional<std::vector<values::Text>> items = splitTextItems(line.bytes(), 1);
  if (!items) return false;
  line = std::move(items->front());
  return true;
}

values::Text readLine(Console& console, ConsoleInput& input, const InputRequest& request,
                      CallSite site) {
  for (;;) {
    writePrompt(console, request);
    values::Text line = input.editLine(site);
    if (!request.noLineEnd) console.endEnteredLine();
    if (toSingleTextItem(line)) return line;
    refuseLine(console);
  }
}

}  // namespace console
