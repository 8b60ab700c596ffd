/*
 * Derives target names from source names by string work alone, looking at no file. For a folder,
 * TargetFor passes the base name through TargetBaseName and joins it to OUT. Otherwise -o's value
 * comes first, then "-" for "-", then the whole source path with its suffix changed, which keeps
 * the target beside its source.
 */
#include "zul/target_names.h"

#include "platform/messages/messages.h"
#include "zul/name_quoting.h"

namespace domavex::zul {

bool EndsInSuffix(const Options& options, std::string_view name) {
  return name.ends_with(options.suffix);
}

NameOrFailure TargetBaseName(const Options& options, const std::string& name, bool walked) {
  if (options.command == Command::Encrypt) return name + options.suffix;
  // The suffix is shown as a name is, so that none can act on a terminal.
  if (!EndsInSuffix(options, name)) {
    return Failure{TranslatedFormat("the name does not end in %s: give the target with -o",
                                    Quoted(options.suffix))};
  }
  const std::string stem = name.substr(0, name.size() - options.suffix.size());
  // With ".zul", "dir/.zul" leaves "dir/", which has no last component, so it fails as an empty
  // stem does.
  if ((stem.empty() || stem.ends_with('/')) && walked) {
    return Failure{TranslatedFormat(
        "the name is empty without %s: there is no name to decrypt it to", Quoted(options.suffix))};
  }
  if (stem.empty() || stem.ends_with('/')) {
    return Failure{TranslatedFormat("the name is empty without %s: give the target with -o",
                                    Quoted(options.suffix))};
  }
  return stem;
}

std::string SourceBaseName(const Options& options, const std::string& target) {
  if (options.command == Command::Decrypt) return target + options.suffix;
  // Cut by length with no look at the ending: target has to be a name that ends in the suffix.
  return target.substr(0, target.size() - options.suffix.size());
}

NameOrFailure TargetFor(const Options& options, const std::string& source, bool intoFolder) {
  if (intoFolder) {
    // Comes before the name is built, or encrypting "-" would give a file such as "-.zul" in the
    // folder.
    if (source == kStandardStream)
      return Failure{Translated("standard input needs a target name, not a folder")};
    NameOrFailure name = TargetBaseName(options, BaseName(source));
    if (const auto* base = std::get_if<std::string>(&name)) return Joined(*options.output, *base);
    return name;
  }
  if (options.output) return *options.output;
  if (source == kStandardStream) return std::string(kStandardStream);
  return TargetBaseName(options, source);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // The root keeps its slash: "/a" gives "/", where the cut below would give an empty path.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

}  // namespace domavex::zul
