#include "platform/terminal/resize_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using console::Position;
using platform::ResizeReport;
using std::chrono::milliseconds;

const ResizeReport::Clock::time_point kStart =
    ResizeReport::Clock::time_point{} + std::chrono::hours(1);
constexpr milliseconds kLimit{300};

// What happens to the report, in order, `atMs` after the start: a query
// (for 80 x 25), a position report read, or a fence read.
struct Step {
  enum Kind { ask, position, fence } kind;
  int atMs = 0;
  Position at{};
};

constexpr Position kHome{1, 1};

struct Case {
  const char* name;
  std::vector<Step> steps;
  int checkMs;                      // when the hold and the fence are looked at
  bool holds;                       // the frame still held then
  std::optional<Position> outcome;  // what take() gives once it does not
  bool owed;                        // a fence still to come then
};

const Case kCases[] = {
    {"the reports, then their fence",
     {{Step::ask}, {Step::position, 5, {22, 3}}, {Step::position, 5, kHome}, {Step::fence, 5}},
     5,
     false,
     Position{22, 3},
     false},
    {"read before their fence: the hold ends at the second report",
     {{Step::ask}, {Step::position, 5, {22, 3}}, {Step::position, 5, kHome}},
     5,
     false,
     Position{22, 3},
     true},
    {"one report of two: still held",
     {{Step::ask}, {Step::position, 5, {22, 3}}},
     5,
     true,
     std::nullopt,
     true},
    {"one report, then the fence: nothing to read it by",
     {{Step::ask}, {Step::position, 5, {22, 3}}, {Step::fence, 5}},
     5,
     false,
     std::nullopt,
     false},
    {"nothing yet, within the limit", {{Step::ask}}, 299, true, std::nullopt, true},
    // A fence that never comes is owed no longer than the limit, so that no
    // later wait for it lasts longer.
    {"nothing by the limit", {{Step::ask}}, 300, false, std::nullopt, false},
    {"a terminal that sends no fence (dvtm), past the limit",
     {{Step::ask}, {Step::position, 5, {21, 2}}, {Step::position, 5, {0, 0}}},
     300,
     false,
     Position{22, 3},
     false},
    // The limit ends the wait, not the report: one read before the outcome
    // is taken still counts.
    {"reports after the limit, before the outcome is taken",
     {{Step::ask}, {Step::position, 350, {22, 3}}, {Step::position, 350, kHome}},
     350,
     false,
     Position{22, 3},
     false},
    {"the fence without a report: the terminal gives none",
     {{Step::ask}, {Step::fence, 5}},
     5,
     false,
     std::nullopt,
     false},
    {"a report outside the size",
     {{Step::ask}, {Step::position, 5, {26, 3}}, {Step::position, 5, kHome}},
     5,
     false,
     std::nullopt,
     true},
    // A second resize while the first query is owed: the replies come in
    // order, so the first query's reports are not taken for the second's.
    {"two queries: the first one's reports are dropped",
     {{Step::ask},
      {Step::ask, 2},
      {Step::position, 5, {20, 3}},
      {Step::position, 5, kHome},
      {Step::fence, 5},
      {Step::position, 6, {23, 3}},
      {Step::position, 6, kHome},
      {Step::fence, 6}},
     6,
     false,
     Position{23, 3},
     false},
    {"two queries, only the first answered so far",
     {{Step::ask},
      {Step::ask, 2},
      {Step::position, 5, {20, 3}},
      {Step::position, 5, kHome},
      {Step::fence, 5}},
     5,
     true,
     std::nullopt,
     true},
    {"two queries, the first one's fence without its reports",
     {{Step::ask},
      {Step::ask, 2},
      {Step::fence, 5},
      {Step::position, 6, {23, 3}},
      {Step::position, 6, kHome}},
     6,
     false,
     Position{23, 3},
     true},
    // The first query answered, its fence never sent: the next query's
    // reports are the next reports, and they are taken.
    {"a query after one whose fence did not come",
     {{Step::ask},
      {Step::position, 5, {21, 2}},
      {Step::position, 5, {0, 0}},
      {Step::ask, 100},
      {Step::position, 105, {23, 2}},
      {Step::position, 105, {0, 0}}},
     105,
     false,
     Position{24, 3},
     true},
    // A terminal that never answers (neither reports nor fence): a query
    // after the last one's limit is not kept from its reports.
    {"a fence overdue is not waited for",
     {{Step::ask}, {Step::ask, 400}, {Step::position, 405, {23, 3}}, {Step::position, 405, kHome}},
     405,
     false,
     Position{23, 3},
     true},
    {"the limit runs from the newest query",
     {{Step::ask}, {Step::ask, 200}},
     450,
     true,
     std::nullopt,
     true},
};

