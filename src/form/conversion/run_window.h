// What the conversion shows: the run window with its texts, the stop
// question, the closing message and the refusal of a run onto its source.
#pragma once

#include "form/conversion/conversion.h"

namespace domavex {

void OpenRunWindow(Ui& ui, const FormValues& form, bool encrypting);
// Asks whether to stop; true when the user says yes.
bool AskToStop(Ui& ui, bool encrypting);
// The closing message for a second, then the run window closes.
void EndRunWindow(Ui& ui, bool encrypting);
void ShowSameFileRefusal(Ui& ui);

}  // namespace domavex
