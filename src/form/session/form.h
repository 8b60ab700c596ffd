// The input form: its page machinery, the field loop and pages 1 to 3
// (mode, plain file, encrypted file). Pages 4 and 5 are in
// coding_pages.h, page 6 is the conversion run.
#pragma once

#include <cstdint>

#include "platform/text/cp437.h"

namespace domavex {

struct Program;

void RunForm(Program& program);

// The help and information step at the start of every pass of a field.
void HelpStep(Program& program, int field);

// After a guarded open: true when it failed, after the STOP box.
bool CheckOpenResult(Program& program, const Text& name);

}  // namespace domavex
