#include "form/conversion/progress_marker.h"

#include "form/ui/ui.h"

namespace domavex {
namespace {

constexpr int16_t kLastMarkerColumn = 70;
constexpr int64_t kMarkerColumns = kLastMarkerColumn + 1;
// Each marker writes its column and the one after it; of many markers only
// the last ones decide what the row shows. One full pass plus one more
// overwrites everything the earlier ones wrote.
constexpr int64_t kMarkersThatShow = kMarkerColumns + 1;

void WriteMarker(Ui& ui, RunState& run) {
  WriteAt(ui, run.markerColumn, kMarkerRow, "@");
  WriteAt(ui, run.markerColumn + 1, kMarkerRow, " ");
  run.markerColumn = run.markerColumn >= kLastMarkerColumn
                         ? int16_t{0}
                         : static_cast<int16_t>(run.markerColumn + 1);
}

}  // namespace

void CountConverted(Ui& ui, RunState& run, int64_t count) {
  const int64_t before = run.bytesConverted / kBytesPerMarker;
  run.bytesConverted += count;
  WriteNumberAt(ui, kCountColumn, kCountRow, run.bytesConverted);
  int64_t due = run.bytesConverted / kBytesPerMarker - before;
  if (due > kMarkersThatShow) {
    // The skipped markers still move the column on, one each.
    const int64_t skipped = due - kMarkersThatShow;
    run.markerColumn = static_cast<int16_t>((run.markerColumn + skipped) % kMarkerColumns);
    due = kMarkersThatShow;
  }
  for (int64_t i = 0; i < due; ++i) WriteMarker(ui, run);
}

}  // namespace domavex
