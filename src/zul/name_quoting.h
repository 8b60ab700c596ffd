// How zul shows a name in a message: as it is where that is safe, and
// otherwise quoted the way a shell would read it back, so that a control
// character in a name can neither act on the terminal nor split a line:
// 'e'$'\033''[31mred' for a name that starts with "e", ESC, "[31mred".
#pragma once

#include <string>
#include <string_view>

namespace domavex::zul {

enum class Quoting {
  WhereNeeded,  // an empty name, or one with a control character or bytes that are no UTF-8
  Always,       // a value in a message that quotes every value
};

std::string Quoted(std::string_view name, Quoting when = Quoting::WhereNeeded);

// An option or a value from the command line within a message: between the
// quotation marks of the user's language ('-x' in English, „-x“ in German),
// or as a shell reads it back where it holds what a terminal could act on.
std::string QuotedValue(std::string_view value);

// A source or a target as the subject or object of a message: "-" is
// standard input or standard output, named in the user's language.
std::string SourceName(std::string_view name);
std::string TargetName(std::string_view name);

}  // namespace domavex::zul
