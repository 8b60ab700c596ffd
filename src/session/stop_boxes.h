// The STOP boxes of the form that go beyond a failed open.
#pragma once

#include "platform/cp437.h"

namespace domavex {

struct Ui;

// True when both names lead to one existing file (same device and inode,
// through any spelling or link).
bool NameTheSameFile(const Text& first, const Text& second);
void ShowSameFileStop(Ui& ui);

}  // namespace domavex
