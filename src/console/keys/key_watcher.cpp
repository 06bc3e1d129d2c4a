#include "console/keys/key_watcher.h"

#include <algorithm>
#include <utility>

#include "console/line_input/line_edit_keys.h"
#include "values/whole_numbers.h"

namespace console {

namespace {

// Counts of seconds from this on have no time limit.
constexpr std::int32_t kUnlimitedSeconds = 131072;
constexpr double kTicksPerSecond = 18.2;

bool pressedWithCtrl(const KeyEvent& key, Key which) {
  return key.key == which && key.ctrl && !key.released;
}

bool isOneOf(Key key, std::initializer_list<Key> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Outside a pause: Ctrl-Num Lock asks for the pause, and Ctrl-Alt-Scroll
// Lock is swallowed (no network is installed here). Ctrl-Break is Ctrl with
// the Scroll Lock key: without Alt it is passed on, and the editor reads it
// as a break. Nothing for every other key.
std::optional<KeyFate> beforePause(KeyWatchState& state, const KeyEvent& key) {
  if (pressedWithCtrl(key, Key::numLock)) {
    if (!key.alt) state.pauseRequest = state.requestPending = true;
    return KeyFate::swallowed;
  }
  const bool scrollLock = key.key == Key::scrollLock || key.key == Key::ctrlBreak;
  if (scrollLock && key.ctrl && key.alt && !key.released) return KeyFate::swallowed;
  return std::nullopt;
}

// During a pause presses and releases count alike: the modifier keys pass,
// Ins, Alt and the lock keys are swallowed, and any other key is swallowed
// and ends the pause.
KeyFate duringPause(KeyWatchState& state, const KeyEvent& key) {
  if (isOneOf(key.key, {Key::ctrlAlone, Key::shiftLeft, Key::shiftRight})) return KeyFate::passedOn;
  if (!isOneOf(key.key, {Key::insert, Key::capsLock, Key::numLock, Key::scrollLock, Key::ctrlBreak,
                         Key::altAlone})) {
    state.pauseRequest = state.requestPending = true;
  }
  return KeyFate::swallowed;
}

}  // namespace

KeyFate keyWatcher(KeyWatchState& state, const KeyEvent& key) {
  // Every key press ends the closing wait, modifier keys included; the key
  // itself goes on through the rules below.
  if (state.waitingForKey && !key.released) state.waitingForKey = false;
  if (!state.paused) {
    if (const std::optional<KeyFate> fate = beforePause(state, key)) return *fate;
  }
  if (pressedWithCtrl(key, Key::printScreen)) {
    state.printerEchoRequest = state.requestPending = true;
  }
  return state.paused ? duringPause(state, key) : KeyFate::passedOn;
}

std::optional<std::chrono::nanoseconds> keyWaitLimit(std::int32_t seconds) {
  if (seconds <= 0 || seconds >= kUnlimitedSeconds) return std::nullopt;
  const double ticks = 18.0 * seconds + values::nearestWhole(seconds / 5.0);
  return std::chrono::nanoseconds(
      static_cast<long long>(values::wholeAbove(ticks / kTicksPerSecond * 1e9)));
}

WatchedKeys::WatchedKeys(KeySource& source, KeyWatchState& state, bool& printerEcho,
                         Printer* printer, Display* display)
    : source_(source),
      state_(state),
      printerEcho_(printerEcho),
      printer_(printer),
      display_(display) {
  // Room for a paste's worth of keys, taken once, before the game runs.
  queue_.reserve(kRoomForKeys);
}

KeyEvent WatchedKeys::readKey() {
  return next(true);
}

KeyEvent WatchedKeys::readKeyOnly() {
  return next(false);
}

KeyEvent WatchedKeys::next(bool carryOutRequests) {
  while (!passedWaiting()) {
    // Line input carries out a request as soon as its key has been seen,
    // not only before it starts to wait.
    if (carryOutRequests && state_.requestPending) {
      pollKeyRequests();
      continue;
    }
    watchOne();
  }
  return queue_[head_++];
}

bool WatchedKeys::keyWaiting() {
  while (!passedWaiting() && (unseenWaiting() || source_.keyWaiting())) watchOne();
  return passedWaiting();
}

void WatchedKeys::discardTypeahead() {
  queue_.clear();
  head_ = passed_ = 0;
  source_.discardTypeahead();
}

void WatchedKeys::pollKeyRequests() {
  for (;;) {
    // The printer copy is taken before the pause when both are asked for.
    while (std::exchange(state_.requestPending, false)) {
      if (std::exchange(state_.printerEchoRequest, false)) {
        printerEcho_ = !printerEcho_;
        if (!printerEcho_ && printer_ != nullptr) printer_->endJob();
      } else if (std::exchange(state_.pauseRequest, false)) {
        state_.paused = !state_.paused;
      } else {
        break;
      }
      state_.requestPending = true;
    }
    if (!state_.paused) return;
    watchOne();  // sleeps until the next key event, which may end the pause
  }
}

void WatchedKeys::waitForKey(std::int32_t seconds) {
  state_.waitingForKey = true;
  std::optional<std::chrono::milliseconds> limit;
  if (const auto exact = keyWaitLimit(seconds)) {
    limit = std::chrono::ceil<std::chrono::milliseconds>(*exact);
  }
  // The source returns at the first key it is given after the call and
  // leaves it unread: that is the key press the watcher would have seen.
  // Only a key arriving during the wait counts, never one typed before it.
  source_.waitForNewKey(limit);
  state_.waitingForKey = false;
}

bool WatchedKeys::keepTyped() {
  while (unseenWaiting() || source_.keyWaiting()) watchOne();
  const auto passed = queue_.begin() + static_cast<std::ptrdiff_t>(head_);
  return std::any_of(passed, queue_.begin() + static_cast<std::ptrdiff_t>(passed_), breaksInput);
}

// The first try never waits: a flush that would is handed back, and the
// screen is presented before it tries again, waiting.
void WatchedKeys::flushOutput(ByteOutput& output) {
  bool mayWait = false;
  for (;;) {
    const ByteOutput::Flushed flushed = output.flushUnlessKeys(mayWait);
    if (flushed == ByteOutput::Flushed::done) return;
    if (flushed == ByteOutput::Flushed::forKeys && keepTyped()) return output.dropForGood();
    if (flushed == ByteOutput::Flushed::mustWait && display_ != nullptr) display_->present();
    mayWait = flushed == ByteOutput::Flushed::mustWait;
  }
}

// The watcher sees the first key it has not seen, read from the source
// with those behind it when there is none; a key swallowed leaves the queue.
// Once every key is handed out the queue starts again at its front.
void WatchedKeys::watchOne() {
  if (head_ == queue_.size()) {
    queue_.clear();
    head_ = passed_ = 0;
  }
  if (!unseenWaiting()) source_.readKeys(queue_);
  if (!unseenWaiting()) return;  // signals came first: the caller asks again
  if (keyWatcher(state_, queue_[passed_]) == KeyFate::passedOn) {
    ++passed_;
  } else if (passed_ == head_) {
    head_ = ++passed_;
  } else {
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(passed_));
  }
}

}  // namespace console
