// The FILEs named on the command line: each claimed as a source before
// any target is, the folders of named files and targets opened once each,
// and OUT made when a walk or several files need it.
#include <cerrno>

#include "platform/files/stream_files.h"
#include "platform/files/temporary_names.h"
#include "platform/messages/messages.h"
#include "zul/name_quoting.h"
#include "zul/target_names.h"
#include "zul/tree_walk.h"

namespace domavex::zul {

void TreeWalk::ClaimNamedSources() {
  for (size_t file = 0; file < options_.files.size(); ++file) {
    const std::string& path = options_.files[file];
    if (path == kStandardStream) continue;
    if (options_.recursive) {
      const auto status = StatusOfPath(path);
      if (status && status->IsDirectory()) continue;
    }
    const Place place = PlaceOf(FolderOf(path));
    if (!place.folder) continue;
    ClaimedNames::Claim named{{true, static_cast<uint32_t>(file)}, ClaimedNames::Role::Source};
    invocation_.claims.Add({place.folder->Status().identity, BaseName(path)}, named);
  }
}

TreeWalk::Place TreeWalk::PlaceOf(const std::string& path) {
  if (const auto kept = places_.find(path); kept != places_.end()) return kept->second;
  if (places_.size() >= keptPlaces_) places_.clear();
  auto folder = NewFolder();
  if (!folder) return {nullptr, EINTR};  // the run ends
  Place place;
  place.error = folder->OpenAsPlace(path);
  if (place.error == 0) place.folder = std::move(folder);
  places_.emplace(path, place);
  return place;
}

TreeWalk::Place TreeWalk::OutPlace() {
  if (out_) return *out_;
  auto folder = NewFolder();
  if (!folder) return {nullptr, EINTR};
  // OUT is made when it is not there, as a folder of the user's own; a
  // link named as OUT is followed, as the user named it.
  bool made = false;
  if (const int error = folder->MakePlace(*options_.output, 0777, options_.remove, made)) {
    out_ = Place{nullptr, error == EEXIST ? ENOTDIR : error};
  } else {
    mirrors_.TakesTargets(folder->Status().identity);
    out_ = Place{std::move(folder), 0};
  }
  return *out_;
}

// The named file's target, in its folder, claimed; or why it has none.
std::optional<Failure> TreeWalk::TargetOfNamed(Conversion& task) {
  if (!options_.WritesTargets()) return std::nullopt;
  const std::string& path = task.sourceName;
  NameOrFailure target = TargetFor(options_, path, intoFolder_);
  if (auto* failure = std::get_if<Failure>(&target)) return std::move(*failure);
  task.targetShown = std::get<std::string>(target);
  if (options_.command == Command::Encrypt && path != kStandardStream &&
      EndsInSuffix(options_, BaseName(path))) {
    return Failure{TranslatedFormat(
        "the name ends in %s already: it is not encrypted again (-S sets another suffix)",
        Quoted(options_.suffix))};
  }
  task.targetName = task.targetShown;
  if (task.targetShown == kStandardStream) return std::nullopt;
  const Place place = intoFolder_ ? OutPlace() : PlaceOf(FolderOf(task.targetShown));
  task.targetFolder = place.folder;
  task.targetFolderError = place.error;
  task.targetName = BaseName(task.targetShown);
  return ClaimNamed(task);
}

// A FILE under one of zul's temporary names is what a killed zul left,
// never converted itself.
bool TreeWalk::GiveNamedLeftover(size_t file) {
  const std::string& path = options_.files[file];
  if (file + 1 == options_.files.size()) invocation_.output.AllFound();
  const Place place = PlaceOf(FolderOf(path));
  if (!place.folder) return GiveFailure(path, {ErrorText(place.error)});
  Place targets;
  std::string targetsShown;
  if (options_.WritesTargets() && intoFolder_) {
    targets = OutPlace();
    targetsShown = *options_.output;
  } else if (options_.WritesTargets() && !options_.output) {
    targets = place;
    targetsShown = FolderOf(path);
  }
  return GiveLeftover(
      {place.folder->Fd(), BaseName(path), path, targets.folder.get(), targetsShown});
}

bool TreeWalk::GiveNamed(size_t file) {
  const std::string& path = options_.files[file];
  if (path != kStandardStream && IsTemporaryName(BaseName(path))) return GiveNamedLeftover(file);
  Conversion task;
  task.file = file;
  task.sourceName = path;
  task.sourceShown = path;
  std::optional<Failure> refusal = TargetOfNamed(task);
  if (!refusal) invocation_.output.FileFound();
  // The last FILE is no folder: no more files will be found.
  if (file + 1 == options_.files.size()) invocation_.output.AllFound();
  if (refusal) return Hand(Refusal{task.sourceShown, std::move(*refusal)});
  if (task.targetFolder && !SweepTargets(task.targetFolder, FolderOf(task.targetShown))) {
    return false;
  }
  return Hand(std::move(task));
}

// A target that is another file's target, or a source of the invocation (named
// or walked), is refused; one that is the file's own source under another
// name is left to the conversion, which refuses it as the same file.
std::optional<Failure> TreeWalk::ClaimNamed(Conversion& task) {
  if (!task.targetFolder) return std::nullopt;
  ClaimedNames::Claim claim{{true, static_cast<uint32_t>(task.file)}, ClaimedNames::Role::Target};
  const auto earlier =
      invocation_.claims.Add({task.targetFolder->Status().identity, task.targetName}, claim);
  if (!earlier) {
    task.claim = claim;
    return std::nullopt;
  }
  if (earlier->role == ClaimedNames::Role::Source && earlier->from.named &&
      earlier->from.number == task.file) {
    return std::nullopt;
  }
  return Collision(invocation_.claims, *earlier, task.targetName, task.targetShown);
}

}  // namespace domavex::zul
