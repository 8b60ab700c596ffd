// The tasks of an invocation in the order they are converted: each FILE as it is
// named, and with -r each folder among them walked, files before
// subfolders and each in byte order of their names. A walk opens every
// folder relative to the one it lies in and follows no link; it holds the
// folder it is in open and nothing above it, going back up through ".."
// (checked to lead where it came from), so that no depth runs out of
// descriptors or path length. With -o it mirrors each folder under OUT
// (MirrorFolders makes the mirrors). The FILEs named on the command line
// are given in named_files.cpp, the walk in tree_walk.cpp.
//
// Decided here, in this order whatever the number of jobs: which target
// each file gets (two files for one target: the second is refused), what
// is skipped (links, special files, names the suffix rules leave out,
// what this invocation makes), and what failed before any file was opened.
//
// What the walk of the invocation's last FILE claims in a folder (its sources,
// and their targets in the folder they go into) is forgotten once the
// folder's files are all given and done: only they claim names there, and
// nothing after the last FILE can reach the folder. Reached again some
// other way (a mount of it inside the tree, a rename), it is seen by its
// identity and not used again. An earlier FILE's walk keeps its claims to
// the end of the invocation, since a later FILE may reach its folders.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zul/folder_budget.h"
#include "zul/invocation.h"
#include "zul/leftovers.h"
#include "zul/mirror_folders.h"
#include "zul/mirror_times.h"

namespace domavex::zul {

class TreeWalk {
 public:
  // Takes each task in order; false when the invocation is to end.
  using Give = std::function<bool(FileTask&&)>;

  // intoFolder: OUT is the folder the targets go into. The walk opens its
  // folders from budget, keeping at most keptPlaces folders of named
  // files open for the files after them.
  TreeWalk(Invocation& invocation, bool intoFolder, FolderBudget& budget, size_t keptPlaces,
           Give give);

  // Gives the tasks of every FILE; false when the invocation ended meanwhile.
  bool GiveAll();
  // A mirrored folder whose source the owner could not write, search or
  // read stays open to the owner while it is filled; once every job is
  // done it gets its mode at last.
  void FinishFolders();

 private:
  // A folder the walk has entered: what is left of it, and what leads
  // back to it from its subfolders.
  struct Frame {
    std::vector<std::string> subfolders;  // still to walk, the next one last
    FileIdentity source;
    FileIdentity mirror;
    size_t sourceShown;  // the lengths of the shown paths in this folder
    size_t targetShown;
    uint32_t folder;                     // in the claims' folder table
    bool mirrorMade;                     // made by this run: nothing else is in it
    std::shared_ptr<MirrorTimes> times;  // for a mirror made by this run
  };
  struct Place {
    std::shared_ptr<const Folder> folder;
    int error = 0;
  };

  // Gives the task its place in the order found, then to the invocation.
  bool Hand(FileTask&& task);
  // Every FILE that is no walked folder is claimed as a source before any
  // target is, so that none is replaced by a target of the invocation, whatever
  // their order.
  void ClaimNamedSources();
  bool GiveNamed(size_t file);
  bool GiveNamedLeftover(size_t file);
  std::optional<Failure> TargetOfNamed(Conversion& task);
  std::optional<Failure> ClaimNamed(Conversion& task);
  bool WalkFolder(size_t file, std::shared_ptr<Folder> root);
  // Reads the folder the walk is in, gives its files and pushes its frame.
  bool EnterFolder(size_t file, uint32_t folderNumber);
  bool GiveFile(size_t file, uint32_t folderNumber, const std::vector<TreeEntry>& entries,
                const TreeEntry& entry, const std::shared_ptr<const FolderHold>& hold);
  // The walked file's target in the mirror, claimed; or why it has none.
  std::optional<Failure> TargetOfWalked(Conversion& task, uint32_t folderNumber,
                                        const std::vector<TreeEntry>& entries);
  // Into the subfolder name of the folder the walk is in; the walk stays
  // where it was when the subfolder cannot be entered.
  bool Descend(size_t file, const std::string& name);
  // Back to the folder above, or the walk of this FILE ends; the mirror
  // left behind is filled, as far as the walk goes.
  bool Ascend();
  // The target named name in its folder, claimed earlier.
  static Failure Collision(const ClaimedNames& claims, const ClaimedNames::Claim& earlier,
                           const std::string& name, const std::string& target);
  bool GiveFailure(const std::string& shown, Failure failure);
  bool GiveNote(std::string note);
  // What a killed zul left, as MeetLeftover finds it.
  bool GiveLeftover(const LeftoverPlace& place);
  // What killed runs left in a folder the invocation puts targets into,
  // once for each folder, other than one the walk lists as its sources'.
  bool SweepTargets(const std::shared_ptr<const Folder>& folder, const std::string& shown);
  Place PlaceOf(const std::string& path);
  // OUT, made when it is not there, once for the invocation.
  Place OutPlace();
  // A folder to open, once the budget has room for it; nothing when the
  // run is to end first.
  std::shared_ptr<Folder> NewFolder();
  bool Takes(const TreeEntry& entry) const;
  bool Beside() const { return !options_.output; }

  Invocation& invocation_;
  const Options& options_;
  bool intoFolder_;
  FolderBudget& budget_;
  size_t keptPlaces_;
  Give give_;
  size_t handed_ = 0;
  // The walk in progress.
  std::shared_ptr<Folder> source_;
  std::shared_ptr<const Folder> mirror_;
  std::string sourceShown_;
  std::string targetShown_;
  std::string mirrorRoot_;
  bool mirrorMade_ = false;
  std::shared_ptr<MirrorTimes> mirrorTimes_;  // for the mirror the walk goes into next
  // The walk's folders' claims go once their files are done.
  bool forgetting_ = false;
  // The longest name the mirror's file system takes, once asked.
  std::optional<size_t> mirrorLongest_;
  std::vector<Frame> frames_;
  MirrorFolders mirrors_;
  // The folders of named files and targets, opened once each.
  std::unordered_map<std::string, Place> places_;
  std::optional<Place> out_;
  // The folders whose leftovers were met.
  std::unordered_set<FileIdentity, FileIdentityHash> swept_;
};

}  // namespace domavex::zul
