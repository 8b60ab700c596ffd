// The programs' messages in the user's language, through the C library's
// gettext: English in the source, and the translation that the catalogue
// of the program's own tree holds for the language the locale asks for.
// A text is marked for the catalogue by being the literal argument of
// Translated or TranslatedFormat (or of ForTranslation, for a constant),
// and a text with a count by being the first two of TranslatedCount or
// TranslatedCountFormat, which the build's xgettext extracts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace domavex {

// The catalogue's name, one for both programs.
inline constexpr const char* kMessageDomain = "domavex";

// Where the catalogues (LANGUAGE/LC_MESSAGES/domavex.mo) are looked for:
// "locale" beside the program when that is a folder (a build folder),
// otherwise the locale folder of the tree the program is installed in, as
// seen from the program (../share/locale), so that an install or an
// unpacked package speaks the user's language wherever it lies. Empty
// without a program directory.
std::string CatalogueFolder(const std::string& programDirectory);

// Messages from now on in the language and character set the user's locale
// asks for: LC_MESSAGES and LC_CTYPE (and LANGUAGE, as gettext reads it)
// are taken from the environment. The other categories stay those of the
// C locale, so that no number printed or parsed changes with it.
void SetUpMessages();

// The decimal mark of the LC_NUMERIC the environment asks for (a comma
// in German), for a number that only a person reads, such as one on a
// terminal; "." where that locale is C or missing. The program's own
// LC_NUMERIC is left as it is.
std::string NumericDecimalMark();

// english in the user's language; english itself where the catalogue has
// no translation for it.
const char* Translated(const char* english);

// format with each "%s" replaced by the next of values, each "%N$s" by the
// Nth (which lets a translation reorder them) and "%%" by "%".
std::string FilledIn(std::string_view format, std::span<const std::string_view> values);

// The translation of english, filled in with values.
template <typename... Values>
std::string TranslatedFormat(const char* english, const Values&... values) {
  const std::array<std::string_view, sizeof...(Values)> list{std::string_view(values)...};
  return FilledIn(Translated(english), list);
}

// The form of a text that the count n asks for in the user's language: one
// and other in English ("1 file", "2 files"); a language with other forms
// has them in its catalogue.
const char* TranslatedCount(const char* one, const char* other, uint64_t n);

// The form for n of a text with a count, filled in with values.
template <typename... Values>
std::string TranslatedCountFormat(const char* one, const char* other, uint64_t n,
                                  const Values&... values) {
  const std::array<std::string_view, sizeof...(Values)> list{std::string_view(values)...};
  return FilledIn(TranslatedCount(one, other, n), list);
}

// text between the quotation marks of the user's language, for an option
// or a value within a message: '-x' in English, „-x“ in German.
std::string InQuotes(std::string_view text);

}  // namespace domavex
