// The input form: its page machinery, the field loop and pages 1 to 3
// (mode, plain file, encrypted file). Pages 4 and 5 are in
// coding_pages.h, page 6 is the conversion run.
#pragma once

#include <cstdint>

#include "platform/text/cp437.h"

namespace domavex {

struct Program;

void RunForm(Program& program);
void FormStep(Program& program);
int16_t NextPage(const Program& program, int16_t firstPage);

// The help and information step at the start of every pass of a field.
void HelpStep(Program& program, int field);

void DrawModePage(Program& program);
void DrawNamePages(Program& program);
void ModePage(Program& program);
void PlainNamePage(Program& program);
void CipherNamePage(Program& program);

// After a guarded open: true when it failed, after the STOP box.
bool CheckOpenResult(Program& program, const Text& name);
void GetFileSize(Program& program, const Text& name);

}  // namespace domavex
