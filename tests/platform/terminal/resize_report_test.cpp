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

struct Case {
  const char* name;
  std::vector<Step> steps;
  int checkMs;                      // when the hold is looked at
  bool holds;                       // the frame still held then
  std::optional<Position> outcome;  // what take() gives once it does not
  bool owed;                        // a fence still to come
};

const Case kCases[] = {
    {"the report, then its fence",
     {{Step::ask}, {Step::position, 5, {22, 3}}, {Step::fence, 5}},
     5,
     false,
     Position{22, 3},
     false},
    {"read before its fence: the hold ends at the report",
     {{Step::ask}, {Step::position, 5, {22, 3}}},
     5,
     false,
     Position{22, 3},
     true},
    {"nothing yet, within the limit", {{Step::ask}}, 299, true, std::nullopt, true},
    {"nothing by the limit", {{Step::ask}}, 300, false, std::nullopt, true},
    // The limit ends the wait, not the report: one read before the outcome
    // is taken still counts.
    {"a report after the limit, before the outcome is taken",
     {{Step::ask}, {Step::position, 350, {22, 3}}},
     350,
     false,
     Position{22, 3},
     true},
    {"the fence without a report: the terminal gives none",
     {{Step::ask}, {Step::fence, 5}},
     5,
     false,
     std::nullopt,
     false},
    {"a row 0, as from a terminal that counts from 0",
     {{Step::ask}, {Step::position, 5, {0, 2}}},
     5,
     false,
     std::nullopt,
     true},
    {"a row below the size",
     {{Step::ask}, {Step::position, 5, {26, 3}}},
     5,
     false,
     std::nullopt,
     true},
    {"a column beyond the size",
     {{Step::ask}, {Step::position, 5, {25, 81}}},
     5,
     false,
     std::nullopt,
     true},
    {"the last cell",
     {{Step::ask}, {Step::position, 5, {25, 80}}},
     5,
     false,
     Position{25, 80},
     true},
    // A second resize while the first report is owed: the replies come in
    // order, so the first query's report is not taken for the second's.
    {"two queries: the first one's report is dropped",
     {{Step::ask},
      {Step::ask, 2},
      {Step::position, 5, {20, 3}},
      {Step::fence, 5},
      {Step::position, 6, {23, 3}},
      {Step::fence, 6}},
     6,
     false,
     Position{23, 3},
     false},
    {"two queries, only the first answered so far",
     {{Step::ask}, {Step::ask, 2}, {Step::position, 5, {20, 3}}, {Step::fence, 5}},
     5,
     true,
     std::nullopt,
     true},
    // A terminal that never answers the fence (nor the report): a query
    // after the last one's limit is not kept from its report.
    {"a fence overdue is not waited for",
     {{Step::ask}, {Step::ask, 400}, {Step::position, 405, {23, 3}}},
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

TEST(ResizeReport, HoldsTheFrameUntilTheReportItsFenceOrItsLimit) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ResizeReport report;
    for (const Step& step : c.steps) {
      const auto at = kStart + milliseconds(step.atMs);
      if (step.kind == Step::ask) {
        EXPECT_EQ(std::string(report.ask(at, kLimit, {25, 80})), "\x1b[6n\x1b[c");
      }
      if (step.kind == Step::position) report.takePosition(step.at);
      if (step.kind == Step::fence) report.takeFence();
    }
    EXPECT_EQ(report.holds(kStart + milliseconds(c.checkMs)), c.holds);
    EXPECT_TRUE(report.settled());
    if (!c.holds) {
      const std::optional<Position> outcome = report.take();
      EXPECT_EQ(outcome.has_value(), c.outcome.has_value());
      if (outcome && c.outcome) {
        EXPECT_EQ(*outcome, *c.outcome);
      }
      EXPECT_FALSE(report.settled()) << "taken once";
    }
    EXPECT_EQ(report.owed(), c.owed);
  }
}

}  // namespace
