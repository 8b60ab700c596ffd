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

 private:
  int master_;
  std::string name_;
};

}  // namespace domavex::test
