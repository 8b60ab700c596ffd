// The paging viewer for help (F1) and program information (F2).
#pragma once

#include <cstdint>
#include <string_view>

#include "help/help_file.h"

namespace domavex {

struct Ui;

std::string_view PagingLegend(int16_t marker);
uint8_t ReadPagingKey(Ui& ui);
void OpenHelpPage(Ui& ui, HelpState& help, int windowWidth, int windowHeight, int windowLeft,
                  int windowTop, int topic, int field, int page, int16_t marker);
// Afterwards ui.keyState is Accept and the text colours are white on blue.
void ShowHelp(Ui& ui, HelpState& help, int windowWidth, int windowHeight, int windowLeft,
              int windowTop, int topic, int field);

}  // namespace domavex
