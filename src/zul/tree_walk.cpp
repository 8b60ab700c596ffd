#include "zul/tree_walk.h"

#include <algorithm>
#include <cerrno>

#include "platform/files/stream_files.h"
#include "platform/files/temporary_names.h"
#include "platform/messages/messages.h"
#include "zul/name_quoting.h"
#include "zul/skip_notes.h"
#include "zul/target_names.h"

namespace domavex::zul {

namespace {

// How often the walk looks at the progress line and the end signals while
// it waits for a folder's room.
constexpr auto kLookEvery = std::chrono::milliseconds(100);

// The name a FILE's tree is mirrored under in OUT: its last component, or
// none for ".", ".." and "/", which name no folder of their own (the tree
// is then mirrored in OUT itself). The same whether OUT is there or not,
// so that a second invocation goes where the first went.
std::string MirrorName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.pop_back();
  const std::string name = trimmed == "/" ? std::string() : BaseName(trimmed);
  return name == "." || name == ".." ? std::string() : name;
}

}  // namespace

// The target named name in its folder, claimed earlier.
Failure TreeWalk::Collision(const ClaimedNames& claims, const ClaimedNames::Claim& earlier,
                            const std::string& name, const std::string& target) {
  if (earlier.role == ClaimedNames::Role::Source) {
    return {TranslatedFormat("%s is a source of this run too", Quoted(target))};
  }
  return {TranslatedFormat("%s is already the target of %s", Quoted(target),
                           Quoted(claims.SourceOf(earlier, name)))};
}

TreeWalk::TreeWalk(Invocation& invocation, bool intoFolder, FolderBudget& budget, size_t keptPlaces,
                   Give give)
    : invocation_(invocation),
      options_(invocation.options),
      intoFolder_(intoFolder),
      budget_(budget),
      keptPlaces_(keptPlaces),
      give_(std::move(give)),
      mirrors_(invocation) {}

std::shared_ptr<Folder> TreeWalk::NewFolder() {
  if (auto folder = budget_.Open(std::chrono::milliseconds(0))) return folder;
  // What the walk keeps for later goes first, then the jobs' tasks free
  // theirs as they are done.
  places_.clear();
  for (;;) {
    if (auto folder = budget_.Open(kLookEvery)) return folder;
    invocation_.output.DrawProgressWhenDue();
    if (invocation_.signals.Noted() != 0) return nullptr;
  }
}

bool TreeWalk::Hand(FileTask&& task) {
  if (auto* conversion = std::get_if<Conversion>(&task)) conversion->order = handed_;
  ++handed_;
  return give_(std::move(task));
}

bool TreeWalk::GiveAll() {
  ClaimNamedSources();
  // With -r, several FILEs go into OUT, which is made as one folder would
  // make it, before the first named file needs it.
  if (intoFolder_ && options_.recursive) OutPlace();
  for (size_t file = 0; file < options_.files.size(); ++file) {
    const std::string& path = options_.files[file];
    auto root = NewFolder();
    if (!root) return false;
    const bool walked = options_.recursive && path != kStandardStream &&
                        root->Open(kWorkingFolder, path, true) == 0;
    // Anything else is named as a file, whose open says what it is.
    if (!(walked ? WalkFolder(file, std::move(root)) : GiveNamed(file))) return false;
  }
  invocation_.output.AllFound();
  return true;
}

bool TreeWalk::GiveFailure(const std::string& shown, Failure failure) {
  return Hand(Refusal{shown, std::move(failure)});
}

bool TreeWalk::GiveLeftover(const LeftoverPlace& place) {
  auto told = MeetLeftover(invocation_, place);
  return !told || Hand(std::move(*told));
}

