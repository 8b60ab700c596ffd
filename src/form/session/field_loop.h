// The loop in which every form page edits its one field: the help step,
// the edit, the page's acceptance test and its refusal, until accepted.
#pragma once

#include <functional>

namespace domavex {

struct Program;

struct FieldPage {
  int helpField;                     // 1 to 5: the help shown for F1
  std::function<void()> beforeEdit;  // optional: a step after the help step
  std::function<void()> edit;        // EditField and, for code fields, NormaliseInput
  std::function<bool()> accepted;    // the page's acceptance test
  std::function<void()> refuse;      // optional: shown for a refused plain key
};

void RunFieldLoop(Program& program, const FieldPage& page);

}  // namespace domavex
