// The run page, page 6 of the form: the conversion of one file in the run
// window with its count and progress marker, and the stop question.
#pragma once

#include <cstdint>

#include "form/conversion/form_values.h"
#include "form/conversion/header_check.h"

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
