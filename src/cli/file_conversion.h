// Encrypting or decrypting one file from the command line: the header
// checked before anything is created, the target written under a
// temporary name and put in place only when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cli/options.h"
#include "platform/files/end_signals.h"

namespace domavex::cli {

// One aligned block buffer for every file of a run: 256 KiB stays in the
// L2 cache between the read, the add and the write.
class BlockBuffer {
 public:
  static constexpr size_t kSize = size_t{256} << 10;
  BlockBuffer();
  uint8_t* data() { return bytes_.get(); }

 private:
  struct Free {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, Free> bytes_;
};

struct Job {
  std::string source;  // "-" for standard input
  std::string target;  // "-" for standard output
};

// Throws Failure with the reason when the file cannot be converted;
// EndRequested when an end signal came (the target is then gone).
void ConvertFile(const Options& options, const Job& job, EndSignals& signals, BlockBuffer& buffer,
                 bool showProgress);

}  // namespace domavex::cli
