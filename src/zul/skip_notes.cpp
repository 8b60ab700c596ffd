#include "zul/skip_notes.h"

#include "platform/messages/messages.h"
#include "zul/name_quoting.h"

namespace domavex::zul {

std::string SkippedLine(const std::string& shown, FileKind kind) {
  const std::string name = Quoted(shown);
  switch (kind) {
    case FileKind::Link:
      return TranslatedFormat("%s: skipped: a symbolic link", name);
    case FileKind::Pipe:
      return TranslatedFormat("%s: skipped: a named pipe", name);
    case FileKind::Socket:
      return TranslatedFormat("%s: skipped: a socket", name);
    case FileKind::CharacterDevice:
    case FileKind::BlockDevice:
      return TranslatedFormat("%s: skipped: a device", name);
    case FileKind::Regular:
    case FileKind::Directory:
      break;
  }
  return TranslatedFormat("%s: skipped: not a regular file", name);
}

std::string SkippedForSuffix(const Options& options, const std::string& shown) {
  const std::string name = Quoted(shown);
  if (options.command == Command::Encrypt) {
    return TranslatedFormat("%s: skipped: the name ends in %s", name, Quoted(options.suffix));
  }
  return TranslatedFormat("%s: skipped: the name does not end in %s", name, Quoted(options.suffix));
}

}  // namespace domavex::zul
