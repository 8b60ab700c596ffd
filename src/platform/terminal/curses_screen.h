// The output side of the real terminal: one curses screen on standard
// output that shows the 80 x 25 cells at its top left, or a notice when
// the terminal is too small for them.
#pragma once

#include <array>
#include <string>

#include "platform/terminal/colours.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/terminal_device.h"
#include "platform/terminal/terminal_quirks.h"
#include "platform/text/cp437.h"

struct screen;  // curses' SCREEN

namespace domavex {

class CursesScreen {
 public:
  // Starts curses in raw mode without echo, with the terminal's colours
  // unless told otherwise; sizeNotice is what it shows while the terminal
  // is too small. Throws TerminalUnusable when curses cannot start on the
  // terminal.
  CursesScreen(const GlyphTable& glyphs, ColourUse colourUse, TerminalQuirks quirks,
               Text sizeNotice);
  // Ends curses: the screen cleared in the terminal's own colours, modes,
  // cursor and screen as before.
  ~CursesScreen();
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  // Brings the terminal up to date: rows that differ from before, or all
  // of them (whole), and the cursor (1-based).
  void Show(const ScreenCells& cells, const ScreenCells& before, bool whole, int cursorColumn,
            int cursorRow);
  // Takes the terminal's new size; true when the cells fit it.
  bool Resize();
  bool Fits() const { return visibleRows_ > 0; }
  // Gives the terminal back to the shell for a stop: its modes and screen.
  void Suspend();
  // Takes it over again after a stop, which the shell may have used to put
  // back its own modes and write over the screen; the next Show brings the
  // program's modes and screen back, and must show every row.
  void Resume();
  void Bell();
  // A tone of hertz for milliseconds where the terminal can sound one (the
  // Linux console); elsewhere the bell, for the beep's pitch alone.
  void Tone(int hertz, int milliseconds);
  ColourKind Colours() const { return colourKind_; }
  // How the terminal said its alternate-scroll mode was before the
  // program turned it off: it is set so again on leaving.
  void SetAlternateScrollWasOn(bool on) { alternateScrollWasOn_ = on; }
  // The terminal's own bytes that end its output modes, for a restore from
  // a fatal signal.
  std::string RestoreBytes() const;

 private:
  void ShowSizeNotice();
  void DrawRow(int row, const std::array<Cell, kScreenColumns>& cells, int count);
  int PairFor(uint8_t attribute);
  void MeasureSize();
  // What leaves the terminal as the shell had it, in its own colours and
  // attributes, on an empty screen: sent before it is handed back.
  std::string LeavingBytes() const;
  void Leave();
  // Bracketed paste on and alternate scroll off, where the terminal has
  // them; and the bytes that undo both.
  void EnterInputModes();
  std::string InputModesUndone() const;

  struct screen* screen_ = nullptr;
  GlyphTable glyphs_;
  TerminalQuirks quirks_;
  Text sizeNotice_;  // code page 437
  bool coloursStarted_ = false;
  ColourKind colourKind_ = ColourKind::Monochrome;
  StyleTable styles_{};  // each attribute's, chosen once for the terminal
  int visibleRows_ = 0;  // 25, 24 (the bottom row out of view) or 0 (too small)
  int oldCursor_ = -1;
  std::string pasteOn_, pasteOff_;  // terminfo's BE and BD, empty without them
  bool alternateScrollWasOn_ = false;
  std::array<int, 256> pairs_{};  // colour pair per attribute, 0 = not yet
};

}  // namespace domavex
