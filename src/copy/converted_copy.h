// The copy of one file's converted bytes from its source to its target: a
// loop of one thread that reads, converts and writes each block in turn;
// for a large file that can be read at any offset, reader threads that
// read and convert blocks ahead of the writer, which writes them in order.
// Either way the bytes and every failure are the same: the header (when
// encrypting) rides in the first block, which is short by a header so
// that later blocks land at multiples of the block size; a failed read
// reaches the writer in its place; an end signal ends the copy after the
// block being written.
#pragma once

#include <atomic>
#include <cstdint>

#include "copy/overlap_turn.h"
#include "format/header.h"
#include "platform/files/end_signals.h"
#include "platform/files/stream_files.h"

namespace domavex::copy {

// From this many bytes on, reader threads pay for themselves: starting
// them and first touching the ring's memory cost about a millisecond,
// which a file of 16 to 20 MiB only just wins back (measured beside the
// loop of one thread); from 24 MiB on they save a tenth, at 64 MiB a
// quarter.
inline constexpr int64_t kOverlapFrom = int64_t{24} << 20;

struct CopyPlan {
  bool encrypting;
  int16_t variant;
  const HeaderBytes& header;  // written first when encrypting
};

// Told the bytes of each block once the target has taken them, in the
// writer's thread.
class CopyProgress {
 public:
  virtual void Copied(int64_t bytes) = 0;

 protected:
  ~CopyProgress() = default;
};

struct CopyShare {
  EndSignals& signals;
  CopyProgress& progress;
  OverlapTurn& overlap;
};

// Reads the source from where it stands to its end. Throws FileError from
// the source (FileStep::Read) or the target (FileStep::Write), and
// EndRequested when an end signal came. block is the job's own.
void CopyConverted(CopyShare& run, const CopyPlan& plan, StreamSource& source, StreamTarget& target,
                   uint8_t* block);

}  // namespace domavex::copy
