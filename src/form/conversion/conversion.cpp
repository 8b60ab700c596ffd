#include "form/conversion/conversion.h"

#include <algorithm>
#include <chrono>

#include "copy/read_ahead.h"
#include "form/conversion/progress_marker.h"
#include "form/conversion/run_window.h"
#include "form/ui/ui.h"
#include "format/cipher.h"
#include "format/coding_type.h"
#include "platform/files/form_files.h"

namespace domavex {
namespace {

// Blocks are sized by the clock so that the keyboard is looked at often:
// the first block is one byte, so that a key waiting from the start stops
// the run right after it; later blocks fill the output buffer, and shrink
// while one takes longer than kSlowBlockMs (a slow disk), so that polls stay
// well within 10 ms of each other.
class BlockPacer {
 public:
  static constexpr uint64_t kSlowBlockMs = 4;

  size_t Next() const { return next_; }
  void Took(uint64_t milliseconds) {
    if (milliseconds >= kSlowBlockMs) {
      next_ = std::max(next_ / 2, kSmallestBlock);
    } else if (next_ == 1) {
      next_ = kBlockSize;
    } else if (milliseconds <= kFastBlockMs) {
      next_ = std::min(next_ * 2, kBlockSize);
    }
  }

 private:
  static constexpr uint64_t kFastBlockMs = 1;
  static constexpr size_t kSmallestBlock = 4096;
  size_t next_ = 1;
};

struct Direction {
  bool encrypting;
  int16_t variant;
};

// The bytes of one block counted as the target takes them: all at once
// from a regular file, piece by piece from a target that keeps the run
// waiting (a pipe whose reader is slow), so that the count on screen is
// what the target holds.
class TakenCount {
 public:
  TakenCount(Ui& ui, RunState& run) : ui_(ui), run_(run) {}
  void StartBlock() { counted_ = 0; }
  // taken: the bytes of this block the target has taken so far.
  void Taken(size_t taken) {
    if (taken <= counted_) return;
    CountConverted(ui_, run_, static_cast<int64_t>(taken - counted_));
    counted_ = taken;
  }

 private:
  Ui& ui_;
  RunState& run_;
  size_t counted_ = 0;
};

// A source or target that keeps the run waiting (a device, a pipe): the
// run window stays on screen, showing what the target has taken so far,
// and a key asks the stop question as it does between blocks. A stop
// gives the wait up: what the target has not taken by then is neither
// counted nor written.
class RunFileWait final : public FileWait {
 public:
  RunFileWait(Ui& ui, RunState& run, TakenCount& taken, bool encrypting)
      : ui_(ui), run_(run), taken_(taken), encrypting_(encrypting) {}

  bool Wait(const FileReadiness& readiness) override {
    if (run_.runInterrupted) return false;
    if (readiness.forWriting) taken_.Taken(readiness.done);
    ui_.console.WaitForFile(readiness);
    if (ui_.console.IsKeyWaiting() && AskToStop(ui_, encrypting_)) run_.runInterrupted = true;
    return !run_.runInterrupted;
  }

 private:
  Ui& ui_;
  RunState& run_;
  TakenCount& taken_;
  bool encrypting_;
};

// Both files wait through the run's wait while the loop runs, and through
// none after it.
class WaitingFiles {
 public:
  WaitingFiles(InputFile& source, OutputFile& target, FileWait& wait)
      : source_(source), target_(target) {
    source_.WaitThrough(&wait);
    target_.WaitThrough(&wait);
  }
  ~WaitingFiles() {
    source_.WaitThrough(nullptr);
    target_.WaitThrough(nullptr);
  }
  WaitingFiles(const WaitingFiles&) = delete;
  WaitingFiles& operator=(const WaitingFiles&) = delete;

 private:
  InputFile& source_;
  OutputFile& target_;
};

// The run's own thread takes the blocks the readers converted, in order:
// it writes each whole, as the loop writes its blocks, counts it and looks
// at the keyboard. While the readers are behind (a slow source), it looks
// at the keyboard every kSlowBlockMs meanwhile, as the loop's shrinking
// reads would; the readers go on throughout, as starting them again costs
// more than a block.
class RunSink final : public copy::BlockSink {
 public:
  RunSink(Ui& ui, RunState& run, OutputFile& target, bool encrypting)
      : ui_(ui), run_(run), target_(target), encrypting_(encrypting) {}

  bool Take(const uint8_t* bytes, size_t size, size_t converted) override {
    target_.Write(bytes, size);
    CountConverted(ui_, run_, static_cast<int64_t>(converted));
    return LookAtKeyboard();
  }
  std::chrono::milliseconds LookEvery() const override {
    return std::chrono::milliseconds(BlockPacer::kSlowBlockMs);
  }
  bool Waiting() override { return LookAtKeyboard(); }

 private:
  bool LookAtKeyboard() {
    if (ui_.console.IsKeyWaiting() && AskToStop(ui_, encrypting_)) run_.runInterrupted = true;
    return !run_.runInterrupted;
  }

