// Encrypting or decrypting one file from the command line: the header
// checked before anything is created, the target written under a
// temporary name and put in place only when complete, and with --remove
// the source removed once the target is on the disk. Any of an
// invocation's jobs converts any of its files. A conversion gives its
// Outcome; only an end signal is thrown (EndRequested).
#pragma once

#include <cstddef>

#include "platform/files/descriptor.h"
#include "zul/durable_batch.h"
#include "zul/invocation.h"

namespace domavex::zul {

// What one job keeps from file to file: its block, and the converted
// files that wait to be made durable together.
struct Job {
  Job(Invocation& invocation, bool inOrder, size_t batchFiles)
      : batch(invocation, inOrder, batchFiles) {}
  AlignedBlock block;
  DurableBatch batch;
};

// Does the task in the thread it is called in: converts its file, or
// writes its line. Reports every failure on its own line, and notes it in
// invocation.failed; flushes the job's batch when it is due. False when an
// end signal came (the target is then gone).
bool Convert(Invocation& invocation, const FileTask& task, Job& job);
// Once the invocation is done: names the first automatic file given a -t it did
// not need, if any.
void ReportUnusedCodingType(Invocation& invocation);

}  // namespace domavex::zul
