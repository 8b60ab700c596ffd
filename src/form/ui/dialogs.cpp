/*
 * Draws the program's pop-up boxes and reads the keys that answer them. The notices and the STOP
 * box run from the beep to closing their window by themselves; the question window and the
 * information box are left open for the caller. AskYesNo writes into whatever window is current
 * and reports an end request through ui.keyState, besides its result.
 */
#include "form/ui/dialogs.h"

#include "form/ui/ui.h"
#include "version.h"

namespace domavex {
namespace {

constexpr size_t kMakerLineWidth = 67;
constexpr size_t kPromptLimit = 80;

Text MakerLine(std::string_view text) {
  Text line(text.substr(0, kMakerLineWidth));
  line.resize(kMakerLineWidth, ' ');
  return line;
}

bool IsAnswer(uint8_t c) { return c == 'J' || c == 'N' || c == 'j' || c == 'n'; }

}  // namespace

const std::array<Text, 6>& MakerLines() {
  static const std::array<Text, 6> lines = {
      MakerLine("DOMAVEX " DOMAVEX_VERSION " - Ver- und Entschlüsselung von Dateien"_cp),
      MakerLine("Additive Byte-Verschlüsselung mit neun Kodierungsarten, A1 bis A9"_cp),
      MakerLine("Verschlüsselte Dateien beginnen mit einem Header von 80 Bytes"_cp),
      MakerLine("Hilfe zu jedem Feld mit F1, Programminformation mit F2"_cp),
      MakerLine("Freie Software, geschrieben von den DOMAVEX-Entwicklern"_cp),
      MakerLine("Hält Neugierige fern, schützt aber nicht vor gezielten Angriffen"_cp),
  };
  return lines;
}

void OpenQuestionWindow(Ui& ui) { OpenWindow(ui, 10, 18, 70, 23, 15, 1, ""); }

// Returns true for J or j alone. N, Esc and F3 all give false, so a caller must look at
// ui.keyState to tell a No from an end request.
bool AskYesNo(Ui& ui, std::string_view prompt, std::string_view defaultAnswer) {
  // The default answer is one character; anything after it is not shown.
  Text shown(prompt.substr(0, kPromptLimit));
  shown.append(defaultAnswer.substr(0, 1));
  shown.resize(std::min(shown.size(), kPromptLimit));
  const uint8_t defaultChar = defaultAnswer.empty() ? 0 : static_cast<uint8_t>(defaultAnswer[0]);
  for (;;) {
    // Written anew each round, which wipes the echo of a key that was no answer.
    WriteAt(ui, 10, 1, shown);
    // Steps back onto the default answer, so the typed character replaces it.
    ui.console.WriteText("\b");
    uint8_t code = ui.console.ReadKeyCode();
    const bool extended = code == 0;
    const uint8_t scanCode = extended ? ui.console.ReadKeyCode() : 0;
    if (!extended && code >= 32) {
      const char echo = static_cast<char>(code);
      ui.console.WriteText(std::string_view(&echo, 1));
    }
    if (!extended && code == keycode::Escape) {
      ui.keyState = KeyState::Escape;
    } else if (extended && scanCode == scan::F3) {
      ui.keyState = KeyState::EndKey;
    } else {
      // Also set for keys that answer nothing; an end request left over from earlier would
      // otherwise end the question below.
      ui.keyState = KeyState::Accept;
    }
    if (IsEndRequest(ui.keyState)) return false;
    if (extended) continue;
    // With no default this gives 0, which is no answer, and the question is asked again.
    if (code == keycode::Enter) code = defaultChar;
    if (IsAnswer(code)) return code == 'J' || code == 'j';
  }
}

// An extended key takes two reads; its scan code left behind would pass for the next key.
void WaitForKey(Ui& ui) {
  // A blocking read is the poll for a waiting key, without spinning.
  if (ui.console.ReadKeyCode() == 0) ui.console.ReadKeyCode();
}

void ShowNotice(Ui& ui, std::string_view text) {
  Beep(ui);
  OpenWindow(ui, 20, 18, 60, 22, 15, 0, "HINWEIS");
  WriteAt(ui, 1, 1, text.substr(0, kPromptLimit));
  WaitForKey(ui);
  CloseWindow(ui);
}

void ShowOnlyInputAllowed(Ui& ui, std::string_view first, std::string_view second) {
  Beep(ui);
  OpenWindow(ui, 23, 18, 57, 22, 15, 0, "HINWEIS");
  Text line = "Nur Eingabe ";
  line.append(first.substr(0, kPromptLimit));
  line.append(" oder ");
  line.append(second.substr(0, kPromptLimit));
  line.append(" erlaubt.");
  WriteAt(ui, 1, 1, line);
  WaitForKey(ui);
  CloseWindow(ui);
}

void ShowStopBox(Ui& ui, std::initializer_list<std::string_view> lines, std::string_view topRow) {
  Beep(ui);
  OpenWindow(ui, 8, 10, 72, 15, 4, 0, "STOP");
  if (!topRow.empty()) WriteAt(ui, 1, 0, topRow.substr(0, kStopBoxLineLimit));
  int row = 1;
  for (const std::string_view line : lines) {
    WriteAt(ui, 1, row++, line.substr(0, kStopBoxLineLimit));
  }
  WaitForKey(ui);
  CloseWindow(ui);
}

void ShowInfoBox(Ui& ui) {
  OpenWindow(ui, 5, 5, 75, 18, 15, 1, kProgramTitle);
  // One row for each of the six maker lines; the loop runs by their number, so both must change
  // together.
  const int rows[] = {1, 2, 3, 5, 7, 8};
  for (size_t i = 0; i < MakerLines().size(); ++i) WriteAt(ui, 1, rows[i], MakerLines()[i]);
  WriteAt(ui, 1, 11, "             WEITER MIT BELIEBIGER TASTE");
}

void WriteMakerLines(Ui& ui) {
  const int rows[] = {0, 1, 2, 4, 6, 7};
  for (size_t i = 0; i < MakerLines().size(); ++i) WriteAt(ui, 1, rows[i], MakerLines()[i]);
}

}  // namespace domavex
