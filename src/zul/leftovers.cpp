#include "zul/leftovers.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "format/cipher.h"
#include "platform/files/stream_files.h"
#include "platform/files/temporary_names.h"
#include "platform/messages/messages.h"
#include "zul/conversion_plan.h"
#include "zul/error_line.h"
#include "zul/name_quoting.h"
#include "zul/target_names.h"

namespace domavex::zul {
namespace {

// Bytes compared at a time: leftovers are rare, and a block of each file
// is plenty.
constexpr size_t kCompareBlock = size_t{64} << 10;

// Whether the conversion of leftover as plan says gives exactly the size
// bytes of candidate; decrypting, plan's header has been read already.
bool ConvertsTo(const Plan& plan, const StreamSource& leftover, const StreamSource& candidate,
                int64_t size) {
  std::vector<uint8_t> converted(kCompareBlock);
  std::vector<uint8_t> there(kCompareBlock);
  const auto header = static_cast<int64_t>(kHeaderSize);
  int64_t from = plan.encrypting ? 0 : header;  // in leftover
  int64_t to = plan.encrypting ? header : 0;    // in candidate
  if (plan.encrypting) {
    if (candidate.ReadAt(there.data(), kHeaderSize, 0) != kHeaderSize ||
        !std::equal(plan.header.begin(), plan.header.end(), there.begin())) {
      return false;
    }
  }
  while (to < size) {
    const size_t count = std::min<int64_t>(kCompareBlock, size - to);
    if (leftover.ReadAt(converted.data(), count, from) != count ||
        candidate.ReadAt(there.data(), count, to) != count) {
      return false;
    }
    ConvertBlock(converted.data(), count, plan.variant, plan.encrypting);
    if (!std::equal(converted.begin(), converted.begin() + count, there.begin())) return false;
    from += count;
    to += count;
  }
  return true;
}

// The file among the targets whose bytes converting leftover gives, held
// open in found; nothing when none is.
std::optional<std::string> FindTarget(const Plan& plan, const StreamSource& leftover,
                                      const Folder& targets, StreamSource& found) {
  const auto header = static_cast<int64_t>(kHeaderSize);
  const int64_t size = leftover.Status().size + (plan.encrypting ? header : -header);
  Folder listed;
  std::vector<TreeEntry> entries;
  if (listed.Open(targets.Fd(), ".", false) != 0 || listed.List(entries) != 0) return std::nullopt;
  for (const TreeEntry& entry : entries) {
    if (entry.kind != FileKind::Regular || IsTemporaryName(entry.name)) continue;
    const auto status = StatusAt(targets.Fd(), entry.name, false);
    if (!status || !status->IsRegular() || status->size != size) continue;
    try {
      found.OpenAt(targets.Fd(), entry.name, false);
      if (found.Status().size == size && ConvertsTo(plan, leftover, found, size)) return entry.name;
    } catch (const FileError&) {
      continue;  // one that cannot be read holds nothing known
    }
  }
  return std::nullopt;
}

Refusal Kept(const LeftoverPlace& place, const std::string& why) {
  return {place.shown,
          {TranslatedFormat("the source of an interrupted --remove, set aside once its target "
                            "was complete, is kept: %s (compare it with its target, then remove "
                            "it or rename it back)",
                            why)}};
}

// The set-aside source goes, once its target is found and on the disk.
std::optional<FileTask> FinishRemoval(Invocation& invocation, const LeftoverPlace& place) {
  const Options& options = invocation.options;
  StreamSource leftover;
  Plan plan = PlanEncryption(options);
  try {
    leftover.OpenAt(place.folder, place.name, false);
    if (!leftover.Status().IsRegular()) return Kept(place, Translated("it is no regular file"));
    if (options.command == Command::Decrypt) {
      std::vector<uint8_t> header(kHeaderSize);
      if (auto failure =
              PlanDecryption(options, leftover, header.data(), invocation.signals, plan)) {
        return Kept(place, failure->reason);
      }
    }
  } catch (const FileError& error) {
    // Gone meanwhile: another invocation finished it.
    if (error.errnoValue == ENOENT) return std::nullopt;
    return Refusal{place.shown, {ErrorText(error.errnoValue)}};
  }
  StreamSource target;
  std::optional<std::string> found;
  try {
    found = FindTarget(plan, leftover, *place.targets, target);
  } catch (const FileError& error) {
    return Kept(place, ErrorText(error.errnoValue));
  }
  if (!found) {
    return Kept(place, Translated("no file in its target's folder holds its converted bytes"));
  }
  const std::string targetShown = Joined(place.targetsShown, *found);
  int error = target.Sync();
  if (error == 0) error = SyncFolderAt(place.targets->Fd(), ".", -1);
  if (error != 0) {
    return Kept(place,
                TranslatedFormat("%s cannot be synced: %s", Quoted(targetShown), ErrorText(error)));
  }
  const auto now = StatusAt(place.targets->Fd(), *found, false);
  if (!now || now->identity != target.Status().identity) {
    return Kept(place, TranslatedFormat("%s changed meanwhile", Quoted(targetShown)));
  }
  const Removal removal = RemoveSource(place.folder, place.name, leftover.Status());
  if (removal.outcome == Removal::Moved && removal.keptAs.empty()) {
    return std::nullopt;  // another invocation finished it meanwhile
  }
  if (removal.outcome != Removal::Done) {
    return Kept(place, removal.outcome == Removal::Failed ? ErrorText(removal.error)
                                                          : Translated("it changed meanwhile"));
  }
  if ((error = SyncFolderAt(place.folder, FolderOf(place.name).c_str(), -1)) != 0) {
    return Refusal{place.shown,
                   {TranslatedFormat("removed, but its removal may not be on the disk: %s",
                                     ErrorText(error))}};
  }
  return Note{ErrorLine(SourceName(place.shown),
                        TranslatedFormat("the source of an interrupted --remove, set aside "
                                         "once its target %s was complete: removed now",
                                         Quoted(targetShown)))};
}

}  // namespace

std::optional<FileTask> MeetLeftover(Invocation& invocation, const LeftoverPlace& place) {
  const Options& options = invocation.options;
  const auto temporary = ParseTemporaryName(BaseName(place.name));
  if (!temporary || !MakerGone(*temporary)) {
    if (!options.verbose) return std::nullopt;
    return Note{TranslatedFormat("%s: skipped: a temporary file of zul", Quoted(place.shown))};
  }
  if (temporary->kind == TemporaryKind::SetAside) {
    if (options.remove && place.targets != nullptr) return FinishRemoval(invocation, place);
    return Note{ErrorLine(SourceName(place.shown),
                          Translated("the source of an interrupted --remove, set aside once its "
                                     "target was complete: the same command with --remove on this "
                                     "folder again removes it")),
                true};
  }
  if (place.targets == nullptr || place.targets->Fd() != place.folder) {
    return Note{
        ErrorLine(SourceName(place.shown),
                  Translated("an unfinished target that a killed zul left: a zul that writes "
                             "into this folder removes it"))};
  }
  if (const int error = RemoveTemporary(place.folder, place.name)) {
    return Refusal{place.shown,
                   {TranslatedFormat("an unfinished target that a killed zul left "
                                     "cannot be removed: %s",
                                     ErrorText(error))}};
  }
  if (!options.verbose) return std::nullopt;
  return Note{TranslatedFormat("%s: removed: an unfinished target that a killed zul left",
                               Quoted(place.shown))};
}

}  // namespace domavex::zul
