#include "platform/terminal_session.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "console/way_out.h"
#include "platform/keys/queue_watch.h"
#include "platform/signals.h"
#include "platform/streams/fd_streams.h"

namespace platform {

TerminalSession::TerminalSession() : terminal_(Terminal::open()) {
  if (!terminal_) return;
  inputIsConsole_ = terminal_->isThisTerminal(STDIN_FILENO);
  outputIsConsole_ = terminal_->isThisTerminal(STDOUT_FILENO);
  size_ = screenSizeFor(terminal_->size());
  codeset_ = Codeset::fromLocale();
  const char* term = std::getenv("TERM");
  termName_ = term != nullptr ? term : "";
  caps_ = TermCaps::load(term);
}

TerminalSession::~TerminalSession() {
  restore();
}

std::string TerminalSession::screenRefusal() const {
  if (!terminal_ || caps_.canAddressCursor()) return {};
  if (!inputIsConsole_ && !outputIsConsole_) return {};
  return "bulls-and-cows: the terminal type \"" + termName_ +
         "\" cannot move the cursor, so the game cannot be shown on it; run it in a full "
         "terminal (TERM=xterm, for instance), or redirect both standard input and standard "
         "output\n";
}

void TerminalSession::attach(const console::Screen& screen, Waiter& waiter, SignalWatch& signals) {
  if (!terminal_) return;
  signals_ = &signals;
  // While the game reads its input elsewhere, the terminal's keys are read
  // only at the final wait; Ctrl-C, Ctrl-\ and Ctrl-Z meanwhile end or stop
  // the whole job, as in any pipeline.
  terminal_->setKeySignals(!inputIsConsole_);
  terminal_->enterRawMode();
  renderer_ = std::make_unique<Renderer>(screen, terminal_->fd(), *codeset_, caps_, waiter);
  if (const auto size = terminal_->size()) renderer_->setTerminalSize(size->columns, size->rows);
  // The crash restore puts the normal keypad back too: rmkx is harmless
  // where the mode was never turned on.
  terminal_->setExitSequence(renderer_->exitSequence() + caps_.keypadOff);
  pushExitSequence();

  keyboard_ = std::make_unique<TtyKeyboard>(*terminal_, waiter, *codeset_, caps_.keys);
  waiter_ = &waiter;
  waiter.setTerminal(terminal_->fd());
  // Only where line input reads the terminal's keys, and only a terminal
  // that answers CSI c is asked, so that the query always gets its fence.
  queryDue_ = inputIsConsole_ && caps_.asksDeviceAttributes;
  // Where its cursor went after a resize is asked of every terminal whose
  // keys are read here and whose terminfo entry speaks ANSI: many answer the
  // report though their entries name neither it nor CSI c (dvtm answers the
  // report but no fence), and one that answers nothing costs one bounded
  // hold. Without an entry nothing is known of the terminal: not asked.
  canAskPosition_ = inputIsConsole_ && caps_.fromTerminfo && ResizeReport::canAsk(caps_.moveTo);
  keyboard_->watchPositionReports(&report_);
  keyboard_->useKeypadMode(KeypadMode::forTerminal(termName_, caps_.keypadOn, caps_.keypadOff));
  keypadDue_ = inputIsConsole_;
}

// A resize that came while output was written is taken first, so the frame
// is not drawn for the old size.
bool TerminalSession::tick() {
  if (!renderer_ || finished_) return true;
  resumeIfContinued();
  if (holdForResize()) return true;
  if (std::exchange(queryDue_, false)) askForProtocol();
  if (std::exchange(keypadDue_, false)) enterKeypadMode();
  adoptCursorStyle();
  if (!renderer_->presentFrame()) return false;
  framed_ = true;
  return true;
}

void TerminalSession::tickOrHangUp() {
  if (!tick()) hangUp();
}

void TerminalSession::present() {
  if (!tick()) console::leaveBy(console::WayOutKind::hangUp);
}

// Bytes counted as queued are read without a frame: the keys typed ahead
// are drawn together, once the editor has put them. A signal acted on during
// the wait may have changed the frame (a resize): it is presented again.
// Bytes read that made no key, with no more known queued (a reply that came
// while output waited for its reader), end the read with none: the key
// watcher that takes the keys typed meanwhile must not wait here for one.
void TerminalSession::readKeys(std::vector<console::KeyEvent>& keys) {
  const std::size_t before = keys.size();
  keyboard_->moveHeldTo(keys);
  bool stepped = false;
  while (keys.size() == before) {
    if (!keyboard_->bytesKnownQueued()) {
      if (stepped) return;
      tickOrHangUp();
    }
    if (keyboard_->readStep(keys)) {
      stepped = true;
    } else {
      serveSignals();
    }
  }
}

void TerminalSession::serveSignals() {
  if (signals_ != nullptr) signals_->serve();
}

// The frame goes out before the keyboard leaves its modes: the fence that
// follows waits with the terminal put back, and presents nothing.
void TerminalSession::waitForNewKey(std::optional<std::chrono::milliseconds> limit) {
  tickOrHangUp();
  const KeySignalsOff everyKeyEndsTheWait(terminal_->fd());
  const Waiter::Deadline end =
      limit ? Waiter::Deadline(Waiter::Clock::now() + *limit) : std::nullopt;
  if (!keyboard_->leaveForFinalWait() || !waitPastLateReplies(end)) return;
  QueueWatch watch(terminal_->fd(), *waiter_);
  for (;;) {
    const QueueWatch::Seen seen = watch.next(end);
    if (seen == QueueWatch::Seen::hungUp) console::leaveBy(console::WayOutKind::hangUp);
    if (seen != QueueWatch::Seen::signalled) return;
    serveSignals();
    tickOrHangUp();
  }
}

// A reply still owed over a slow link is waited for before the queue is
// watched; signals that come meanwhile are acted on (a SIGTERM ends the
// game there) and the wait goes on. False when the final wait is over.
bool TerminalSession::waitPastLateReplies(Waiter::Deadline end) {
  for (;;) {
    const KeyboardSession::LateReplies late = keyboard_->waitPastLateReplies(end);
    if (late != KeyboardSession::LateReplies::signalled) {
      return late == KeyboardSession::LateReplies::done;
    }
    serveSignals();
    tickOrHangUp();
  }
}

void TerminalSession::finish(int row, int column) {
  if (!renderer_) return;
  resumeIfContinued();
  settleResize();
  adoptCursorStyle();
  if (!renderer_->finish(row, column)) hangUp();
  finished_ = true;
}

void TerminalSession::restore() {
  if (terminal_) terminal_->restore();
}

// After a continue (of a stop of the program's own or one from outside):
// raw mode again, the keyboard protocol pushed again where it was, and the
// whole screen drawn anew, since the shell may have written over it.
void TerminalSession::resumeIfContinued() {
  if (signals_ == nullptr) return;
  const SignalWatch::Continued continued = signals_->takeContinue();
  if (continued == SignalWatch::Continued::no) return;
  resume(continued == SignalWatch::Continued::afterOwnStop);
}

// After a stop from outside the settings to put back are still on the undo
// stack; only raw mode is taken again. Each undo goes on the stack before
// what it undoes, so that a failed allocation cannot leave it out.
void TerminalSession::resume(bool afterOwnStop) {
  if (afterOwnStop) {
    terminal_->enterRawMode();
  } else {
    terminal_->reapplyRawMode();
  }
  if (afterOwnStop && renderer_) pushExitSequence();
  if (afterOwnStop && asked_) {
    pushProtocolUndo();
    keyboard_->comeBackToProtocol();
  }
  if (afterOwnStop && keypadSent_) {
    pushKeypadUndo();
    keyboard_->comeBackToKeypadMode();
  }
  if (!renderer_) return;
  settleResize();
  if (!renderer_->repaintAll()) hangUp();
}

// Runs before the settings come back, so the sequence goes out raw; the
// keyboard's undo, pushed later, has read the answers still owed by then. A
// cursor style reported after the last frame is put back here.
void TerminalSession::pushExitSequence() {
  terminal_->pushUndo([this] {
    if (adoptCursorStyle() || !finished_) writeAll(terminal_->fd(), renderer_->exitSequence());
  });
}

// The cursor style the terminal reported, once the keyboard has read it, is
// what the way out puts back, the crash restore's included. True when it is
// new.
bool TerminalSession::adoptCursorStyle() {
  const std::optional<int> style = keyboard_ ? keyboard_->cursorStyle() : std::nullopt;
  if (!style || style == styleTaken_) return false;
  styleTaken_ = style;
  renderer_->useTerminalStyle(*style);
  terminal_->setExitSequence(renderer_->exitSequence() + caps_.keypadOff);
  return true;
}

// The keyboard protocol's query goes out with the first frame; from then on
// every restore leaves the protocol: pop, fence and the replies dropped,
// while the terminal is still raw so that nothing of them is echoed.
// The undo goes on the stack first, so that a failed allocation cannot
// leave a query out without the undo that reads its answers.
void TerminalSession::askForProtocol() {
  pushProtocolUndo();
  keyboard_->askForProtocol(caps_.shapesByDecscusr());
  asked_ = true;
}

void TerminalSession::pushProtocolUndo() {
  terminal_->pushUndo([this] {
    if (terminal_->stopping()) {
      keyboard_->leaveProtocolForStop(terminal_->holdsForeground());
    } else {
      keyboard_->leaveProtocol(true);
    }
  });
}

// The keypad mode goes on with the first frame where line input reads the
// terminal's keys; every restore turns it off while the terminal is raw.
void TerminalSession::enterKeypadMode() {
  pushKeypadUndo();
  keyboard_->enterKeypadMode();
  keypadSent_ = true;
}

void TerminalSession::pushKeypadUndo() {
  terminal_->pushUndo([this] { keyboard_->leaveKeypadMode(!terminal_->stopping()); });
}

bool TerminalSession::resizeSignalled() {
  return signals_ != nullptr && signals_->takeResize();
}

// True while the frame waits for the terminal to tell where a resize left
// its cursor. Before the first frame there is nothing to follow (it clears
// the screen), and nothing is asked. A window dragged sends many resizes: those that come while
// the report is owed are asked about once more when it is in, so that one
// report follows the size the window settled at. The rows moved as far as
// the cursor did from where the last frame left it, however many sizes
// came between, as long as no frame was drawn between them.
bool TerminalSession::holdForResize() {
  if (report_.holds(std::chrono::steady_clock::now())) return true;
  if (resizeSignalled()) {
    if (const auto size = terminal_->size()) newSize_ = size;
    if (newSize_ && canAskPosition_ && framed_) {
      askWhereRowsWent(*newSize_);
      return true;
    }
  }
  if (newSize_) followResize();
  return false;
}

void TerminalSession::askWhereRowsWent(const TerminalSize& size) {
  const char* query = report_.ask(std::chrono::steady_clock::now(), keyboard_->fenceLimit(),
                                  {size.rows, size.columns});
  keyboard_->noteReportFences();
  renderer_->holdFrames(true);
  if (!writeAll(terminal_->fd(), query)) hangUp();
}

// The model keeps its size and is drawn whole into the new one, from where
// the terminal reported its cursor (without a report, as tmux moves rows).
void TerminalSession::followResize() {
  const std::optional<console::Position> at = report_.take();
  renderer_->holdFrames(false);
  renderer_->setTerminalSize(newSize_->columns, newSize_->rows,
                             at ? std::optional<int>(at->row) : std::nullopt);
  newSize_.reset();
  if (!renderer_->repaintAll()) hangUp();
}

// For the last frame and after a stop, nothing more is asked: a report
// still owed is not waited for.
void TerminalSession::settleResize() {
  if (resizeSignalled()) {
    if (const auto size = terminal_->size()) newSize_ = size;
  }
  if (newSize_) {
    followResize();
  } else {
    renderer_->holdFrames(false);
  }
}

void TerminalSession::hangUp() {
  finished_ = true;  // nothing more can be shown
  if (holdsForeground()) restore();
  endBySignal(SIGHUP);
}

}  // namespace platform