bool TreeWalk::SweepTargets(const std::shared_ptr<const Folder>& folder, const std::string& shown) {
  if (!options_.WritesTargets() || !swept_.insert(folder->Status().identity).second) return true;
  Folder listed;
  std::vector<TreeEntry> entries;
  // A folder that cannot be listed keeps what it holds.
  if (listed.Open(folder->Fd(), ".", false) != 0 || listed.List(entries) != 0) return true;
  // Only the few temporary names are sorted, for the order of their lines.
  std::erase_if(entries, [](const TreeEntry& entry) {
    return entry.kind != FileKind::Regular || !IsTemporaryName(entry.name);
  });
  std::sort(entries.begin(), entries.end(),
            [](const TreeEntry& a, const TreeEntry& b) { return a.name < b.name; });
  for (const TreeEntry& entry : entries) {
    if (!GiveLeftover({folder->Fd(), entry.name, Joined(shown, entry.name), folder.get(), shown})) {
      return false;
    }
  }
  return true;
}

bool TreeWalk::GiveNote(std::string note) {
  if (!options_.verbose) return true;
  return Hand(Note{std::move(note)});
}

bool TreeWalk::WalkFolder(size_t file, std::shared_ptr<Folder> root) {
  const std::string& path = options_.files[file];
  if (mirrors_.GetsTargets(root->Status().identity)) {
    return GiveFailure(path, {Translated("this run writes targets into it: not walked")});
  }
  frames_.clear();
  // Nothing after the last FILE can reach its folders again.
  forgetting_ = file + 1 == options_.files.size();
  source_ = std::move(root);
  sourceShown_ = path;
  const uint32_t number = invocation_.claims.AddFolder(std::nullopt, path);
  mirrorMade_ = false;
  if (Beside()) {
    mirror_ = source_;
    targetShown_ = path;
  } else if (*options_.output == kStandardStream) {
    return GiveFailure(path, {Translated("a folder's files cannot go to standard output")});
  } else {
    const std::string& out = *options_.output;
    const std::string name = MirrorName(path);
    mirrorRoot_ = Joined(out, name);
    targetShown_ = mirrorRoot_;
    const Place outPlace = OutPlace();
    if (outPlace.error == EINTR) return false;
    if (!outPlace.folder) return GiveFailure(path, CannotCreate(out, outPlace.error));
    mirror_ = outPlace.folder;
    if (!name.empty()) {
      auto mirror = NewFolder();
      if (!mirror) return false;
      if (auto failure = mirrors_.Make(mirror_->Fd(), name, mirrorRoot_, *source_, number,
                                       mirrorRoot_, *mirror, mirrorMade_)) {
        return GiveFailure(path, std::move(*failure));
      }
      mirror_ = std::move(mirror);
      mirrorTimes_ = mirrors_.TimesFor(*source_, mirrorRoot_, mirrorMade_);
    }
  }
  mirrorLongest_.reset();
  bool going = EnterFolder(file, number);
  while (going && !frames_.empty()) {
    Frame& frame = frames_.back();
    if (frame.subfolders.empty()) {
      going = Ascend();
      continue;
    }
    const std::string name = std::move(frame.subfolders.back());
    frame.subfolders.pop_back();
    going = Descend(file, name);
  }
  source_.reset();
  mirror_.reset();
  return going;
}

// Regular files the subcommand takes: encrypt those without the suffix,
// decrypt and info those with it.
bool TreeWalk::Takes(const TreeEntry& entry) const {
  return entry.kind == FileKind::Regular &&
         EndsInSuffix(options_, entry.name) == (options_.command != Command::Encrypt);
}

