/*
 * Checks that CountConverted, which takes a whole block of bytes at once, leaves the same screen
 * and state as counting the bytes singly. CountOneByOne is the reference, and
 * ExpectSameAsByteByByte feeds both the same blocks on separate screens and compares them after
 * each block. The mark moves on one column per 100 bytes.
 */
#include "form/conversion/progress_marker.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "form/ui/ui.h"
#include "platform/terminal/scripted_terminal.h"
#include "support/screen.h"

namespace domavex {
namespace {

// The rule one byte at a time, as the run would apply it without blocks.
void CountOneByOne(Ui& ui, RunState& run, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    ++run.bytesConverted;
    if (run.bytesConverted % 100 == 0) {
      WriteAt(ui, run.markerColumn, 14, "@");
      // The blank ahead of the mark opens the gap in a row that an earlier lap has filled.
      WriteAt(ui, run.markerColumn + 1, 14, " ");
      // Columns 0 to 70 hold 71 marks, so one lap is 7100 bytes.
      run.markerColumn =
          run.markerColumn >= 70 ? int16_t{0} : static_cast<int16_t>(run.markerColumn + 1);
    }
  }
  WriteNumberAt(ui, 50, 12, run.bytesConverted);
}

struct Side {
  ScriptedTerminal terminal;
  Ui ui{terminal};
  RunState run;
  Side() { OpenWindow(ui, 3, 3, 77, 22, 0, 15, ""); }
  std::string Rows() const {
    return test::ScreenRow(ui.console, 16, 4, 76) + "\n" + test::ScreenRow(ui.console, 18, 4, 76);
  }
};

void ExpectSameAsByteByByte(const std::vector<int64_t>& blocks) {
  Side blockwise, reference;
  for (const int64_t block : blocks) {
    CountConverted(blockwise.ui, blockwise.run, block);
    CountOneByOne(reference.ui, reference.run, block);
    ASSERT_EQ(blockwise.Rows(), reference.Rows()) << "after " << reference.run.bytesConverted;
    ASSERT_EQ(blockwise.run.markerColumn, reference.run.markerColumn);
    ASSERT_EQ(blockwise.run.bytesConverted, reference.run.bytesConverted);
  }
}

TEST(ProgressMarker, BlocksShowWhatByteByByteCountingShows) {
  // clang-format off
  const std::vector<std::vector<int64_t>> splits = {
      {1, 99, 100, 7000, 1, 99},
      {7200},
      {7100, 100, 50, 50},
      {1, 1'048'575, 1'048'576, 333},  // many laps in one block
      {710'000, 7'199, 1, 7'200, 7'300},
  };
  // clang-format on
  for (const auto& split : splits) ExpectSameAsByteByByte(split);
}

TEST(ProgressMarker, RandomBlockSizes) {
  std::mt19937 random(20240601);
  std::vector<int64_t> split;
  // 20'000 bytes are 200 marks, nearly three laps, so one block can pass the wrap more than once.
  for (int i = 0; i < 300; ++i)
    split.push_back(std::uniform_int_distribution<int64_t>(1, 20'000)(random));
  ExpectSameAsByteByByte(split);
}

TEST(ProgressMarker, SecondLapOpensAMovingGap) {
  Side side;
  CountConverted(side.ui, side.run, 7200);
  // 7200 bytes are 72 marks: 71 fill the lap, and the last falls on column 0 again and blanks
  // column 1.
  EXPECT_EQ(test::ScreenRow(side.ui.console, 18, 4, 76), "@ " + std::string(69, '@') + "  ");
  CountConverted(side.ui, side.run, 100);
  EXPECT_EQ(test::ScreenRow(side.ui.console, 18, 4, 76), "@@ " + std::string(68, '@') + "  ");
}

}  // namespace
}  // namespace domavex
