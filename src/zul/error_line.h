// zul's one form for what went wrong, on standard error: "zul: reason",
// or "zul: subject: reason" when it concerns a file or a stream.
#pragma once

#include <string>

namespace domavex::zul {

std::string ErrorLine(const std::string& reason);
std::string ErrorLine(const std::string& subject, const std::string& reason);

// Writes the line on standard error, then a newline, in one write; where
// no progress line can be drawn (see InvocationOutput, which wipes it).
void Error(const std::string& reason);
void Error(const std::string& subject, const std::string& reason);

}  // namespace domavex::zul