bool TreeWalk::EnterFolder(size_t file, uint32_t folderNumber) {
  frames_.push_back({{},
                     source_->Status().identity,
                     mirror_->Status().identity,
                     sourceShown_.size(),
                     targetShown_.size(),
                     folderNumber,
                     mirrorMade_,
                     std::move(mirrorTimes_)});
  // The folder's own listing meets what killed runs left beside its
  // files; a mirror that this run did not make is looked at for it.
  if (Beside()) {
    swept_.insert(source_->Status().identity);
  } else if (!mirrorMade_ && !SweepTargets(mirror_, targetShown_)) {
    return false;
  }
  std::vector<TreeEntry> entries;
  if (const int error = source_->List(entries)) {
    return GiveFailure(sourceShown_, {ErrorText(error)});
  }
  std::sort(entries.begin(), entries.end(),
            [](const TreeEntry& a, const TreeEntry& b) { return a.name < b.name; });
  // The folder's claims, and its mirror's, are needed until its last file
  // is done: only its own files claim names in them.
  const auto hold =
      forgetting_ ? std::make_shared<const FolderHold>(
                        invocation_.claims, source_->Status().identity, mirror_->Status().identity)
                  : nullptr;
  std::vector<std::string> subfolders;
  for (const TreeEntry& entry : entries) {
    bool going = true;
    if (entry.kind == FileKind::Directory) {
      const auto status = StatusAt(source_->Fd(), entry.name, false);
      if (!status || !mirrors_.GetsTargets(status->identity)) {
        subfolders.push_back(entry.name);
      } else {
        going = GiveNote(TranslatedFormat("%s: skipped: this run writes targets into it",
                                          Quoted(Joined(sourceShown_, entry.name))));
      }
    } else if (entry.kind == FileKind::Regular) {
      going = GiveFile(file, folderNumber, entries, entry, hold);
    } else {
      going = GiveNote(SkippedLine(Joined(sourceShown_, entry.name), entry.kind));
    }
    if (!going) return false;
  }
  std::reverse(subfolders.begin(), subfolders.end());
  frames_.back().subfolders = std::move(subfolders);
  return true;
}

bool TreeWalk::GiveFile(size_t file, uint32_t folderNumber, const std::vector<TreeEntry>& entries,
                        const TreeEntry& entry, const std::shared_ptr<const FolderHold>& hold) {
  const std::string shown = Joined(sourceShown_, entry.name);
  // What an invocation that was killed left is no file of the user's.
  if (IsTemporaryName(entry.name)) {
    const bool targets = options_.WritesTargets();
    return GiveLeftover(
        {source_->Fd(), entry.name, shown, targets ? mirror_.get() : nullptr, targetShown_});
  }
  if (!Takes(entry)) return GiveNote(SkippedForSuffix(options_, shown));
  // What this invocation makes is no source of it, whenever it appears, and a
  // file it reads already is read once; no later file's target replaces
  // it.
  ClaimedNames::Claim walked{{false, folderNumber}, ClaimedNames::Role::Source};
  if (const auto claimed =
          invocation_.claims.Add({source_->Status().identity, entry.name}, walked)) {
    return GiveNote(
        claimed->role == ClaimedNames::Role::Target
            ? TranslatedFormat("%s: skipped: a target of this run", Quoted(shown))
            : TranslatedFormat("%s: skipped: a source of this run already", Quoted(shown)));
  }
  Conversion task;
  task.file = file;
  task.walked = true;
  task.claimsHeld = hold;
  task.sourceFolder = source_;
  task.sourceName = entry.name;
  task.sourceShown = shown;
  task.targetFolder = mirror_;
  task.targetFolderMade = mirrorMade_;
  task.mirrorTimes = frames_.back().times;
  if (auto refusal = TargetOfWalked(task, folderNumber, entries)) {
    return Hand(Refusal{task.sourceShown, std::move(*refusal)});
  }
  invocation_.output.FileFound();
  return Hand(std::move(task));
}

std::optional<Failure> TreeWalk::TargetOfWalked(Conversion& task, uint32_t folderNumber,
                                                const std::vector<TreeEntry>& entries) {
  if (!options_.WritesTargets()) return std::nullopt;
  NameOrFailure target = TargetBaseName(options_, task.sourceName, true);
  if (auto* failure = std::get_if<Failure>(&target)) return std::move(*failure);
  task.targetName = std::get<std::string>(target);
  task.targetShown = Joined(targetShown_, task.targetName);
  // Beside its sources (or mirrored into the folder itself, as -o .
  // does), a target can be one of them (x.zul of x.zul.zul).
  const auto here = std::lower_bound(
      entries.begin(), entries.end(), task.targetName,
      [](const TreeEntry& listed, const std::string& name) { return listed.name < name; });
  const bool intoItself = mirror_->Status().identity == source_->Status().identity;
  if (intoItself && here != entries.end() && here->name == task.targetName && Takes(*here)) {
    return Failure{TranslatedFormat("%s is a source of this run too", Quoted(task.targetShown))};
  }
  // Nothing is looked up in a folder the invocation made, so the name is
  // measured here rather than when the converted file takes it.
  if (mirrorMade_) {
    if (!mirrorLongest_) mirrorLongest_ = LongestNameIn(mirror_->Fd());
    if (task.targetName.size() > *mirrorLongest_) {
      return CannotCreate(task.targetShown, ENAMETOOLONG);
    }
  }
  ClaimedNames::Claim claim{{false, folderNumber}, ClaimedNames::Role::Target};
  if (const auto earlier =
          invocation_.claims.Add({mirror_->Status().identity, task.targetName}, claim)) {
    return Collision(invocation_.claims, *earlier, task.targetName, task.targetShown);
  }
  task.claim = claim;
  return std::nullopt;
}

