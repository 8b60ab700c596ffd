#include "platform/files/temporary_names.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace domavex {
namespace {

TEST(TemporaryNames, EachNameTellsItsKindAndMaker) {
  struct Case {
    const char* name;
    std::optional<TemporaryKind> kind;  // nothing: no temporary name of zul
    int64_t process = 0;
  };
  const Case cases[] = {
      {".zul-17-123456-0.tmp", TemporaryKind::Target, 17},
      {".zul-17-123456-3.src.tmp", TemporaryKind::SetAside, 17},
      // A number no process has: no maker is known, so none is gone.
      {".zul-99999999999999999999-1-0.tmp", TemporaryKind::Target, -1},
      {".zul-17-123456.tmp", std::nullopt},
      {".zul-17-123456-0-1.tmp", std::nullopt},
      {".zul-x-123456-0.tmp", std::nullopt},
      {".zul-17--0.tmp", std::nullopt},
      {".zul-17-123456-0.tmp.zul", std::nullopt},
      {".zul-17-123456-0.old.tmp", std::nullopt},
      {".zul-.src.tmp", std::nullopt},
      {"zul-17-123456-0.tmp", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = ParseTemporaryName(c.name);
    ASSERT_EQ(parsed.has_value(), c.kind.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->kind, *c.kind);
    EXPECT_EQ(parsed->process, c.process);
  }
}

TEST(TemporaryNames, NewNamesAreOfTheirKindAndOfThisProcess) {
  for (const TemporaryKind kind : {TemporaryKind::Target, TemporaryKind::SetAside}) {
    const auto parsed = ParseTemporaryName(NewTemporaryName(kind, 2));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, kind);
    EXPECT_EQ(parsed->process, ::getpid());
  }
  EXPECT_NE(NewTemporaryName(TemporaryKind::Target, 0), NewTemporaryName(TemporaryKind::Target, 1));
}

// Only a process that has ended is gone: never this one, nor one that
// runs, nor one whose number is unknown.
TEST(TemporaryNames, OnlyAnEndedMakerIsGone) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  const TemporaryName running{TemporaryKind::SetAside, child};
  int status = 0;
  // The child has ended but is not yet reaped: it is still there.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), nullptr, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(MakerGone(running));
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(MakerGone(running));
  EXPECT_FALSE(MakerGone({TemporaryKind::Target, ::getpid()}));
  EXPECT_FALSE(MakerGone({TemporaryKind::Target, -1}));
  EXPECT_FALSE(MakerGone({TemporaryKind::Target, 0}));
}

}  // namespace
}  // namespace domavex
