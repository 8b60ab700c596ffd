// The standard small dialogues: the yes/no question, the wait for a key,
// the HINWEIS notices and the maker's information box.
#pragma once

#include <array>
#include <initializer_list>
#include <string_view>

#include "platform/text/cp437.h"
#include "version.h"

namespace domavex {

struct Ui;

// The name and version the program's windows are titled with.
inline constexpr std::string_view kProgramTitle = "DOMAVEX " DOMAVEX_VERSION;

// The maker's identification, six lines of exactly 67 characters.
const std::array<Text, 6>& MakerLines();

// The pop-up at the foot of the screen, white on blue, in which the
// program asks its yes/no questions.
void OpenQuestionWindow(Ui& ui);
bool AskYesNo(Ui& ui, std::string_view prompt, std::string_view defaultAnswer);
void WaitForKey(Ui& ui);
void ShowNotice(Ui& ui, std::string_view text);
void ShowOnlyInputAllowed(Ui& ui, std::string_view first, std::string_view second);
// The characters a line of the STOP box holds: its 63 inner cells less a
// blank margin on either side.
inline constexpr size_t kStopBoxLineLimit = 61;

// The red-on-black STOP box of a refusal: a beep, the lines from row 1 of
// the box and topRow on the row above them, then a key. A longer line is
// cut at the box's right margin, so it never runs on into the next row.
void ShowStopBox(Ui& ui, std::initializer_list<std::string_view> lines,
                 std::string_view topRow = {});
void ShowInfoBox(Ui& ui);
void WriteMakerLines(Ui& ui);

}  // namespace domavex
