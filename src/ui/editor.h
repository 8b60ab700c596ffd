// The one-line field editor of every form page, and the normalisation of
// the short code fields.
#pragma once

#include "platform/cp437.h"

namespace domavex {

struct Ui;

inline constexpr size_t kTextLimit = 80;

// Edits text in place in a field of width cells at 0-based column and row
// of the current window; the key that ended the edit is left in
// ui.keyState.
void EditField(Ui& ui, int column, int row, int width, Text& text);

// Upper-cases a to z, removes trailing blanks and pads with leading blanks
// to minimumLength.
void NormaliseInput(Text& text, int minimumLength);

}  // namespace domavex
