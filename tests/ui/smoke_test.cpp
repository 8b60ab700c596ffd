/*
 * Runs the start title with one queued key and checks its texts while it waits, then that the key
 * is used up and no window stays open.
 */
#include <gtest/gtest.h>

#include "platform/scripted_terminal.h"
#include "session/program.h"
#include "support/screen.h"

namespace domavex {
namespace {

TEST(StartTitle, ShowsTitleAndInfoBoxUntilAKey) {
  ScriptedTerminal terminal;
  Ui ui(terminal);
  terminal.PressExtended(scan::F1);
  terminal.SetBeforeKeyHook([&] {
    EXPECT_EQ(test::ScreenRow(ui.console, 17, 7, 46), "             WEITER MIT BELIEBIGER TASTE");
    EXPECT_EQ(test::ScreenRow(ui.console, 5, 34, 45), "DOMAVEX 2.01");
  });
  ShowStartTitle(ui);
  EXPECT_EQ(terminal.PendingKeys(), 0u);
  EXPECT_TRUE(ui.windows.Empty());
}

}  // namespace
}  // namespace domavex
