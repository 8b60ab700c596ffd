// The paging viewer for help (F1) and program information (F2).
#pragma once

#include <cstdint>
#include <string_view>

#include "form/help/help_file.h"

namespace domavex {

struct Ui;

// Where the viewer's page windows open: their size and top left corner.
struct HelpWindow {
  int width, height, left, top;
};

// The help for a field of the form (topic 1, fields 1 to 5) and the
// program information (topic 2, field 1), each in a window of its own.
inline constexpr int kFieldHelpTopic = 1;
inline constexpr HelpWindow kFieldHelpWindow = {53, 12, 16, 4};
inline constexpr int kInfoTopic = 2;
inline constexpr int kInfoField = 1;
inline constexpr HelpWindow kInfoWindow = {68, 19, 7, 5};

std::string_view PagingLegend(int16_t marker);
uint8_t ReadPagingKey(Ui& ui);
// Afterwards ui.keyState is Accept and the text colours are white on blue.
void ShowHelp(Ui& ui, HelpState& help, const HelpWindow& window, int topic, int field);
void ShowFieldHelp(Ui& ui, HelpState& help, int field);
void ShowProgramInfo(Ui& ui, HelpState& help);

}  // namespace domavex
