// The queue between the walk and the jobs, on its own: a full queue, a
// stop while the walk waits for room, a finish without its take; the
// folders' budget; message lines from many threads at once. Run under
// ThreadSanitizer too.
#include "zul/work_queue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"
#include "zul/folder_budget.h"
#include "zul/invocation_output.h"

namespace domavex::zul {
namespace {

using Queue = WorkQueue<int>;
using std::chrono::milliseconds;

// Two places, so that the groups show.
const int kHere = 0;
const int kThere = 1;

TEST(WorkQueue, AFullQueueTakesTheItemOnceAJobMadeRoom) {
  Queue queue(2);
  int item = 1;
  ASSERT_EQ(queue.Add(item, &kHere, milliseconds(0)), Queue::Push::Done);
  item = 2;
  ASSERT_EQ(queue.Add(item, &kThere, milliseconds(0)), Queue::Push::Done);
  item = 3;
  EXPECT_EQ(queue.Add(item, &kHere, milliseconds(10)), Queue::Push::Full);
  EXPECT_EQ(item, 3) << "a refused item stays the caller's";

  // The walk tries again while a job takes one: it waits for the room.
  std::thread job([&] {
    const auto taken = queue.Take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->first, 1);
    queue.Finished(taken->second);
  });
  EXPECT_EQ(queue.Add(item, &kHere, milliseconds(60'000)), Queue::Push::Done);
  job.join();

  // The rest in order, one job; then, closed, the queue ends the jobs.
  queue.Close();
  for (const int expected : {2, 3}) {
    const auto taken = queue.Take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->first, expected);
    queue.Finished(taken->second);
  }
  EXPECT_FALSE(queue.Take());
  EXPECT_TRUE(queue.WaitUntilDone(milliseconds(0)));
}

TEST(WorkQueue, AStopWakesAWalkThatWaitsForRoom) {
  Queue queue(1);
  int item = 1;
  ASSERT_EQ(queue.Add(item, &kHere, milliseconds(0)), Queue::Push::Done);
  std::atomic<bool> waiting{false};
  std::thread walk([&] {
    int next = 2;
    waiting = true;
    EXPECT_EQ(queue.Add(next, &kHere, milliseconds(60'000)), Queue::Push::Stopped);
  });
  while (!waiting) std::this_thread::yield();
  queue.Stop();
  walk.join();
  EXPECT_FALSE(queue.Take()) << "what was waiting is dropped";
}

// A job whose batch waits takes the next item only within the time its
// batch may still wait: nothing when none came, the item when the walk
// gives one meanwhile, and nothing at once once the queue is closed.
TEST(WorkQueue, ATakeWithinATimeGivesWhatCameMeanwhile) {
  Queue queue(2);
  EXPECT_FALSE(queue.TakeWithin(milliseconds(5)));
  std::thread walk([&] {
    int item = 7;
    EXPECT_EQ(queue.Add(item, &kHere, milliseconds(0)), Queue::Push::Done);
  });
  const auto taken = queue.TakeWithin(milliseconds(60'000));
  walk.join();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->first, 7);
  queue.Finished(taken->second);
  queue.Close();
  // A wait that would outlast the test's time limit.
  EXPECT_FALSE(queue.TakeWithin(std::chrono::hours(24)));
}

// A walk that waits for room in a full queue is let in once a quarter of
// it is free (one place for the smallest), whatever its size.
TEST(WorkQueue, AWaitingWalkIsLetInOnceAQuarterIsFree) {
  for (const size_t capacity : {1u, 2u, 3u, 8u, 1024u}) {
    Queue queue(capacity);
    for (size_t i = 0; i < capacity; ++i) {
      int item = static_cast<int>(i);
      ASSERT_EQ(queue.Add(item, &kHere, milliseconds(0)), Queue::Push::Done);
    }
    std::thread job([&] {
      std::optional<Queue::Place> finished;
      for (size_t i = 0; i < std::max<size_t>(1, capacity / 4); ++i) {
        const auto taken = queue.Take(finished);
        ASSERT_TRUE(taken);
        finished = taken->second;
      }
      queue.Finished(*finished);
    });
    int item = -1;
    EXPECT_EQ(queue.Add(item, &kHere, milliseconds(60'000)), Queue::Push::Done) << capacity;
    job.join();
  }
}

// A job reports its item finished as it takes the next: the place is free
// for the others at once, and for the end of the run while it waits.
TEST(WorkQueue, AFinishComesWithTheNextTake) {
  Queue queue(4);
  for (const auto& [item, place] : {std::pair{1, &kHere}, {2, &kHere}, {3, &kThere}}) {
    int added = item;
    ASSERT_EQ(queue.Add(added, place, milliseconds(0)), Queue::Push::Done);
  }
  const auto first = queue.Take();
  ASSERT_TRUE(first);
  const auto second = queue.Take(first->second);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->first, 2) << "its own place is free again";
  const auto third = queue.Take(second->second);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->first, 3);
  EXPECT_FALSE(queue.WaitUntilDone(milliseconds(0))) << "the third is not finished";
  std::thread job([&] { EXPECT_FALSE(queue.Take(third->second)) << "closed and empty"; });
  EXPECT_TRUE(queue.WaitUntilDone(milliseconds(60'000)));
  queue.Close();
  job.join();
}

// A job that takes a second item while its first place is busy in
// another job gets an item of another place first.
TEST(WorkQueue, JobsSpreadOverPlaces) {
  Queue queue(4);
  for (const auto& [item, place] : {std::pair{1, &kHere}, {2, &kHere}, {3, &kThere}}) {
    int added = item;
    ASSERT_EQ(queue.Add(added, place, milliseconds(0)), Queue::Push::Done);
  }
  const auto first = queue.Take();
  const auto second = queue.Take();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->first, 1);
  EXPECT_EQ(second->first, 3) << "the busy place's next item waits";
  queue.Finished(first->second);
  queue.Finished(second->second);
}

TEST(WorkQueueDeathTest, AFinishWithoutItsTakeStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Queue queue(1);
  EXPECT_DEATH(queue.Finished(&kHere), "");
}

// A folder's room goes back when its last holder lets it go, in whichever
// thread.
TEST(FolderBudget, AFolderGivesItsRoomBackWhenTheLastHolderLetsItGo) {
  FolderBudget budget(2, false);
  auto first = budget.Open(milliseconds(0));
  auto second = budget.Open(milliseconds(0));
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(budget.Open(milliseconds(10)));
  auto held = first;
  first.reset();
  EXPECT_FALSE(budget.Open(milliseconds(10))) << "still held";
  std::thread job([held = std::move(held)]() mutable { held.reset(); });
  EXPECT_TRUE(budget.Open(milliseconds(60'000)));
  job.join();
}

TEST(FolderBudget, TheLimitIsSharedBetweenJobsAndFolders) {
  struct Case {
    uint64_t limit;
    unsigned jobs;
    DescriptorShare share;
  };
  const Case cases[] = {
      {20000, 8, {8, 13832, 64, 256}}, {1024, 8, {8, 520, 64, 20}}, {64, 8, {6, 24, 4, 1}},
      {20, 64, {1, 8, 1, 1}},          {4, 2, {1, 8, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const DescriptorShare share = ShareDescriptors(c.limit, c.jobs);
    EXPECT_EQ(share.jobs, c.share.jobs);
    EXPECT_EQ(share.folders, c.share.folders);
    EXPECT_EQ(share.keptPlaces, c.share.keptPlaces);
    EXPECT_EQ(share.batchFiles, c.share.batchFiles);
  }
}

// Standard error, stood in for by a file while the jobs write: every line
// whole, none lost.
TEST(InvocationOutput, LinesFromManyJobsComeWholeAndAll) {
  test::TempFolder folder;
  const std::string path = folder.Path("err").string();
  std::fflush(stderr);
  const int saved = ::dup(2);
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  ::dup2(::fileno(file), 2);
  {
    InvocationOutput output(false, false);
    std::vector<std::thread> jobs;
    for (int job = 0; job < 8; ++job) {
      jobs.emplace_back([&, job] {
        for (int line = 0; line < 200; ++line) {
          output.Failure("job" + std::to_string(job), "line " + std::to_string(line));
        }
      });
    }
    for (auto& job : jobs) job.join();
  }
  ::dup2(saved, 2);
  ::close(saved);
  std::fclose(file);
  std::ifstream in(path);
  std::set<std::string> lines;
  size_t count = 0;
  for (std::string line; std::getline(in, line); ++count) lines.insert(line);
  EXPECT_EQ(count, 8u * 200u);
  EXPECT_EQ(lines.size(), 8u * 200u);
  EXPECT_TRUE(lines.contains("zul: job7: line 199"));
}

}  // namespace
}  // namespace domavex::zul
