#include "platform/terminal/curses_terminal.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/terminal/curses_screen.h"

namespace domavex {
namespace {

// The exit code of a hangup: the terminal is gone.
constexpr int kTerminalGoneExit = 128 + SIGHUP;

int RemainingMs(uint64_t deadline, uint64_t now) {
  return deadline > now ? static_cast<int>(std::min<uint64_t>(deadline - now, 1000)) : 0;
}

const char* EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

CursesTerminal::CursesTerminal(const GlyphTable& glyphs, Text sizeNotice)
    : glyphs_(glyphs),
      sizeNotice_(std::move(sizeNotice)),
      colourUse_(ColourUseFor(std::getenv("NO_COLOR"))),
      quirks_(QuirksFor(EnvironmentValue("TERM"))) {
  try {
    TakeOverTerminal();
  } catch (...) {
    Restore();
    throw;
  }
}

CursesTerminal::~CursesTerminal() { Restore(); }

// Each step pushes its undo; Restore runs them newest first.
void CursesTerminal::TakeOverTerminal() {
  signals_.Install(STDIN_FILENO);
  undo_.push_back([this] { signals_.Uninstall(); });
  screen_ = std::make_unique<CursesScreen>(glyphs_, colourUse_, quirks_, sizeNotice_);
  undo_.push_back([this] { screen_.reset(); });
  TerminalSignals::SetEmergencyBytes(screen_->RestoreBytes());
}

void CursesTerminal::Restore() {
  while (!undo_.empty()) {
    const auto step = std::move(undo_.back());
    undo_.pop_back();
    step();
  }
}

void CursesTerminal::Present(const ScreenCells& cells, int cursorColumn, int cursorRow) {
  if (!screen_) return;
  const bool moved = cursorColumn != cursorColumn_ || cursorRow != cursorRow_;
  if (presentedOnce_ && !moved && cells == presented_) return;
  screen_->Show(cells, presented_, !presentedOnce_, cursorColumn, cursorRow);
  presented_ = cells;
  cursorColumn_ = cursorColumn;
  cursorRow_ = cursorRow;
  presentedOnce_ = true;
}

void CursesTerminal::Draw(bool whole) {
  if (screen_) screen_->Show(presented_, presented_, whole, cursorColumn_, cursorRow_);
}

void CursesTerminal::CheckEndSignal() const {
  if (const int signalNumber = TerminalSignals::EndSignal()) throw ProgramExit{128 + signalNumber};
}

// Keys typed before the terminal became too small wait until it shows
// again what they act on.
bool CursesTerminal::HandOutKeys() const { return decoder_.HasKey() && screen_ && screen_->Fits(); }

void CursesTerminal::HandleResize() {
  if (!TerminalSignals::TakeResize() || !screen_) return;
  screen_->Resize();
  Draw(true);
}

void CursesTerminal::ReadInput() {
  uint8_t bytes[256];
  const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
  if (count > 0) {
    // Keys typed while the size notice is shown are dropped: they would
    // act on a screen nobody sees, and the form is to go on where it was.
    decoder_.SetDiscarding(!screen_ || !screen_->Fits());
    const uint64_t now = NowMilliseconds();
    for (ssize_t i = 0; i < count; ++i) decoder_.Feed(bytes[i], now);
    TakeModeReports();
    return;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  throw ProgramExit{kTerminalGoneExit};  // end of input or EIO
}

// The terminal's answer about its alternate-scroll mode decides what every
// way out sets it back to, the emergency restore's included.
void CursesTerminal::TakeModeReports() {
  const auto report = decoder_.AlternateScrollReport();
  if (!report || report == alternateScrollReport_ || !screen_) return;
  alternateScrollReport_ = report;
  screen_->SetAlternateScrollWasOn(*report);
  TerminalSignals::SetEmergencyBytes(screen_->RestoreBytes());
}

// A stop asked for with SIGTSTP: the shell has its terminal as it was
// while the program is stopped.
void CursesTerminal::HandleStopRequest() {
  if (!TerminalSignals::TakeStopRequest() || !screen_) return;
  screen_->Suspend();
  signals_.StopProcess();
}

// Back from a stop, whichever signal stopped the program (SIGSTOP cannot
// be caught): the screen the user left comes back whole.
void CursesTerminal::HandleContinue() {
  if (!TerminalSignals::TakeContinued() || !screen_) return;
  screen_->Resume();
  Draw(true);
}

bool CursesTerminal::WaitForInput(int timeoutMs, const FileReadiness* file) {
  std::array<pollfd, 2> watched{{{STDIN_FILENO, POLLIN, 0}, {-1, 0, 0}}};
  if (file) watched[1] = {file->fd, static_cast<short>(file->forWriting ? POLLOUT : POLLIN), 0};
  timespec timeout{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
  const int ready =
      ppoll(watched.data(), file ? 2 : 1, timeoutMs < 0 ? nullptr : &timeout, &signals_.WaitMask());
  if (ready < 0 && errno != EINTR) throw ProgramExit{kTerminalGoneExit};
  const pollfd& input = watched[0];
  if (ready > 0) {
    if (input.revents & POLLIN) {
      ReadInput();
    } else if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      throw ProgramExit{kTerminalGoneExit};
    }
  }
  CheckEndSignal();
  HandleStopRequest();
  HandleContinue();
  HandleResize();
  decoder_.Settle(NowMilliseconds());
  if (decoder_.TakeDiscarded() && screen_) screen_->Bell();
  return ready > 0 && watched[1].revents != 0;
}

void CursesTerminal::WaitForFile(const FileReadiness& readiness) {
  CheckEndSignal();
  while (!HandOutKeys()) {
    const auto deadline = decoder_.SettleDeadline();
    if (WaitForInput(deadline ? RemainingMs(*deadline, NowMilliseconds()) : -1, &readiness)) return;
  }
}

bool CursesTerminal::KeyWaiting() {
  CheckEndSignal();
  WaitForInput(0);
  // A lone ESC is settled here rather than left for a later call: the
  // caller asks now whether a key was pressed.
  while (!decoder_.HasKey()) {
    const auto deadline = decoder_.SettleDeadline();
    if (!deadline) break;
    WaitForInput(RemainingMs(*deadline, NowMilliseconds()));
  }
  return HandOutKeys();
}

PcKey CursesTerminal::ReadKey() {
  CheckEndSignal();
  while (!HandOutKeys()) {
    const auto deadline = decoder_.SettleDeadline();
    WaitForInput(deadline ? RemainingMs(*deadline, NowMilliseconds()) : -1);
  }
  return *decoder_.TakeKey();
}

uint64_t CursesTerminal::NowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

void CursesTerminal::Sleep(int milliseconds) {
  if (toneHertz_ != 0 && milliseconds > 0 && screen_) screen_->Tone(toneHertz_, milliseconds);
  toneHertz_ = 0;
  const uint64_t end = NowMilliseconds() + static_cast<uint64_t>(std::max(milliseconds, 0));
  CheckEndSignal();
  for (uint64_t now = NowMilliseconds(); now < end; now = NowMilliseconds()) {
    WaitForInput(RemainingMs(end, now));
  }
}

}  // namespace domavex
