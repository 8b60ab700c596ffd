// The rules that decide what becomes of a target, one row each: what is at
// the target's name, the task and the options, and the decision.
#include "zul/target_decision.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace domavex::zul {
namespace {

// Builds the status of a file of the given kind for Existing and Link, so that a row names only
// the kind it is about.
FileStatus Of(FileKind kind) {
  FileStatus status;
  // The identity is the same pair for every status made here. A row says that source and target
  // are one file by setting sameAsSource, not by giving equal identities.
  status.identity = {1, 2};
  status.kind = kind;
  return status;
}

// The name itself is a file of this kind, not a link to one. The other fields keep their defaults,
// so a row that needs more, such as sameAsSource, adds it through With.
TargetSight Existing(FileKind kind) {
  TargetSight sight;
  sight.existing = Of(kind);
  return sight;
}

// The name is a symbolic link, and leadsTo is the kind of file at its end. With std::nullopt
// existing stays empty, which is a link that leads nowhere, or one that cannot be followed once a
// row also sets lookUpError, as the ELOOP row does.
TargetSight Link(std::optional<FileKind> leadsTo, bool throughDescriptor = false) {
  TargetSight sight;
  sight.link = true;
  if (leadsTo) sight.existing = Of(*leadsTo);
  sight.throughDescriptor = throughDescriptor;
  return sight;
}

// The sight is taken by value and handed back, so a row can adjust one field inside its own
// initializer, where no statement could stand. For example, With(TargetSight{}, ...) setting
// lookUpError to EACCES gives a name that is not known to be free, only that looking it up failed.
template <typename Change>
TargetSight With(TargetSight sight, Change change) {
  change(sight);
  return sight;
}

struct Flags {
  bool walked = false;
  bool force = false;
  bool remove = false;
  bool verbose = false;
  std::string targetName = "x.zul";
  // An errno value, with 0 for a folder that was opened. ENOENT here gives the row whose reason
  // ends in "No such file or directory".
  int targetFolderError = 0;
};

// One row of the table. The name becomes the last part of the test's name, so it must be unique
// and made of letters, digits and underscores, as GoogleTest demands of parameter names.
struct Case {
  const char* name;
  TargetSight sight;
  Flags flags;
  std::string decision;  // what Told gives
};

// Turns a decision into one text, so that a row states its whole expectation as a string, and a
// mismatch prints both sides in words.
std::string Told(const TargetDecision& decision) {
  if (std::holds_alternative<WriteStandardOutput>(decision)) return "standard output";
  if (const auto* write = std::get_if<WriteNewFile>(&decision)) {
    // The two outcomes share one type and differ only in this flag: "new file" when nothing is at
    // the name, "replace" when -f takes the place of a regular file.
    return write->replaced ? "replace" : "new file";
  }
  if (std::holds_alternative<WriteInPlace>(decision)) return "in place";
  if (std::holds_alternative<LeaveExisting>(decision)) return "left as it is";
  // What reaches this line must be a Failure. If TargetDecision gains another alternative,
  // std::get throws std::bad_variant_access here until a branch above handles it.
  const auto& failure = std::get<Failure>(decision);
  // The subject is appended only when there is one, so a row whose text has no " of " also checks
  // that the subject is empty.
  return "refused: " + failure.reason + (failure.subject.empty() ? "" : " of " + failure.subject);
}

class TargetDecisionTest : public testing::TestWithParam<Case> {};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

TEST_P(TargetDecisionTest, DecidesAsItsRuleSays) {
  // The row's flags are spread over the two arguments they belong to: walked and the target's name
  // and folder error go into the task, while force, remove and verbose go into the options. No
  // file is made or looked up, as the sight says all there is to know of the disk.
  const Case& c = GetParam();
  Conversion task;
  task.walked = c.flags.walked;
  task.targetName = c.flags.targetName;
  // Both names get the same text, so the expected reasons can say x.zul throughout.
  task.targetShown = c.flags.targetName;
  task.targetFolderError = c.flags.targetFolderError;
  Options options;
  options.command = Command::Encrypt;
  options.force = c.flags.force;
  options.remove = c.flags.remove;
  options.verbose = c.flags.verbose;
  EXPECT_EQ(Told(DecideTarget(c.sight, task, options)), c.decision);
}

// Shared by the rows where a regular file, reached directly or through a link, is refused for want
// of -f. With --remove the reason has a longer ending, so that row spells it out.
const std::string kExists = "refused: x.zul exists (-f replaces it)";

// Rows with the same sight and different flags show what a flag decides: a regular file met in a
// walk is left as it is, refused with kExists under verbose, and replaced under force. The rows
// for a folder, the source itself and a target made earlier in the run set force to show that it
// does not override these refusals. The reasons after "cannot create" are the C library's English
// texts for the errno values. The lambda at the end names each test after its row, so one can be
// picked by a filter.
INSTANTIATE_TEST_SUITE_P(
    Rules, TargetDecisionTest,
    testing::Values(
        Case{"StandardOutput", {}, {.targetName = "-"}, "standard output"},
        Case{"FolderNotOpened",
             {},
             {.targetFolderError = ENOENT},
             "refused: cannot create x.zul: No such file or directory"},
        Case{"NoFile", {}, {}, "new file"}, Case{"NoFileInAWalk", {}, {.walked = true}, "new file"},
        Case{"LookUpFailed",
             With(TargetSight{}, [](TargetSight& s) { s.lookUpError = EACCES; }),
             {},
             "refused: cannot create x.zul: Permission denied"},
        Case{"RegularWithoutForce", Existing(FileKind::Regular), {}, kExists},
        Case{"RegularWithoutForceWithRemove",
             Existing(FileKind::Regular),
             {.remove = true},
             "refused: x.zul exists (-f replaces it; a target left by an interrupted --remove "
             "is complete)"},
        Case{"RegularInAWalk", Existing(FileKind::Regular), {.walked = true}, "left as it is"},
        Case{"RegularInAWalkWithVerbose",
             Existing(FileKind::Regular),
             {.walked = true, .verbose = true},
             kExists},
        Case{"RegularWithForce", Existing(FileKind::Regular), {.force = true}, "replace"},
        Case{"RegularInAWalkWithForce",
             Existing(FileKind::Regular),
             {.walked = true, .force = true},
             "replace"},
        Case{"LinkToRegularWithoutForce", Link(FileKind::Regular), {}, kExists},
        Case{"LinkToRegularWithForce", Link(FileKind::Regular), {.force = true}, "replace"},
        Case{"LinkToNamedPipe", Link(FileKind::Pipe), {}, "in place"},
        Case{"LinkToCharacterDevice", Link(FileKind::CharacterDevice), {}, "in place"},
        Case{"LinkThroughDescriptorToRegular", Link(FileKind::Regular, true), {}, "in place"},
        Case{"LinkThroughDescriptorInAWalk",
             Link(FileKind::Pipe, true),
             {.walked = true},
             "refused: x.zul leads to a descriptor, not to a file of its own"},
        Case{"LinkThroughDescriptorWithRemove",
             Link(FileKind::Regular, true),
             {.remove = true},
             "refused: x.zul leads to a descriptor, not to a file of its own"},
        Case{"LinkLeadingNowhere",
             Link(std::nullopt),
             {.force = true},
             "refused: x.zul is a symbolic link that leads nowhere"},
        Case{"LinkThatCannotBeFollowed",
             With(Link(std::nullopt), [](TargetSight& s) { s.lookUpError = ELOOP; }),
             {},
             "refused: cannot create x.zul: Too many levels of symbolic links"},
        Case{"LinkToAnEarlierTarget",
             With(Link(FileKind::Regular),
                  [](TargetSight& s) { s.linkToEarlierTargetOf = "a.txt"; }),
             {.force = true},
             "refused: x.zul leads to the target of a.txt"},
        Case{
            "Folder", Existing(FileKind::Directory), {.force = true}, "refused: x.zul is a folder"},
        Case{"LinkToFolder", Link(FileKind::Directory), {}, "refused: x.zul is a folder"},
        Case{"NamedPipe", Existing(FileKind::Pipe), {}, "in place"},
        Case{"NamedPipeInAWalk",
             Existing(FileKind::Pipe),
             {.walked = true, .force = true},
             "refused: x.zul exists and is not a regular file"},
        Case{"SocketWithRemove",
             Existing(FileKind::Socket),
             {.remove = true},
             "refused: x.zul exists and is not a regular file"},
        Case{"BlockDeviceWithoutForce",
             Existing(FileKind::BlockDevice),
             {},
             "refused: x.zul is a block device (-f writes to it)"},
        Case{"BlockDeviceWithForce", Existing(FileKind::BlockDevice), {.force = true}, "in place"},
        Case{"TheSourceItself",
             With(Existing(FileKind::Regular), [](TargetSight& s) { s.sameAsSource = true; }),
             {.force = true},
             "refused: source and target are the same file"},
        Case{"MadeByThisInvocation",
             With(Existing(FileKind::Regular),
                  [](TargetSight& s) { s.made = ClaimedNames::Made{"a.txt"}; }),
             {.force = true},
             "refused: x.zul was just made from a.txt"},
        Case{"MadeByThisInvocationItsSourceForgotten",
             With(Link(FileKind::Regular),
                  [](TargetSight& s) { s.made = ClaimedNames::Made{std::nullopt}; }),
             {.force = true},
             "refused: x.zul was just made in this run"}),
    [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace domavex::zul
