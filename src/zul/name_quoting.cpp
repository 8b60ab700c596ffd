#include "zul/name_quoting.h"

#include <cstdint>

#include "platform/messages/messages.h"
#include "platform/text/utf8.h"
#include "zul/options.h"

namespace domavex::zul {
namespace {

uint8_t ByteAt(std::string_view text, size_t at) { return static_cast<uint8_t>(text[at]); }

// How many bytes the character at the start of text takes when it is
// printable: 0 for a control character (C0, DEL or C1) or bytes that are
// no well-formed UTF-8, which a terminal may take for something else.
size_t PrintableLength(std::string_view text, size_t at) {
  const uint8_t lead = ByteAt(text, at);
  if (lead < 0x20 || lead == 0x7F) return 0;
  const size_t length = Utf8SequenceAt(text, at);
  if (lead == 0xC2 && length == 2 && ByteAt(text, at + 1) < 0xA0) return 0;  // C1 controls
  return length;
}

bool AllPrintable(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = PrintableLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

bool NeedsQuoting(std::string_view name) { return name.empty() || !AllPrintable(name); }

void AppendEscaped(std::string& out, uint8_t byte) {
  switch (byte) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\v':
      out += "\\v";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

// Printable runs go in single quotes (a quote in them as '\''), each run
// of other bytes in $'...' with C escapes.
std::string Quoted(std::string_view name, Quoting when) {
  if (when == Quoting::WhereNeeded && !NeedsQuoting(name)) return std::string(name);
  if (name.empty()) return "''";
  std::string out;
  for (size_t at = 0; at < name.size();) {
    if (PrintableLength(name, at) == 0) {
      out += "$'";
      for (; at < name.size() && PrintableLength(name, at) == 0; ++at) {
        AppendEscaped(out, ByteAt(name, at));
      }
      out += '\'';
      continue;
    }
    out += '\'';
    for (size_t length; at < name.size() && (length = PrintableLength(name, at)) > 0;) {
      if (name[at] == '\'') {
        out += "'\\''";
      } else {
        out.append(name.substr(at, length));
      }
      at += length;
    }
    out += '\'';
  }
  return out;
}

std::string QuotedValue(std::string_view value) {
  return AllPrintable(value) ? InQuotes(value) : Quoted(value, Quoting::Always);
}

std::string SourceName(std::string_view name) {
  // TRANSLATORS: stands where a file's name would, as the subject of a
  // message ("zul: standard input: ...") or within one.
  return name == kStandardStream ? std::string(Translated("standard input")) : Quoted(name);
}

std::string TargetName(std::string_view name) {
  // TRANSLATORS: as "standard input".
  return name == kStandardStream ? std::string(Translated("standard output")) : Quoted(name);
}

}  // namespace domavex::zul
