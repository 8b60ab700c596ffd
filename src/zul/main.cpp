// zul: the DOMAVEX file format from the command line.
#include <exception>

#include "platform/files/end_signals.h"
#include "platform/files/standard_streams.h"
#include "platform/messages/messages.h"
#include "zul/error_line.h"
#include "zul/options.h"
#include "zul/zul.h"

int main(int argc, char** argv) {
  using namespace domavex;
  using namespace domavex::zul;
  // First of all, so that no file opened later (the message catalogue
  // among them) takes a closed stream's number.
  GuardStandardDescriptors();
  SetUpMessages();
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (const auto* print = std::get_if<PrintAndExit>(&parsed)) {
    return ReportWriteError(WriteStandardOutput(print->text)) ? kSomeFailed : kAllDone;
  }
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    ReportUsageError(usage->message);
    return kUsageError;
  }
  try {
    EndSignals signals;
    return InvokeZul(std::get<Options>(parsed), signals);
  } catch (const std::exception& error) {
    Error(error.what());
    return kSomeFailed;
  }
}
