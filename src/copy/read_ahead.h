// Readers that read and convert a file's blocks ahead of the one thread
// that writes them: each reader claims the next block of a ring, reads it
// at its own offset of the source and converts it there, in whichever
// order they get to them; the calling thread hands the blocks on strictly
// in order. One thread writes, as several writing one file at their own
// offsets queue on its lock. A read that fails reaches the writer in its
// block's place, so the bytes handed on and the failure met are those of
// a loop of one thread; however the writer's side ends (its own failure,
// a stop it asks for), the readers are stopped and joined before it
// returns.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "format/header.h"

namespace domavex::copy {

// From this many bytes on, reader threads pay for themselves: starting
// them and first touching the ring's memory cost about a millisecond,
// which a file of 16 to 20 MiB only just wins back (measured beside the
// loop of one thread); from 24 MiB on they save a tenth, at 64 MiB a
// quarter.
inline constexpr int64_t kOverlapFrom = int64_t{24} << 20;

// A source whose bytes can be read at any offset, from several threads at
// once.
class OffsetSource {
 public:
  // Up to count bytes from the offset at; fewer only at the end. May
  // throw: the failure reaches the writer in the block's place.
  virtual size_t ReadAt(uint8_t* bytes, size_t count, int64_t at) const = 0;

 protected:
  ~OffsetSource() = default;
};

// A file of either program as the readers read it: anything with a
// ReadAt of that shape (zul's stream source, the form's input file).
template <typename File>
class FileAtOffsets final : public OffsetSource {
 public:
  explicit FileAtOffsets(const File& file) : file_(file) {}
  size_t ReadAt(uint8_t* bytes, size_t count, int64_t at) const override {
    return file_.ReadAt(bytes, count, at);
  }

 private:
  const File& file_;
};

// Where the blocks go, in order, in the thread that copies.
class BlockSink {
 public:
  // The block's size bytes, of which converted came from the source (the
  // rest is the header ahead of them). False: the copy ends after it.
  virtual bool Take(const uint8_t* bytes, size_t size, size_t converted) = 0;
  // While the next block is not there yet (a slow source), Waiting is
  // called every LookEvery(); zero: the sink waits as long as it takes.
  // False from Waiting: the copy ends.
  virtual std::chrono::milliseconds LookEvery() const { return {}; }
  virtual bool Waiting() { return true; }

 protected:
  ~BlockSink() = default;
};

struct AheadPlan {
  bool encrypting;
  int16_t variant;
  const HeaderBytes* header;  // put ahead of the first block's bytes; nothing: none
  size_t firstRoom;           // source bytes in the first block, at most a block less the header
  int64_t start;              // the source's offset of the first byte
};

// Copies from plan.start to the source's end, or until the sink asks to
// end: the source bytes handed on. Nothing when neither the ring's memory
// nor a reader could be had, before anything was read.
std::optional<int64_t> CopyAhead(const OffsetSource& source, const AheadPlan& plan,
                                 BlockSink& sink);

}  // namespace domavex::copy