TEST(ResizeReport, HoldsTheFrameUntilTheReportsTheirFenceOrTheLimit) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ResizeReport report;
    for (const Step& step : c.steps) {
      const auto at = kStart + milliseconds(step.atMs);
      if (step.kind == Step::ask) {
        EXPECT_EQ(std::string(report.ask(at, kLimit, {25, 80})), "\x1b[6n\x1b[H\x1b[6n\x1b[c");
      }
      if (step.kind == Step::position) report.takePosition(step.at);
      if (step.kind == Step::fence) report.takeFence();
    }
    const auto check = kStart + milliseconds(c.checkMs);
    EXPECT_EQ(report.holds(check), c.holds);
    EXPECT_EQ(report.owed(check), c.owed);
    EXPECT_TRUE(report.settled());
    if (!c.holds) {
      const std::optional<Position> outcome = report.take();
      EXPECT_EQ(outcome.has_value(), c.outcome.has_value());
      if (outcome && c.outcome) {
        EXPECT_EQ(*outcome, *c.outcome);
      }
      EXPECT_FALSE(report.settled()) << "taken once";
    }
  }
}

// The report of the home cell says how the terminal counts; the cursor's
// report, read so, must lie inside the size (25 rows of 80 columns).
TEST(ResizeReport, ReadsTheCursorByTheHomeCellsReport) {
  const struct {
    const char* name;
    Position at;
    Position home;
    std::optional<Position> read;
  } cases[] = {
      {"counted from 1", {22, 3}, {1, 1}, Position{22, 3}},
      {"counted from 0", {21, 2}, {0, 0}, Position{22, 3}},
      {"the last cell, from 1", {25, 80}, {1, 1}, Position{25, 80}},
      {"the last cell, from 0", {24, 79}, {0, 0}, Position{25, 80}},
      {"the first cell, from 0", {0, 0}, {0, 0}, Position{1, 1}},
      {"a row 0 from a terminal counting from 1", {0, 3}, {1, 1}, std::nullopt},
      {"a row below the size", {26, 3}, {1, 1}, std::nullopt},
      {"a column beyond the size", {25, 81}, {1, 1}, std::nullopt},
      {"a row below the size, from 0", {25, 3}, {0, 0}, std::nullopt},
      {"a column beyond the size, from 0", {3, 80}, {0, 0}, std::nullopt},
      // Neither count: a home cell elsewhere (a scroll region's top) or in
      // one count by row and the other by column tells nothing.
      {"home reported elsewhere", {22, 3}, {5, 1}, std::nullopt},
      {"home 1;0", {22, 3}, {1, 0}, std::nullopt},
      {"home 0;1", {22, 3}, {0, 1}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Position> read = ResizeReport::reportedAt(c.at, c.home, {25, 80});
    EXPECT_EQ(read.has_value(), c.read.has_value());
    if (read && c.read) {
      EXPECT_EQ(*read, *c.read);
    }
  }
}

// Asked where the entry moves the cursor with ANSI sequences, whatever it
// says of the report or the device attributes.
TEST(ResizeReport, AsksWhereTheEntryMovesTheCursorAsAnsiDoes) {
  EXPECT_TRUE(ResizeReport::canAsk("\x1b[%i%p1%d;%p2%dH"));
  EXPECT_FALSE(ResizeReport::canAsk("\x1bY%p1%' '%+%c%p2%' '%+%c")) << "vt52";
  EXPECT_FALSE(ResizeReport::canAsk(""));
}

}  // namespace
