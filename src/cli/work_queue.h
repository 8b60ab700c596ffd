// The files a run's walk has found and its jobs have not yet taken: a
// bounded queue, so that the walk runs only a little ahead of the jobs and
// what it holds (names, open folders) stays small whatever the tree. The
// walk waits while it is full, the jobs while it is empty; both wait in
// steps, so that the run's own thread can draw its progress in between.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace domavex::cli {

template <typename Item>
class WorkQueue {
 public:
  explicit WorkQueue(size_t capacity) : capacity_(capacity) {}

  enum class Push { Done, Full, Stopped };
  // Adds the item, waiting at most wait for room.
  Push Add(Item& item, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    room_.wait_for(lock, wait, [&] { return stopped_ || items_.size() < capacity_; });
    if (stopped_) return Push::Stopped;
    if (items_.size() >= capacity_) return Push::Full;
    items_.push_back(std::move(item));
    work_.notify_one();
    return Push::Done;
  }

  // The next item, waiting for one; nothing once the queue is closed and
  // empty, or stopped. Every item taken is reported Finished.
  std::optional<Item> Take() {
    std::unique_lock lock(mutex_);
    work_.wait(lock, [&] { return stopped_ || closed_ || !items_.empty(); });
    if (stopped_ || items_.empty()) return std::nullopt;
    Item item = std::move(items_.front());
    items_.pop_front();
    ++busy_;
    room_.notify_one();
    return item;
  }
  void Finished() {
    const std::lock_guard lock(mutex_);
    --busy_;
    if (busy_ == 0) idle_.notify_all();
  }

  // No more items will come.
  void Close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    work_.notify_all();
  }
  // The items not yet taken are dropped; nothing more is taken or added.
  void Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    items_.clear();
    work_.notify_all();
    room_.notify_all();
  }
  // Waits at most wait for every item to be taken and finished; whether
  // they are.
  bool WaitUntilDone(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, wait, [&] { return busy_ == 0 && items_.empty(); });
  }

 private:
  const size_t capacity_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::condition_variable work_;
  std::condition_variable idle_;
  std::deque<Item> items_;
  size_t busy_ = 0;
  bool closed_ = false;
  bool stopped_ = false;
};

}  // namespace domavex::cli
