// The one-line field editor of every form page, and the normalisation of
// the short code fields.
#pragma once

#include <functional>
#include <optional>

#include "platform/text/cp437.h"

namespace domavex {

struct Ui;

inline constexpr size_t kTextLimit = 80;

// Asked on Tab with the field's text (trailing blanks removed, never
// empty) and the field's width; gives the text to take instead, or nothing
// to leave the field as it is.
using Completion = std::function<std::optional<Text>(const Text& text, int width)>;

// Edits text in place in a field of width cells at 0-based column and row
// of the current window; the key that ended the edit is left in
// ui.keyState. Tab is ignored unless a completion is given.
void EditField(Ui& ui, int column, int row, int width, Text& text,
               const Completion& complete = nullptr);

// What the end of every edit does to the text: its trailing blanks go. A
// text that this would change cannot stand in a field as it is.
void DropTrailingBlanks(Text& text);

// Upper-cases a to z, removes trailing blanks and pads with leading blanks
// to minimumLength.
void NormaliseInput(Text& text, int minimumLength);

}  // namespace domavex
