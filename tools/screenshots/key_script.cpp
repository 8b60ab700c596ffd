/*
 * Turns a key script into presses queued on a scripted terminal, in one pass from left to right. A
 * bracketed token is tried first as a key name, then as a poll count, which is held for the next
 * key. A fault ends the pass, but keys queued before it are not taken back.
 */
#include "key_script.h"

#include <charconv>
#include <utility>

namespace domavex::screenshots {
namespace {

constexpr std::pair<std::string_view, PcKey> kNamedKeys[] = {
    {"Enter", {13, 0}},        {"Esc", {27, 0}},
    {"Bksp", {8, 0}},          {"Ctrl+O", {15, 0}},
    {"Ctrl+C", {3, 0}},        {"F1", {0, scan::F1}},
    {"F2", {0, scan::F2}},     {"F3", {0, scan::F3}},
    {"F4", {0, scan::F4}},     {"F5", {0, scan::F5}},
    {"Up", {0, scan::Up}},     {"Down", {0, scan::Down}},
    {"Left", {0, scan::Left}}, {"Right", {0, scan::Right}},
    {"Ins", {0, scan::Ins}},   {"Del", {0, scan::Del}},
    {"PgUp", {0, scan::PgUp}}, {"PgDn", {0, scan::PgDn}},
};

// Names match exactly, case included, so "enter" finds nothing.
std::optional<PcKey> NamedKey(std::string_view name) {
  for (const auto& [keyName, key] : kNamedKeys) {
    if (keyName == name) return key;
  }
  return std::nullopt;
}

std::optional<int> PollCount(std::string_view token) {
  constexpr std::string_view kPrefix = "polls:";
  if (!token.starts_with(kPrefix)) return std::nullopt;
  token.remove_prefix(kPrefix.size());
  int polls = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), polls);
  // The number must fill the rest of the token: "polls:", "polls:5x" and a value too large for int
  // all fail.
  if (ec != std::errc{} || end != token.data() + token.size() || polls < 0) return std::nullopt;
  return polls;
}

}  // namespace

std::optional<int> QueueKeys(ScriptedTerminal& terminal, std::string_view script,
                             std::string& error) {
  int queued = 0;
  int polls = 0;  // for the next key only
  auto queue = [&](PcKey key) {
    polls > 0 ? terminal.PressAfterPolls(key, polls) : terminal.Press(key);
    // The delay serves one key: in "<polls:2>no", n waits for 2 polls and o is pressed plainly.
    polls = 0;
    ++queued;
  };
  while (!script.empty()) {
    // A "<" always opens a token, so it cannot be typed itself; a ">" outside a token is typed.
    if (script.front() != '<') {
      queue({static_cast<uint8_t>(script.front()), 0});
      script.remove_prefix(1);
      continue;
    }
    const size_t close = script.find('>');
    if (close == std::string_view::npos) {
      error = "unclosed < in key script";
      return std::nullopt;
    }
    const std::string_view token = script.substr(1, close - 1);
    if (const auto key = NamedKey(token)) {
      queue(*key);
    } else if (const auto count = PollCount(token)) {
      polls = *count;
    } else {
      error = "unknown key <" + std::string(token) + ">";
      return std::nullopt;
    }
    script.remove_prefix(close + 1);
  }
  return queued;
}

}  // namespace domavex::screenshots
