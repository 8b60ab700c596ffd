#include "platform/terminal/curses_screen.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/terminal/colours.h"
#include "platform/terminal/direct_colour_entry.h"
#include "platform/terminal/terminal_check.h"
#include "platform/text/cp437.h"

namespace domavex {
namespace {

// The ACS_ names read a table that curses fills when the terminal is set up, so this gives useful
// values only after newterm.
chtype LineCharacter(LineGlyph line) {
  switch (line) {
    case LineGlyph::UpperLeft:
      return ACS_ULCORNER;
    case LineGlyph::UpperRight:
      return ACS_URCORNER;
    case LineGlyph::LowerLeft:
      return ACS_LLCORNER;
    case LineGlyph::LowerRight:
      return ACS_LRCORNER;
    case LineGlyph::Horizontal:
      return ACS_HLINE;
    case LineGlyph::Vertical:
      return ACS_VLINE;
    case LineGlyph::TeeLeft:
      return ACS_LTEE;
    case LineGlyph::TeeRight:
      return ACS_RTEE;
    case LineGlyph::TeeTop:
      return ACS_TTEE;
    case LineGlyph::TeeBottom:
      return ACS_BTEE;
    case LineGlyph::Cross:
      return ACS_PLUS;
    case LineGlyph::Board:
      return ACS_CKBOARD;
    case LineGlyph::Block:
      return ACS_BLOCK;
    case LineGlyph::Degree:
      return ACS_DEGREE;
    case LineGlyph::PlusMinus:
      return ACS_PLMINUS;
    case LineGlyph::LessEqual:
      return ACS_LEQUAL;
    case LineGlyph::GreaterEqual:
      return ACS_GEQUAL;
    case LineGlyph::Pi:
      return ACS_PI;
    case LineGlyph::Bullet:
      return ACS_BULLET;
    case LineGlyph::Diamond:
      return ACS_DIAMOND;
    case LineGlyph::Sterling:
      return ACS_STERLING;
    case LineGlyph::ArrowUp:
      return ACS_UARROW;
    case LineGlyph::ArrowDown:
      return ACS_DARROW;
    case LineGlyph::ArrowLeft:
      return ACS_LARROW;
    case LineGlyph::ArrowRight:
      return ACS_RARROW;
    case LineGlyph::None:
      break;
  }
  return ' ';
}

// No typed key may stop, suspend or pause the program: Ctrl+C, Ctrl+Z,
// Ctrl+S and Ctrl+O (discard under IEXTEN) all arrive as key codes, and
// Enter as 13.
void MakeRaw() {
  raw();
  noecho();
  nonl();
  struct termios modes;
  // Where standard input has no terminal modes, those set by the curses calls above are all there
  // is.
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | IEXTEN | ICANON | ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  def_prog_mode();  // so that curses returns to these modes, not its own
}

// A terminfo string without its padding ($<5>), which only tputs knows.
std::string Capability(const char* name) {
  // tigetstr gives null for a capability the terminal lacks and -1 for a name that is no string
  // capability; both become an empty string.
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (std::string_view s(value); !s.empty();) {
    // A "$<" without a closing ">" is no padding and is copied like other text.
    if (s.starts_with("$<") && s.find('>') != std::string_view::npos) {
      s.remove_prefix(s.find('>') + 1);
    } else {
      out.push_back(s.front());
      s.remove_prefix(1);
    }
  }
  return out;
}

// Bytes of the program's own, sent at once. Curses has sent all it had:
// it writes everything out at each refresh and bell.
void SendNow(std::string_view bytes) {
  std::fflush(stdout);
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone: nothing to restore
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

// The alternate-scroll mode (the wheel as cursor keys on the alternate
// screen): off while the program runs, and the terminal asked how it was.
constexpr std::string_view kAlternateScrollOff = "\x1b[?1007l";
constexpr std::string_view kAlternateScrollOn = "\x1b[?1007h";
constexpr std::string_view kAlternateScrollQuery = "\x1b[?1007$p";

// Whether the description takes colours as RGB values (terminfo's RGB, a
// flag or the number of bits per channel).
bool TakesRgb() { return tigetflag("RGB") == 1 || tigetnum("RGB") > 0; }

}  // namespace

CursesScreen::CursesScreen(const GlyphTable& glyphs, ColourUse colourUse, TerminalQuirks quirks,
                           Text sizeNotice)
    : glyphs_(glyphs), quirks_(quirks), sizeNotice_(std::move(sizeNotice)) {
  // An entry of the run's own where COLORTERM asks for RGB colours; curses
  // has read it once it has started.
  const auto direct = colourUse == ColourUse::TerminalColours ? DirectColourEntry::Made() : nullptr;
  if (direct) screen_ = direct->NewTerminal(stdout, stdin);
  if (screen_ == nullptr) screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) throw TerminalUnusable{TerminalProblem::CannotSetUp};
  MakeRaw();
  // Monochrome, curses is not even asked to start colours: none of their
  // sequences reach the terminal, and the cells take the path of a
  // terminal without them.
  if (colourUse == ColourUse::TerminalColours && has_colors() && start_color() == OK) {
    coloursStarted_ = true;
    colourKind_ = ColourKindFor(colourUse, COLORS, TakesRgb());
  }
  styles_ = ChooseStyles(colourKind_, quirks_.vgaPalette ? OwnPalette::Vga : OwnPalette::Xterm);
  oldCursor_ = curs_set(1);
  MeasureSize();
  // A terminal that takes bracketed paste (terminfo's BE) is one of
  // xterm's kin, which also know the alternate-scroll mode and answer a
  // question for it: asked before the mode is turned off, so that the
  // answer tells what to set it back to.
  pasteOn_ = Capability("BE");
  pasteOff_ = Capability("BD");
  if (!pasteOn_.empty()) SendNow(kAlternateScrollQuery);
  EnterInputModes();
}

void CursesScreen::EnterInputModes() {
  if (!pasteOn_.empty()) SendNow(pasteOn_ + std::string(kAlternateScrollOff));
}

std::string CursesScreen::InputModesUndone() const {
  if (pasteOn_.empty()) return {};
  return pasteOff_ + std::string(alternateScrollWasOn_ ? kAlternateScrollOn : "");
}

CursesScreen::~CursesScreen() {
  Leave();
  delscreen(screen_);
}

std::string CursesScreen::LeavingBytes() const {
  std::string bytes = Capability("sgr0");
  if (coloursStarted_) bytes += Capability("op");
  bytes += Capability("clear");
  if (quirks_.consoleBellTones) bytes += kConsoleBellDefaults;
  return bytes + InputModesUndone();
}

// Without an alternate screen the shell gets the screen the program leaves:
// never in the program's colours or reverse video.
void CursesScreen::Leave() {
  if (isendwin()) return;
  SendNow(LeavingBytes());
  if (oldCursor_ >= 0) curs_set(oldCursor_);
  endwin();
}

void CursesScreen::MeasureSize() {
  // One line short of the full height is still accepted, and the last row is then not drawn. With
  // kScreenRows at 25, 24 lines show 24 rows and 23 lines show none.
  visibleRows_ = COLS < kScreenColumns      ? 0
                 : LINES >= kScreenRows     ? kScreenRows
                 : LINES == kScreenRows - 1 ? LINES
                                            : 0;
}

bool CursesScreen::Resize() {
  struct winsize size {};
  // When the system gives no size, or a zero one, curses keeps the size it has and only the
  // measuring is repeated.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  MeasureSize();
  return Fits();
}

int CursesScreen::PairFor(uint8_t attribute) {
  if (colourKind_ == ColourKind::Monochrome) return 0;
  int& pair = pairs_[attribute];
  if (pair == 0) {
    const CellStyle& style = styles_[attribute];
    pair = std::max(alloc_pair(style.foreground, style.background), 0);
  }
  return pair;
}

void CursesScreen::DrawRow(int row, const std::array<Cell, kScreenColumns>& cells, int count) {
  std::array<cchar_t, kScreenColumns> line{};
  for (int i = 0; i < count; ++i) {
    const Cell& cell = cells[static_cast<size_t>(i)];
    const CellStyle& style = styles_[cell.attribute];
    attr_t attributes = (style.bold ? A_BOLD : A_NORMAL) | (style.reverse ? A_REVERSE : A_NORMAL);
    const Glyph& glyph = glyphs_[cell.character];
    wchar_t text[2] = {static_cast<wchar_t>(glyph.character), L'\0'};
    if (glyph.line != LineGlyph::None) {
      const chtype acs = LineCharacter(glyph.line);
      text[0] = static_cast<wchar_t>(acs & A_CHARTEXT);
      attributes |= static_cast<attr_t>(acs & A_ATTRIBUTES);
    }
    int pair = PairFor(cell.attribute);
    setcchar(&line[static_cast<size_t>(i)], text, attributes, 0, &pair);
  }
  mvadd_wchnstr(row, 0, line.data(), count);
}

void CursesScreen::ShowSizeNotice() {
  const std::string_view notice = sizeNotice_;
  erase();
  const int width = std::min(COLS, kScreenColumns);
  int row = 0;
  for (size_t start = 0; start < notice.size() && row < LINES && width > 0; ++row) {
    std::array<Cell, kScreenColumns> cells{};
    size_t length = std::min(notice.size() - start, static_cast<size_t>(width));
    // Break between words where the line is too short for the whole text.
    if (start + length < notice.size()) {
      const size_t blank = notice.substr(start, length + 1).rfind(' ');
      if (blank != std::string_view::npos && blank > 0) length = blank;
    }
    for (size_t i = 0; i < length; ++i)
      cells[i].character = static_cast<uint8_t>(notice[start + i]);
    DrawRow(row, cells, static_cast<int>(length));
    start += length;
    while (start < notice.size() && notice[start] == ' ') ++start;
  }
  refresh();
}

// Rows equal to before are not drawn again. After the size notice, which erased them, whole has to
// be set to bring them back.
void CursesScreen::Show(const ScreenCells& cells, const ScreenCells& before, bool whole,
                        int cursorColumn, int cursorRow) {
  if (!Fits()) {
    ShowSizeNotice();
    return;
  }
  if (whole) clearok(curscr, TRUE);  // the terminal's content is unknown
  for (int row = 0; row < visibleRows_; ++row) {
    const auto r = static_cast<size_t>(row);
    if (whole || cells[r] != before[r]) DrawRow(row, cells[r], kScreenColumns);
  }
  // The cursor position counts from 1, curses from 0. Clamping keeps it on a drawn row: row 25
  // with 24 rows visible becomes 23.
  move(std::clamp(cursorRow, 1, visibleRows_) - 1, std::clamp(cursorColumn, 1, kScreenColumns) - 1);
  refresh();
}

void CursesScreen::Suspend() { Leave(); }

// Leaving curses and coming back is its own way after a shell escape: the
// next refresh sets the program's modes and enters the screen again.
void CursesScreen::Resume() {
  if (!isendwin()) endwin();
  EnterInputModes();
  Resize();
}

void CursesScreen::Bell() { beep(); }

void CursesScreen::Tone(int hertz, int milliseconds) {
  if (quirks_.consoleBellTones) {
    SendNow(ConsoleBellSetting(hertz, milliseconds));
    beep();
  } else if (hertz == 220) {
    beep();
  }
}

std::string CursesScreen::RestoreBytes() const {
  return LeavingBytes() + Capability("cnorm") + Capability("rmcup");
}

}  // namespace domavex
