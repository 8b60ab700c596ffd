#include "zul/folder_budget.h"

#include <algorithm>

namespace domavex::zul {
namespace {

// Standard streams, the end signals' two descriptors, the message
// catalogue and whatever else the process holds from its start.
constexpr uint64_t kFixed = 16;
// A job's source and target, the target folder opened to be synced, and
// a link looked at on the way.
constexpr uint64_t kPerJob = 4;
// A converted file that waits to be made durable: its target, and the
// folders of its target and its source, which may be no other file's.
constexpr uint64_t kPerWaitingFile = 3;
// The folders the walk itself holds while it moves: the one it is in and
// its mirror, the next ones, OUT.
constexpr size_t kWalkOwn = 6;
constexpr size_t kPlacesAtMost = 64;
// Beyond this many, a batch's shared waits cost no less per file
// (measured on the tree with --remove: 1,024 and 2,048 files a job were
// no faster than 256), and what an end signal drops only grows.
constexpr size_t kBatchFilesAtMost = 256;

}  // namespace

DescriptorShare ShareDescriptors(uint64_t limit, unsigned jobs) {
  const uint64_t available = limit > kFixed ? limit - kFixed : 0;
  // The jobs take at most half of it.
  const uint64_t jobsFit = std::max<uint64_t>(1, available / (2 * kPerJob));
  const auto share = static_cast<unsigned>(std::min<uint64_t>(jobs, jobsFit));
  // The jobs' half beyond what they need for the file at hand is for the
  // files that wait; one that has no room for any makes each durable at once.
  const uint64_t perJob = available / 2 / share;
  const uint64_t waiting = perJob > kPerJob ? (perJob - kPerJob) / kPerWaitingFile : 0;
  const auto batch = static_cast<size_t>(std::min<uint64_t>(waiting + 1, kBatchFilesAtMost));
  const uint64_t held = share * (kPerJob + kPerWaitingFile * (batch - 1));
  const uint64_t rest = available > held ? available - held : 0;
  const auto folders = std::max<size_t>(kWalkOwn + 2, static_cast<size_t>(rest));
  const size_t places = std::clamp<size_t>((folders - kWalkOwn) / 4, 1, kPlacesAtMost);
  return {share, folders, places, batch};
}

FolderBudget::FolderBudget(size_t folders, bool unbounded)
    : room_(std::make_shared<Room>()), unbounded_(unbounded) {
  room_->left = folders;
}

std::shared_ptr<Folder> FolderBudget::Open(std::chrono::milliseconds wait) {
  if (unbounded_) return std::make_shared<Folder>();
  {
    std::unique_lock lock(room_->mutex);
    if (!room_->freed.wait_for(lock, wait, [&] { return room_->left > 0; })) return nullptr;
    --room_->left;
  }
  // The room goes back with the folder, whichever thread lets it go last.
  return std::shared_ptr<Folder>(new Folder, [room = room_](Folder* folder) {
    delete folder;
    {
      const std::lock_guard lock(room->mutex);
      ++room->left;
    }
    room->freed.notify_one();
  });
}

}  // namespace domavex::zul
