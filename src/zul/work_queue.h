// The files an invocation's walk has found and its jobs have not yet taken: a
// bounded queue, so that the walk runs only so far ahead of the jobs and
// what it holds (names, open folders) stays bounded whatever the tree.
// Items come in groups by the place they go to (a target folder): a job
// takes the first item of the first group that no other job is working
// in, so that jobs spread over folders rather than queue for one folder's
// lock in the kernel; one job alone takes them in order. The walk waits
// while the queue is full, the jobs while it is empty; the walk waits in
// steps, so that the invocation's own thread can draw its progress in between.
//
// A job reports the item it finished as it takes the next, in one turn of
// the lock, and the walk, once the queue was full, is woken only when a
// quarter of it is free again: woken at every take, it would take its turn
// of the lock and sleep again once per file, and the jobs wait for it.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace domavex::zul {

template <typename Item>
class WorkQueue {
 public:
  using Place = const void*;

  explicit WorkQueue(size_t capacity)
      : capacity_(capacity), refill_(std::max<size_t>(1, capacity / 4)) {}

  enum class Push { Done, Full, Stopped };
  // Adds the item for place, waiting at most wait for room. The item is
  // moved from only on Done: on Full (no room within wait) and on Stopped
  // it is left to the caller as it was, to be given again or dropped.
  Push Add(Item& item, Place place, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    room_.wait_for(lock, wait, [&] { return stopped_ || count_ < capacity_; });
    if (stopped_) return Push::Stopped;
    if (count_ >= capacity_) return Push::Full;
    if (groups_.empty() || groups_.back().place != place) groups_.push_back({place, {}});
    groups_.back().items.push_back(std::move(item));
    ++count_;
    work_.notify_one();
    return Push::Done;
  }

  // The next item and its place, waiting for one; nothing once the queue
  // is closed and empty, or stopped. Every item taken is reported
  // Finished with its place, or as finished to the next Take (finished),
  // exactly once: see Finished.
  std::optional<std::pair<Item, Place>> Take(std::optional<Place> finished = std::nullopt) {
    std::unique_lock lock(mutex_);
    if (finished) FinishedLocked(*finished);
    work_.wait(lock, [&] { return stopped_ || closed_ || count_ > 0; });
    return TakeLocked();
  }
  // The same waiting at most wait: nothing also when no item came.
  std::optional<std::pair<Item, Place>> TakeWithin(std::chrono::nanoseconds wait,
                                                   std::optional<Place> finished = std::nullopt) {
    std::unique_lock lock(mutex_);
    if (finished) FinishedLocked(*finished);
    work_.wait_for(lock, wait, [&] { return stopped_ || closed_ || count_ > 0; });
    return TakeLocked();
  }
  // The item taken for place is done, and place free for another job. A
  // place reported without its take aborts the program: its place would
  // be let go twice and the jobs spread wrongly.
  void Finished(Place place) {
    const std::lock_guard lock(mutex_);
    FinishedLocked(place);
  }

  // No more items will come: the jobs waiting to take are woken, and get
  // nothing once the queue is empty.
  void Close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    work_.notify_all();
  }
  // The items not yet taken are dropped; nothing more is taken or added.
  // Wakes every job waiting in Take or TakeWithin and a walk waiting in
  // Add; not WaitUntilDone, which sees it when its wait runs out (items
  // taken before the stop are still busy until reported finished).
  void Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    groups_.clear();
    count_ = 0;
    work_.notify_all();
    room_.notify_all();
  }
  // Waits at most wait for every item to be taken and finished; whether
  // they are. Woken by the last Finished (or finished given to a Take).
  bool WaitUntilDone(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, wait, [&] { return busy_.empty() && count_ == 0; });
  }

 private:
  struct Group {
    Place place;
    std::deque<Item> items;
  };

  std::optional<std::pair<Item, Place>> TakeLocked() {
    if (stopped_ || count_ == 0) return std::nullopt;
    auto group = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) {
      return std::find(busy_.begin(), busy_.end(), g.place) == busy_.end();
    });
    if (group == groups_.end()) group = groups_.begin();
    std::pair<Item, Place> taken{std::move(group->items.front()), group->place};
    group->items.pop_front();
    if (group->items.empty()) groups_.erase(group);
    --count_;
    busy_.push_back(taken.second);
    if (count_ + refill_ == capacity_) room_.notify_one();
    return taken;
  }
  void FinishedLocked(Place place) {
    const auto busy = std::find(busy_.begin(), busy_.end(), place);
    // A finish without its take would let a job's place go twice: the
    // program is wrong, and stops before it spreads jobs wrongly.
    if (busy == busy_.end()) std::abort();
    busy_.erase(busy);
    if (busy_.empty() && count_ == 0) idle_.notify_all();
  }

  const size_t capacity_;
  const size_t refill_;  // room that wakes a walk waiting for it
  std::mutex mutex_;
  std::condition_variable room_;
  std::condition_variable work_;
  std::condition_variable idle_;
  std::deque<Group> groups_;
  size_t count_ = 0;
  std::vector<Place> busy_;  // the places the jobs work in, one per job
  bool closed_ = false;
  bool stopped_ = false;
};

}  // namespace domavex::zul
