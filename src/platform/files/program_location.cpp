/*
 * Reads the kernel's link to the running executable, cuts it to its folder and joins relative
 * paths to that, without checking that they exist.
 */
#include "platform/files/program_location.h"

#include <unistd.h>

#include <array>

namespace domavex {

std::string ProgramDirectory() {
  std::array<char, 4096> buffer{};
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  // readlink adds no terminating zero, so n sets the length.
  const std::string path(buffer.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // For "/tool", substr(0, 0) would give the empty string that means unknown.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::vector<std::string> ShippedPlaces(const std::string& programDirectory,
                                       std::string_view besideName,
                                       std::string_view installedPath) {
  // Joining to an empty directory would search from the root: "/" + besideName.
  if (programDirectory.empty()) return {};
  const std::string from = programDirectory + "/";
  return {from + std::string(besideName), from + std::string(installedPath)};
}

}  // namespace domavex
