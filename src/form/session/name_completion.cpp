#include "form/session/name_completion.h"

#include <algorithm>
#include <vector>

#include "form/ui/editor.h"
#include "platform/files/folder_listing.h"

namespace domavex {
namespace {

// The text a name completes to: the folder as typed, the name and, for a
// folder, the "/" that lets the next Tab go on inside it.
Text Completed(const Text& folder, const FolderEntry& entry) {
  return folder + entry.name + (entry.isFolder ? "/" : "");
}

// Whether the field can hold the completed text as it is: it fits, and
// the end of the edit leaves it unchanged (a name ending in a blank would
// lose it, and the form would open another name).
bool FieldKeeps(const Text& completed, int width) {
  if (completed.size() > static_cast<size_t>(width)) return false;
  Text ended = completed;
  DropTrailingBlanks(ended);
  return ended == completed;
}

size_t CommonStartLength(const Text& a, const Text& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

std::optional<Text> CompleteName(const Text& text, int width) {
  const size_t slash = text.rfind('/');
  const Text folder = slash == Text::npos ? Text() : text.substr(0, slash + 1);
  const Text start = text.substr(folder.size());
  const bool hiddenWanted = start.starts_with('.');
  std::vector<FolderEntry> matches;
  for (FolderEntry& entry : ListFolder(folder)) {
    if (!entry.name.starts_with(start)) continue;
    if (entry.name.starts_with('.') && !hiddenWanted) continue;
    if (!FieldKeeps(Completed(folder, entry), width)) continue;
    matches.push_back(std::move(entry));
  }
  if (matches.empty()) return std::nullopt;
  if (matches.size() == 1) {
    Text whole = Completed(folder, matches.front());
    if (whole.size() <= text.size()) return std::nullopt;
    return whole;
  }
  size_t common = matches.front().name.size();
  for (const FolderEntry& entry : matches) {
    common = std::min(common, CommonStartLength(matches.front().name, entry.name));
  }
  if (common <= start.size()) return std::nullopt;
  return folder + matches.front().name.substr(0, common);
}

}  // namespace domavex