bool TreeWalk::Descend(size_t file, const std::string& name) {
  const std::string shown = Joined(sourceShown_, name);
  auto child = NewFolder();
  if (!child) return false;
  if (const int error = child->Open(source_->Fd(), name, false)) {
    // Made a link since it was listed: a link is not followed.
    if (error == ELOOP) return GiveNote(SkippedLine(shown, FileKind::Link));
    return GiveFailure(shown, {ErrorText(error)});
  }
  // Reached again by another way (a mount of it inside the tree, a
  // rename) after its claims went: its files were given once.
  if (invocation_.claims.Forgotten(child->Status().identity)) {
    return GiveNote(TranslatedFormat("%s: skipped: this run walked it already", Quoted(shown)));
  }
  const uint32_t number = invocation_.claims.AddFolder(frames_.back().folder, name);
  std::shared_ptr<const Folder> mirror = child;
  const std::string targetShown = Beside() ? shown : Joined(targetShown_, name);
  bool made = false;
  if (!Beside()) {
    auto newMirror = NewFolder();
    if (!newMirror) return false;
    if (auto failure = mirrors_.Make(mirror_->Fd(), name, targetShown, *child, number, mirrorRoot_,
                                     *newMirror, made)) {
      return GiveFailure(shown, std::move(*failure));
    }
    mirror = std::move(newMirror);
    mirrorTimes_ = mirrors_.TimesFor(*child, targetShown, made);
  }
  mirrorMade_ = made;
  source_ = std::move(child);
  mirror_ = std::move(mirror);
  mirrorLongest_.reset();
  sourceShown_ = shown;
  targetShown_ = targetShown;
  return EnterFolder(file, number);
}

bool TreeWalk::Ascend() {
  const std::shared_ptr<MirrorTimes> times = std::move(frames_.back().times);
  const FileIdentity left = frames_.back().mirror;
  frames_.pop_back();
  if (frames_.empty()) {
    if (times) times->Left(OutPlace().folder, BaseName(targetShown_), left);
    return true;
  }
  const Frame& above = frames_.back();
  auto source = NewFolder();
  if (!source) return false;
  int error = source->OpenParentOf(*source_, above.source);
  std::shared_ptr<const Folder> mirror = source;
  if (error == 0 && !Beside()) {
    auto parent = NewFolder();
    if (!parent) return false;
    // A mirror is only a place to make files in.
    error = parent->OpenParentOf(*mirror_, above.mirror, true);
    mirror = std::move(parent);
  }
  if (error != 0) {
    const std::string from = sourceShown_;
    const std::string back = sourceShown_.substr(0, above.sourceShown);
    frames_.clear();
    const std::string why = error == ESTALE ? Translated("it was moved") : ErrorText(error);
    return GiveFailure(from, {TranslatedFormat("the walk cannot go back to %s (%s): the rest of it "
                                               "is left out",
                                               Quoted(back), why)});
  }
  if (times) times->Left(mirror, BaseName(targetShown_), left);
  source_ = std::move(source);
  mirror_ = std::move(mirror);
  mirrorLongest_.reset();
  sourceShown_.resize(above.sourceShown);
  targetShown_.resize(above.targetShown);
  mirrorMade_ = above.mirrorMade;
  return true;
}

void TreeWalk::FinishFolders() { mirrors_.Finish(); }

}  // namespace domavex::zul
