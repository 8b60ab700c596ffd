// Screen dumps for assertions: what the user sees, as UTF-8 rows, and the
// attribute bytes as hex.
#pragma once

#include <string>
#include <vector>

#include "form/ui/console.h"
#include "platform/terminal/scripted_terminal.h"

namespace domavex::test {

// Row r (1-based) of the cells as UTF-8, columns from..to (1-based).
std::string CellsRow(const ScreenCells& cells, int row, int from = 1, int to = kScreenColumns);
// The same of the console's screen, and of what the terminal was last
// given to show.
std::string ScreenRow(const Console& console, int row, int from = 1, int to = kScreenColumns);
std::string PresentedRow(const ScriptedTerminal& terminal, int row, int from = 1,
                         int to = kScreenColumns);
// All 25 rows joined with newlines, trailing blanks kept.
std::string ScreenText(const Console& console);
// The attribute bytes of row r, columns from..to, as two hex digits each,
// separated by blanks.
std::string AttributeRow(const Console& console, int row, int from = 1, int to = kScreenColumns);
// The attribute of one cell.
int AttributeAt(const Console& console, int column, int row);

}  // namespace domavex::test
