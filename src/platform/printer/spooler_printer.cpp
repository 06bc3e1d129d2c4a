#include "platform/printer/spooler_printer.h"

#include <algorithm>
#include <utility>

#include "values/cp866.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How often an exit that waits for the spooler looks for its end.
constexpr auto kReapStep = std::chrono::milliseconds(10);

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

std::string printerUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<values::Byte>(c);
    if (b < 128) {
      out += c;
    } else {
      appendUtf8(out, values::cp866ToUnicode(b));  // every one below U+10000
    }
  }
  return out;
}

SpoolerPrinter::SpoolerPrinter(std::string program, Waiter& waiter)
    : program_(std::move(program)), waiter_(waiter) {}

const std::vector<std::string>& SpoolerPrinter::arguments() {
  // -s: no "request id is ..." line; -t: the job's name in the queue.
  static const std::vector<std::string> kArguments = {"lp", "-s", "-t", "bulls-and-cows"};
  return kArguments;
}

bool SpoolerPrinter::write(std::string_view bytes) {
  advance();
  if (!failure_) {
    if (!current_) current_ = std::make_unique<SpoolJob>(program_, arguments(), waiter_);
    current_->add(printerUtf8(bytes));
    keepFailure(*current_);
  }
  if (!failure_) return true;
  // Reported now, once; the job of this period is over.
  failure_.reset();
  endJob();
  return false;
}

void SpoolerPrinter::endJob() {
  if (current_) {
    current_->end();
    ended_.push_back(std::move(current_));
  }
  advance();
}

std::optional<std::string> SpoolerPrinter::finish(std::chrono::milliseconds limit) {
  endJob();
  waitForJobs(limit);
  if (!ended_.empty() && !failure_) failure_ = "lp did not finish in time";
  return std::exchange(failure_, std::nullopt);
}

void SpoolerPrinter::advance() {
  if (current_) {
    current_->advance();
    keepFailure(*current_);
  }
  for (auto& job : ended_) {
    job->advance();
    keepFailure(*job);
  }
  std::erase_if(ended_, [](const auto& job) { return job->over(); });
}

// The first failure found is the one reported; later ones add nothing.
void SpoolerPrinter::keepFailure(SpoolJob& job) {
  std::optional<std::string> failure = job.takeFailure();
  if (failure && !failure_) failure_ = std::move(failure);
}

// Sleeps in the waiter on the jobs' pipes, a short step at a time, since a
// child's end shows on no descriptor of its own.
void SpoolerPrinter::waitForJobs(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::vector<Waiter::Watch> watches;
  for (advance(); !ended_.empty() && Clock::now() < deadline; advance()) {
    watches.clear();
    for (const auto& job : ended_) job->addWatches(watches);
    waiter_.waitForAny(watches, std::min(deadline, Clock::now() + kReapStep));
  }
}

}  // namespace platform
