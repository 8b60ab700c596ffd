// What a run has claimed and made, on its own: claims found as they were
// made while the maps grow, each naming its source; a walked folder's
// claims forgotten only once its last holder lets go, a named FILE's kept;
// made files known with their source or by identity alone; the set of
// identities exact however it is filled. Run under ThreadSanitizer too.
#include "zul/claimed_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "zul/identity_set.h"

namespace domavex::zul {
namespace {

using Role = ClaimedNames::Role;

TEST(ClaimedNames, AClaimIsFoundAsItWasMadeWhileTheMapGrows) {
  const Options options;
  ClaimedNames claims(options);
  ClaimedNames::Claim target{{true, 0}, Role::Target};
  ASSERT_FALSE(claims.Add({{1, 2}, "erste"}, target));
  for (uint32_t i = 0; i < 20'000; ++i) {
    ClaimedNames::Claim walked{{false, i}, Role::Source};
    claims.Add({{1, 2}, "f" + std::to_string(i)}, walked);
    EXPECT_EQ(walked.order, i + 1);
  }
  const auto found = claims.Find({{1, 2}, "erste"});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->order, 0u);
  EXPECT_EQ(found->role, Role::Target);
  EXPECT_TRUE(found->from.named);
  ClaimedNames::Claim again{{false, 7}, Role::Source};
  const auto earlier = claims.Add({{1, 2}, "erste"}, again);
  ASSERT_TRUE(earlier) << "a second claim finds the first";
  EXPECT_EQ(earlier->order, 0u);
  EXPECT_EQ(earlier->role, Role::Target);
  EXPECT_FALSE(claims.Find({{3, 2}, "erste"})) << "another device, another folder";
}

// Each claim names the source as the user would find it: a FILE as given,
// a walked file by its folders' names from its FILE down.
TEST(ClaimedNames, EachClaimNamesItsSource) {
  Options options;
  options.command = Command::Encrypt;
  options.files = {"baum", "einzeln"};
  ClaimedNames claims(options);
  const uint32_t top = claims.AddFolder(std::nullopt, "baum");
  const uint32_t sub = claims.AddFolder(top, "sub");
  const ClaimedNames::Claim target{{false, sub}, Role::Target};
  const ClaimedNames::Claim walked{{false, sub}, Role::Source};
  const ClaimedNames::Claim named{{true, 1}, Role::Source};
  EXPECT_EQ(claims.SourceOf(target, "a.zul"), "baum/sub/a");
  EXPECT_EQ(claims.SourceOf(walked, "b"), "baum/sub/b");
  EXPECT_EQ(claims.SourceOf(named, "einzeln"), "einzeln");
  EXPECT_EQ(claims.FolderChain(sub), (std::vector<std::string>{"baum", "sub"}));
}

// Claims and files being made, from many jobs at once.
TEST(ClaimedNames, JobsClaimAndMakeAtOnce) {
  const Options options;
  ClaimedNames claims(options);
  std::vector<std::thread> jobs;
  std::atomic<int> refused{0};
  for (uint32_t job = 0; job < 8; ++job) {
    jobs.emplace_back([&, job] {
      for (uint32_t i = 0; i < 500; ++i) {
        ClaimedNames::Claim claim{{true, job}, Role::Target};
        if (claims.Add({{1, 1}, std::to_string(i)}, claim)) ++refused;
        const FileIdentity made{job, i};
        claims.Making(made, "q" + std::to_string(i), job % 2 == 0);
        EXPECT_TRUE(claims.MadeFor(made));
        if (i % 2 == 0) {
          claims.NotMaking(made);
        } else {
          claims.Kept(made);
        }
      }
    });
  }
  for (auto& job : jobs) job.join();
  EXPECT_EQ(refused, 7 * 500) << "each name claimed once";
  EXPECT_FALSE(claims.MadeFor({0, 0}));
  ASSERT_TRUE(claims.MadeFor({0, 1}));
  EXPECT_EQ(claims.MadeFor({0, 1})->source, "q1");
  ASSERT_TRUE(claims.MadeFor({1, 1}));
  EXPECT_FALSE(claims.MadeFor({1, 1})->source) << "kept by identity alone";
}

// A file being made names its source; once in place it is still the run's
// own, with its source or, where that is not kept, without.
TEST(ClaimedNames, AMadeFileIsKnownWithItsSourceOrByIdentityAlone) {
  const Options options;
  ClaimedNames claims(options);
  struct Case {
    FileIdentity file;
    bool keepSource;
    bool kept;
    std::optional<std::optional<std::string>> madeFrom;
  };
  const Case cases[] = {
      {{5, 1}, true, true, std::optional<std::string>("baum/a")},
      {{5, 2}, false, true, std::optional<std::string>()},
      {{5, 3}, true, false, std::nullopt},
      {{5, 4}, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    claims.Making(c.file, "baum/a", c.keepSource);
    ASSERT_TRUE(claims.MadeFor(c.file));
    EXPECT_EQ(claims.MadeFor(c.file)->source, "baum/a") << "named while it is made";
    if (c.kept) {
      claims.Kept(c.file);
    } else {
      claims.NotMaking(c.file);
    }
  }
  for (const Case& c : cases) {
    const auto made = claims.MadeFor(c.file);
    EXPECT_EQ(made.has_value(), c.madeFrom.has_value()) << c.file.inode;
    if (made && c.madeFrom) {
      EXPECT_EQ(made->source, *c.madeFrom) << c.file.inode;
    }
  }
  EXPECT_FALSE(claims.MadeFor({6, 2})) << "the same inode on another device";
}

// A walked folder's claims, and its mirror's, stay while its files' tasks
// hold them, in whatever thread they end; then the walked ones go, a named
// FILE's stay, and the folders are known as forgotten.
TEST(ClaimedNames, TheLastHolderOfAFolderForgetsItsWalkedClaims) {
  const Options options;
  ClaimedNames claims(options);
  const FileIdentity source{1, 10};
  const FileIdentity mirror{1, 20};
  const FileIdentity other{1, 30};
  ClaimedNames::Claim named{{true, 0}, Role::Source};
  claims.Add({source, "benannt"}, named);
  for (const auto& [folder, name, role] :
       {std::tuple{source, "a", Role::Source}, std::tuple{mirror, "a.zul", Role::Target},
        std::tuple{other, "b", Role::Source}}) {
    ClaimedNames::Claim walked{{false, 0}, role};
    claims.Add({folder, name}, walked);
  }
  auto hold = std::make_shared<const FolderHold>(claims, source, mirror);
  std::vector<std::thread> tasks;
  std::atomic<int> started{0};
  std::atomic<bool> letGo{false};
  for (int i = 0; i < 4; ++i) {
    tasks.emplace_back([held = hold, &started, &letGo]() mutable {
      ++started;
      while (!letGo) std::this_thread::yield();
      held.reset();
    });
  }
  hold.reset();
  while (started < 4) std::this_thread::yield();
  EXPECT_TRUE(claims.Find({source, "a"})) << "held by the tasks";
  EXPECT_TRUE(claims.Find({mirror, "a.zul"}));
  EXPECT_FALSE(claims.Forgotten(source));
  letGo = true;
  for (auto& task : tasks) task.join();
  EXPECT_FALSE(claims.Find({source, "a"}));
  EXPECT_FALSE(claims.Find({mirror, "a.zul"}));
  EXPECT_TRUE(claims.Find({source, "benannt"})) << "a named FILE's claim stays";
  EXPECT_TRUE(claims.Find({other, "b"})) << "another folder's stay";
  EXPECT_TRUE(claims.Forgotten(source));
  EXPECT_TRUE(claims.Forgotten(mirror));
  EXPECT_FALSE(claims.Forgotten(other));
}

// Filled in no order, over two devices, with numbers again and again: it
// holds exactly what was put in.
TEST(IdentitySet, HoldsExactlyWhatWasPutIn) {
  std::vector<FileIdentity> put;
  for (uint64_t inode = 2; inode < 60'000; inode += 2) {
    put.push_back({7, inode});
    if (inode % 6 == 0) put.push_back({8, inode});
  }
  std::mt19937 shuffle(17);
  std::shuffle(put.begin(), put.end(), shuffle);
  IdentitySet set;
  for (size_t i = 0; i < put.size(); ++i) {
    set.Insert(put[i]);
    if (i % 3 == 0) set.Insert(put[i / 2]);
  }
  EXPECT_EQ(set.Size(), put.size());
  for (const FileIdentity& identity : put) ASSERT_TRUE(set.Contains(identity)) << identity.inode;
  for (uint64_t inode = 1; inode < 60'002; inode += 2) {
    ASSERT_FALSE(set.Contains({7, inode})) << inode;
  }
  EXPECT_FALSE(set.Contains({8, 4})) << "only every third on the second device";
  EXPECT_FALSE(set.Contains({9, 2})) << "a device it never held";
  EXPECT_TRUE(set.Contains({7, 59'998}));
}

}  // namespace
}  // namespace domavex::zul
