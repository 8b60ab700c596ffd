// How many descriptors an invocation may hold open, shared out by the process's
// limit whatever the tree's shape and the number of jobs: each job needs a
// few for the file it converts and the files it has converted that wait
// to be made durable together, and the folders the walk has open (those
// its waiting tasks hold, the folder it is in, the folders of named files)
// take the rest. The walk waits for a folder's room as it waits for room
// in the queue, while the jobs finish tasks and let their folders go.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/files/folders.h"

namespace domavex::zul {

struct DescriptorShare {
  unsigned jobs;      // no more than asked for, and at least one
  size_t folders;     // folders open at once, the kept ones included
  size_t keptPlaces;  // folders of named files kept open for the next
  size_t batchFiles;  // converted files a job may hold open to make durable together
};

// The share of limit descriptors for an invocation that asks for jobs.
DescriptorShare ShareDescriptors(uint64_t limit, unsigned jobs);

class FolderBudget {
 public:
  // unbounded: an invocation whose one job is the walk's own thread, where no
  // task holds a folder once it is given.
  FolderBudget(size_t folders, bool unbounded);

  // A folder to open, which gives its room back when the last of its
  // holders lets it go; nothing when no room came within wait.
  std::shared_ptr<Folder> Open(std::chrono::milliseconds wait);

 private:
  struct Room {
    std::mutex mutex;
    std::condition_variable freed;
    size_t left;
  };
  std::shared_ptr<Room> room_;
  bool unbounded_;
};

}  // namespace domavex::zul
