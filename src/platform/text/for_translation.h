// Marks an English text for the message catalogue where it is written down
// but shown elsewhere (a constant, a table, a reason given by a layer that
// does not translate), so that xgettext finds it; the place that shows it
// passes it through Translated (platform/messages). The text is unchanged.
#pragma once

namespace domavex {

consteval const char* ForTranslation(const char* english) { return english; }

}  // namespace domavex
