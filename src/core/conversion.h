// The conversion of one file, page 6 of the form: the run window with its
// count and progress marker, and the stop question.
#pragma once

#include <cstdint>

#include "core/form_values.h"
#include "core/header.h"

namespace domavex {

struct Ui;

struct RunState {
  int64_t bytesConverted = 0;
  int16_t markerColumn = 0;
  bool runInterrupted = false;
};

// Everything a conversion reads and changes.
struct Conversion {
  FormValues form;
  HeaderState header;
  RunState run;
};

void RunConversion(Ui& ui, Conversion& conversion);

}  // namespace domavex
