// A key script in one line of text: characters are typed as they stand,
// named keys stand in angle brackets (<Enter>, <Esc>, <F1>, <Down>, ...),
// and <polls:N> makes the next key arrive only after N keyboard polls, so
// that it meets a conversion while it runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/scripted_terminal.h"

namespace domavex::screenshots {

// Queues the script's keys; returns the number of keys queued, or nothing
// (with a message in error) when the script names an unknown key.
std::optional<int> QueueKeys(ScriptedTerminal& terminal, std::string_view script,
                             std::string& error);

}  // namespace domavex::screenshots
