// A terminal that is not the program's own, for a source or target that
// is a device whose reads wait: the far end of a new pseudo-terminal.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace domavex::test {

class OtherTerminal {
 public:
  OtherTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
      name_ = ::ptsname(master_);
  }
  ~OtherTerminal() {
    if (master_ >= 0) ::close(master_);
  }
  OtherTerminal(const OtherTerminal&) = delete;
  OtherTerminal& operator=(const OtherTerminal&) = delete;
  const std::string& Name() const { return name_; }
  // A line typed there; the terminal hands it out at its end.
  void Type(std::string_view line) const {
    ASSERT_EQ(::write(master_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // What was written to the terminal and not yet taken from its screen
  // side, as the terminal passed it on (a newline as CR LF).
  std::string Shown() const {
    std::string shown;
    const int flags = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
    ::fcntl(master_, F_SETFL, flags);
    return shown;
  }

 private:
  int master_;
  std::string name_;
};

}  // namespace domavex::test
