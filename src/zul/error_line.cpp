#include "zul/error_line.h"

#include "platform/files/standard_streams.h"

namespace domavex::zul {

std::string ErrorLine(const std::string& reason) { return "zul: " + reason; }

std::string ErrorLine(const std::string& subject, const std::string& reason) {
  return ErrorLine(subject + ": " + reason);
}

void Error(const std::string& reason) { WriteStandardError(ErrorLine(reason) + "\n"); }

void Error(const std::string& subject, const std::string& reason) {
  WriteStandardError(ErrorLine(subject, reason) + "\n");
}

}  // namespace domavex::zul
