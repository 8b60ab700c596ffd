#include "form/session/field_loop.h"

#include "form/session/form.h"
#include "form/session/program.h"

namespace domavex {

void RunFieldLoop(Program& program, const FieldPage& page) {
  do {
    HelpStep(program, page.helpField);
    if (page.beforeEdit) page.beforeEdit();
    page.edit();
    program.form.fieldAccepted = page.accepted();
    if (!program.form.fieldAccepted && IsPlainKey(program.ui.keyState) && page.refuse) {
      page.refuse();
    }
  } while (!program.form.fieldAccepted);
}

}  // namespace domavex
