// One invocation of zul over all its files: each failure is reported on
// its own line and the others go on.
#pragma once

#include <string>

#include "platform/files/end_signals.h"
#include "zul/options.h"

namespace domavex::zul {

inline constexpr int kAllDone = 0;
inline constexpr int kSomeFailed = 1;
inline constexpr int kUsageError = 2;

// The exit status: kAllDone, kSomeFailed, kUsageError, or 128 + the end
// signal that stopped the invocation.
int InvokeZul(const Options& options, EndSignals& signals);

void ReportUsageError(const std::string& message);
// Reports what standard output refused (an error number; 0: nothing),
// -q or not; true when there was something.
bool ReportWriteError(int error);

}  // namespace domavex::zul
