// The run window's count and progress row, kept exact for any number of
// bytes converted at once.
#pragma once

#include <cstdint>

#include "form/conversion/conversion.h"

namespace domavex {

inline constexpr int kCountColumn = 50;
inline constexpr int kCountRow = 12;
inline constexpr int kMarkerRow = 14;
inline constexpr int64_t kBytesPerMarker = 100;

// Adds count to run.bytesConverted and writes the count and every marker
// that falls due, as if each byte had been counted on its own.
void CountConverted(Ui& ui, RunState& run, int64_t count);

}  // namespace domavex
