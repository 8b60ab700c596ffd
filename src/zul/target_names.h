// Where each FILE goes: beside it (FILE.zul, or without its ".zul"), to
// the one OUT, or into the folder OUT; and the name a file found in a
// walked folder gets beside it or in the folder that mirrors its own. The
// suffix is -S's, ".zul" by default. "-" stands for the standard streams.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "zul/invocation.h"
#include "zul/options.h"

namespace domavex::zul {

// A target's name, or why a source has none.
using NameOrFailure = std::variant<std::string, Failure>;

bool EndsInSuffix(const Options& options, std::string_view name);
// The target's name for a source's base name: with the suffix when
// encrypting, without it when decrypting. A Failure when decrypting a
// name without the suffix or with nothing before it; the advice to name
// the target with -o is for a named FILE, not a file found by a walk.
NameOrFailure TargetBaseName(const Options& options, const std::string& name, bool walked = false);
// The source's base name that TargetBaseName turns into target.
std::string SourceBaseName(const Options& options, const std::string& target);

// A Failure when the name gives no target (decrypting a name without the
// suffix or with nothing before it, standard input into a folder).
NameOrFailure TargetFor(const Options& options, const std::string& source, bool intoFolder);
// The folder a path lies in, and its last component.
std::string FolderOf(const std::string& path);
std::string BaseName(const std::string& path);
// folder/name, with one slash between them.
std::string Joined(const std::string& folder, const std::string& name);

}  // namespace domavex::zul