  Ui& ui_;
  RunState& run_;
  OutputFile& target_;
  bool encrypting_;
};

// Readers ahead pay only for a large rest of a regular file going into a
// regular file (see kOverlapFrom); a pipe or a device keeps the run
// waiting in a wait of the terminal, which only the run's thread may do.
bool AheadPays(const InputFile& source, const OutputFile& target) {
  if (target.MayWait()) return false;
  const auto place = source.Place();
  const auto size = source.Size();
  return place && size && *size - *place >= copy::kOverlapFrom;
}

// The rest of the source through the copy engine, the first block filling
// what the output buffer has left: false when its readers could not be
// had, before anything was read.
bool ConvertAhead(Ui& ui, RunState& run, InputFile& source, OutputFile& target,
                  const Direction& direction) {
  const copy::FileAtOffsets offsets(source);
  RunSink sink(ui, run, target, direction.encrypting);
  const copy::AheadPlan plan{direction.encrypting, direction.variant, nullptr, target.Room(),
                             *source.Place()};
  const auto copied = copy::CopyAhead(offsets, plan, sink);
  if (!copied) return false;
  source.MovePast(*copied);
  return true;
}

// Bytes are read straight into the output buffer and converted there, or,
// for a large file, by the copy engine's readers ahead of this thread. The
// count and markers are brought up to date before every poll, so the screen
// is exact whenever the console presents it.
void ConvertBlocks(Ui& ui, RunState& run, InputFile& source, OutputFile& target, TakenCount& taken,
                   const Direction& direction) {
  BlockPacer pacer;
  bool ahead = true;
  CountConverted(ui, run, 0);  // an empty source shows its count too
  for (;;) {
    if (ahead && pacer.Next() == kBlockSize && AheadPays(source, target)) {
      ahead = ConvertAhead(ui, run, source, target, direction);
      if (run.runInterrupted) return;
      if (ahead) continue;
    }
    const uint64_t start = ui.console.NowMilliseconds();
    uint8_t* block = target.FirstFreeByte();
    const size_t wanted = std::min(target.Room(), pacer.Next());
    const size_t got = source.Read(block, wanted);
    if (got == 0) return;
    ConvertBlock(block, got, direction.variant, direction.encrypting);
    taken.StartBlock();
    taken.Taken(target.Commit(got));
    // Short of the end only from a device, whose next read may wait: the
    // screen shows the count before that.
    if (got < wanted) ui.console.Present();
    pacer.Took(ui.console.NowMilliseconds() - start);
    if (!run.runInterrupted && ui.console.IsKeyWaiting() && AskToStop(ui, direction.encrypting)) {
      run.runInterrupted = true;
    }
    if (run.runInterrupted) return;
  }
}

// However the loop is left, every byte counted reaches the target: an
// error or an orderly program end goes on after the converted bytes are
// written, as far as the disk takes them (a target that would keep it
// waiting holds no counted byte back).
void ConvertAllCounted(Ui& ui, RunState& run, InputFile& source, OutputFile& target,
                       const Direction& direction) {
  TakenCount taken(ui, run);
  RunFileWait wait(ui, run, taken, direction.encrypting);
  const WaitingFiles waiting(source, target, wait);
  try {
    ConvertBlocks(ui, run, source, target, taken, direction);
  } catch (...) {
    target.WaitThrough(nullptr);
    try {
      target.Flush();
    } catch (const RunTimeError&) {
      // The first failure is the one reported.
    }
    throw;
  }
  target.Flush();
}

// The form looked the size up on an earlier page; the file may have
// changed since, and the run window shows what this run converts.
void TakeSizeOfOpenSource(FormValues& form, const InputFile& source) {
  if (const auto size = source.Size()) form.sourceFileSize = *size;
}

bool IsSameFile(const InputFile& source, const Text& targetName) {
  const auto target = IdentityOf(targetName);
  return target && target == source.Identity();
}

// Opens the source; one that is the target itself is refused (creating
// the target would destroy it) and left closed.
bool OpenSourceApartFromTarget(Ui& ui, InputFile& source, const Text& sourceName,
                               const Text& targetName) {
  source.Open(sourceName);
  if (!IsSameFile(source, targetName)) return true;
  source.Close();
  ShowSameFileRefusal(ui);
  return false;
}

void Encrypt(Ui& ui, Conversion& conversion) {
  FormValues& form = conversion.form;
  InputFile plain;
  if (!OpenSourceApartFromTarget(ui, plain, form.plainFileName, form.cipherFileName)) return;
  OutputFile cipher;
  cipher.Create(form.cipherFileName, plain.Permissions());
  TakeSizeOfOpenSource(form, plain);
  OpenRunWindow(ui, form, true);
  BuildHeader(conversion.header, form);
  WriteHeader(cipher, conversion.header.fileHeader);
  ConvertAllCounted(ui, conversion.run, plain, cipher, {true, form.cipherVariant});
  EndRunWindow(ui, true);
  plain.Close();
  cipher.Close();
}

void Decrypt(Ui& ui, Conversion& conversion) {
  FormValues& form = conversion.form;
  InputFile cipher;
  if (!OpenSourceApartFromTarget(ui, cipher, form.cipherFileName, form.plainFileName)) return;
  TakeSizeOfOpenSource(form, cipher);
  OpenRunWindow(ui, form, false);
  // Steps over the header. The form has checked it, but the file may have
  // changed since: a header that no longer holds leaves the plain file alone.
  if (!ReadHeader(ui, conversion.header, form, cipher)) {
    CloseWindow(ui);
    cipher.Close();
    return;
  }
  OutputFile plain;
  plain.Create(form.plainFileName, cipher.Permissions());
  const int16_t variant = DecryptingVariant(conversion.header.headerVersion, form.cipherVariant);
  ConvertAllCounted(ui, conversion.run, cipher, plain, {false, variant});
  EndRunWindow(ui, false);
  plain.Close();
  cipher.Close();
}

}  // namespace

void RunConversion(Ui& ui, Conversion& conversion) {
  if (conversion.form.conversionMode == kEncrypt) {
    Encrypt(ui, conversion);
  } else {
    Decrypt(ui, conversion);
  }
}

}  // namespace domavex
