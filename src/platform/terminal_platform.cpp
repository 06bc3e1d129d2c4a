#include "platform/terminal_platform.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "platform/fd_streams.h"
#include "platform/signals.h"

namespace platform {
TerminalPlatform::TerminalPlatform() : terminal_(Terminal::open()) {
  if (!terminal_) return;
  inputIsConsole_ = terminal_->isThisTerminal(STDIN_FILENO);
  outputIsConsole_ = terminal_->isThisTerminal(STDOUT_FILENO);
  size_ = screenSizeFor(terminal_->size());
  codeset_ = Codeset::fromLocale();
  caps_ = TermCaps::load(std::getenv("TERM"));
  winch_ = std::make_unique<WinchWatch>();
}

TerminalPlatform::~TerminalPlatform() {
  restore();
}

void TerminalPlatform::attach(const console::Screen& screen) {
  if (!terminal_) return;
  terminal_->enterRawMode();
  renderer_ = std::make_unique<Renderer>(screen, terminal_->fd(), *codeset_, caps_);
  if (const auto size = terminal_->size()) renderer_->setTerminalSize(size->columns, size->rows);
  renderer_->setHangUpHandler([this] { hangUp(); });
  terminal_->setExitSequence(renderer_->exitSequence());
  pushExitSequence();

  keyboard_ = std::make_unique<TtyKeyboard>(terminal_->fd(), *codeset_, caps_.keys);
  // A resize that came while output was written is taken first, so the
  // frame is not drawn for the old size.
  keyboard_->setBeforeWait([this] {
    onResize();
    if (std::exchange(queryDue_, false)) askForProtocol();
    renderer_->present();
  });
  keyboard_->setProtocolChanged([this](bool pushed) { terminal_->setKeyboardPushed(pushed); });
  // Only where line input reads the terminal's keys, and only a terminal
  // that answers CSI c is asked, so that the query always gets its fence.
  queryDue_ = inputIsConsole_ && caps_.asksDeviceAttributes;
  keyboard_->setHangUpHandler([this] { hangUp(); });
  if (winch_->fd() >= 0) keyboard_->watch(winch_->fd(), [this] { onResize(); });
  auto pending = std::move(pendingWatches_);
  pendingWatches_.clear();
  for (auto& [fd, onReady] : pending) watch(fd, std::move(onReady));
}

void TerminalPlatform::finish(int row, int column) {
  if (!renderer_) return;
  onResize();
  renderer_->finish(row, column);
  finished_ = true;
}

void TerminalPlatform::restore() {
  if (terminal_) terminal_->restore();
}

void TerminalPlatform::suspend() {
  if (!terminal_ || suspended_) return;
  stopping_ = true;
  restore();
  stopping_ = false;
  suspended_ = true;
}

void TerminalPlatform::resume() {
  if (!terminal_) return;
  // After a stop from outside the settings to put back are still on the
  // undo stack; only raw mode is taken again.
  if (suspended_) {
    terminal_->enterRawMode();
  } else {
    terminal_->reapplyRawMode();
  }
  if (suspended_ && renderer_) pushExitSequence();
  if (suspended_ && asked_) {
    keyboard_->comeBackToProtocol();
    pushProtocolUndo();
  }
  suspended_ = false;
  if (!renderer_) return;
  onResize();
  renderer_->repaintAll();
}

void TerminalPlatform::watch(int fd, std::function<void()> onReady) {
  if (keyboard_) {
    renderer_->watch(fd, onReady);
    keyboard_->watch(fd, std::move(onReady));
  } else {
    pendingWatches_.emplace_back(fd, std::move(onReady));
  }
}

// Runs before the settings come back, so the sequence goes out raw.
void TerminalPlatform::pushExitSequence() {
  terminal_->pushUndo([this, exit = renderer_->exitSequence()] {
    if (!finished_) writeAll(terminal_->fd(), exit);
  });
}

// The keyboard protocol's query goes out with the first frame; from then on
// every restore leaves the protocol: pop, fence and the replies dropped,
// while the terminal is still raw so that nothing of them is echoed.
void TerminalPlatform::askForProtocol() {
  keyboard_->askForProtocol();
  asked_ = true;
  pushProtocolUndo();
}

void TerminalPlatform::pushProtocolUndo() {
  terminal_->pushUndo([this] { keyboard_->leaveProtocol(!stopping_); });
}

// A resize: the model keeps its size and is drawn whole into the new one.
void TerminalPlatform::onResize() {
  if (!winch_->take()) return;
  if (const auto size = terminal_->size()) renderer_->setTerminalSize(size->columns, size->rows);
  renderer_->repaintAll();
}

// A terminal that has gone away ends the program as its hang-up signal does.
void TerminalPlatform::hangUp() {
  finished_ = true;  // nothing more can be shown
  restore();
  endBySignal(SIGHUP);
}

}  // namespace platform
