#include "platform/messages/messages.h"

#include <langinfo.h>
#include <libintl.h>
#include <locale.h>

#include <climits>
#include <clocale>
#include <filesystem>
#include <optional>

#include "platform/files/program_location.h"

#ifndef DOMAVEX_LOCALE_FROM_BINDIR
#error "DOMAVEX_LOCALE_FROM_BINDIR names the installed locale folder as seen from the program's"
#endif

namespace domavex {
namespace {

// The value a directive at the start of rest stands for, and its length;
// nothing when rest does not start with one of "%s", "%N$s" or "%%".
struct Directive {
  std::string_view text;
  size_t length;
};

// Only a plain "%s" moves next on; a numbered one leaves it. With the values a and b, "%2$s %s"
// gives "b a".
std::optional<Directive> DirectiveAt(std::string_view rest,
                                     std::span<const std::string_view> values, size_t& next) {
  if (rest.size() < 2 || rest[0] != '%') return std::nullopt;
  if (rest[1] == '%') return Directive{"%", 2};
  if (rest[1] == 's') {
    const std::string_view value = next < values.size() ? values[next] : std::string_view();
    ++next;
    return Directive{value, 2};
  }
  // One digit only: "%10$s" is no directive and stays in the text as it stands.
  if (rest.size() >= 4 && rest[1] >= '1' && rest[1] <= '9' && rest[2] == '$' && rest[3] == 's') {
    const size_t index = static_cast<size_t>(rest[1] - '1');
    return Directive{index < values.size() ? values[index] : std::string_view(), 4};
  }
  return std::nullopt;
}

}  // namespace

std::string CatalogueFolder(const std::string& programDirectory) {
  const auto places = ShippedPlaces(programDirectory, "locale", DOMAVEX_LOCALE_FROM_BINDIR);
  if (places.empty()) return {};
  std::error_code ignored;
  return std::filesystem::is_directory(places.front(), ignored) ? places.front() : places.back();
}

void SetUpMessages() {
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  const std::string folder = CatalogueFolder(ProgramDirectory());
  if (!folder.empty()) bindtextdomain(kMessageDomain, folder.c_str());
  textdomain(kMessageDomain);
}

std::string NumericDecimalMark() {
  // Read from a locale object of its own: the program's LC_NUMERIC stays C.
  const locale_t numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (numeric == static_cast<locale_t>(nullptr)) return ".";
  const char* mark = nl_langinfo_l(RADIXCHAR, numeric);
  std::string result = mark != nullptr && mark[0] != '\0' ? mark : ".";
  freelocale(numeric);
  return result;
}

const char* Translated(const char* english) {
  // The empty text's "translation" is the catalogue's header.
  return english[0] == '\0' ? english : gettext(english);
}

const char* TranslatedCount(const char* one, const char* other, uint64_t n) {
  // ngettext takes an unsigned long. Where that is narrower than a count,
  // a count past it keeps its last six digits, all that a language's rule
  // for its forms looks at.
  if constexpr (sizeof(unsigned long) < sizeof(n)) {
    if (n > ULONG_MAX) n = n % 1000000 + 1000000;
  }
  return ngettext(one, other, static_cast<unsigned long>(n));
}

std::string InQuotes(std::string_view text) {
  // TRANSLATORS: the quotation marks around an option or a value in a
  // message, as in "unknown option '-x'"; in German „%s“.
  return TranslatedFormat("'%s'", text);
}

std::string FilledIn(std::string_view format, std::span<const std::string_view> values) {
  std::string text;
  size_t next = 0;
  // Values go straight to text and are not scanned, so a "%s" inside a value stays as it is.
  for (size_t i = 0; i < format.size();) {
    if (const auto directive = DirectiveAt(format.substr(i), values, next)) {
      text += directive->text;
      i += directive->length;
    } else {
      text += format[i++];
    }
  }
  return text;
}

}  // namespace domavex
