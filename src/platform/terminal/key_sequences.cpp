#include "platform/terminal/key_sequences.h"

#include <array>
#include <string>

namespace domavex {
namespace {

constexpr PcKey Extended(uint8_t scanCode) { return {0, scanCode}; }

struct Sequence {
  std::string_view bytes;
  PcKey key;
};

// Sequences after normalisation (see Normalise): modifier parameters are
// gone, and "ESC [ 1 X" is written "ESC [ X".
constexpr std::array kSequences = {
    // Cursor keys: ANSI mode (xterm, tmux, screen, linux) and application
    // mode (vt100 with the keypad transmitting, xterm after smkx).
    Sequence{"\x1b[A", Extended(scan::Up)},
    Sequence{"\x1b[B", Extended(scan::Down)},
    Sequence{"\x1b[C", Extended(scan::Right)},
    Sequence{"\x1b[D", Extended(scan::Left)},
    Sequence{"\x1bOA", Extended(scan::Up)},
    Sequence{"\x1bOB", Extended(scan::Down)},
    Sequence{"\x1bOC", Extended(scan::Right)},
    Sequence{"\x1bOD", Extended(scan::Left)},
    // rxvt: Ctrl with the cursor keys.
    Sequence{"\x1bOa", Extended(scan::Up)},
    Sequence{"\x1bOb", Extended(scan::Down)},
    Sequence{"\x1bOc", Extended(scan::Right)},
    Sequence{"\x1bOd", Extended(scan::Left)},
    // Home and End: xterm (CSI and SS3), tmux/screen/linux/vt220 (1~ 4~),
    // rxvt (7~ 8~).
    Sequence{"\x1b[H", Extended(scan::Home)},
    Sequence{"\x1bOH", Extended(scan::Home)},
    Sequence{"\x1b[1~", Extended(scan::Home)},
    Sequence{"\x1b[7~", Extended(scan::Home)},
    Sequence{"\x1b[F", Extended(scan::End)},
    Sequence{"\x1bOF", Extended(scan::End)},
    Sequence{"\x1b[4~", Extended(scan::End)},
    Sequence{"\x1b[8~", Extended(scan::End)},
    // The editing block, the same on all of them.
    Sequence{"\x1b[2~", Extended(scan::Ins)},
    Sequence{"\x1b[3~", Extended(scan::Del)},
    Sequence{"\x1b[5~", Extended(scan::PgUp)},
    Sequence{"\x1b[6~", Extended(scan::PgDn)},
    // F1-F4: vt100 PF keys and xterm (SS3), xterm with a modifier (CSI 1;m P),
    // rxvt and old xterm (11~-14~), the Linux console (ESC [ [ A-E for F1-F5).
    Sequence{"\x1bOP", Extended(scan::F1)},
    Sequence{"\x1bOQ", Extended(scan::F2)},
    Sequence{"\x1bOR", Extended(scan::F3)},
    Sequence{"\x1bOS", Extended(scan::F4)},
    Sequence{"\x1b[P", Extended(scan::F1)},
    Sequence{"\x1b[Q", Extended(scan::F2)},
    Sequence{"\x1b[R", Extended(scan::F3)},
    Sequence{"\x1b[S", Extended(scan::F4)},
    Sequence{"\x1b[11~", Extended(scan::F1)},
    Sequence{"\x1b[12~", Extended(scan::F2)},
    Sequence{"\x1b[13~", Extended(scan::F3)},
    Sequence{"\x1b[14~", Extended(scan::F4)},
    Sequence{"\x1b[[A", Extended(scan::F1)},
    Sequence{"\x1b[[B", Extended(scan::F2)},
    Sequence{"\x1b[[C", Extended(scan::F3)},
    Sequence{"\x1b[[D", Extended(scan::F4)},
    Sequence{"\x1b[[E", Extended(scan::F5)},
    // F5-F10: common to all with function keys beyond the PF keys.
    Sequence{"\x1b[15~", Extended(scan::F5)},
    Sequence{"\x1b[17~", Extended(scan::F6)},
    Sequence{"\x1b[18~", Extended(scan::F7)},
    Sequence{"\x1b[19~", Extended(scan::F8)},
    Sequence{"\x1b[20~", Extended(scan::F9)},
    Sequence{"\x1b[21~", Extended(scan::F10)},
    // The numeric keypad in application mode (vt100, xterm): Enter and digits.
    Sequence{"\x1bOM", PcKey{13, 0}},
    Sequence{"\x1bOp", PcKey{'0', 0}},
    Sequence{"\x1bOq", PcKey{'1', 0}},
    Sequence{"\x1bOr", PcKey{'2', 0}},
    Sequence{"\x1bOs", PcKey{'3', 0}},
    Sequence{"\x1bOt", PcKey{'4', 0}},
    Sequence{"\x1bOu", PcKey{'5', 0}},
    Sequence{"\x1bOv", PcKey{'6', 0}},
    Sequence{"\x1bOw", PcKey{'7', 0}},
    Sequence{"\x1bOx", PcKey{'8', 0}},
    Sequence{"\x1bOy", PcKey{'9', 0}},
};

constexpr size_t kLongestSequence = 32;

bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }
bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsLinuxFunctionKey(std::string_view s) { return s.size() >= 3 && s[1] == '[' && s[2] == '['; }

// The sequence with its modifier parameters dropped; empty when it carries
// intermediate bytes or parameters no key has.
std::string Normalise(std::string_view s) {
  if (IsLinuxFunctionKey(s)) return std::string(s);
  const char final = s.back();
  const std::string_view parameters = s.substr(2, s.size() - 3);
  for (const char c : parameters) {
    if (!IsParameterByte(c)) return {};
  }
  // SS3 modifiers (ESC O 5 A, ESC O 1;2 P) are dropped whole.
  if (s[1] == 'O') return std::string("\x1bO") + final;
  std::string_view first = parameters.substr(0, parameters.find(';'));
  if (final != '~' && first == "1") first = {};
  if (final != '~' && !first.empty()) return {};
  return std::string("\x1b[").append(first).append(1, final);
}

}  // namespace

bool IsCompleteSequence(std::string_view s) {
  if (s.size() < 3 || s[0] != '\x1b' || (s[1] != '[' && s[1] != 'O')) return false;
  if (IsLinuxFunctionKey(s)) return s.size() == 4;
  return IsFinalByte(s.back());
}

bool CanContinueSequence(std::string_view s) {
  if (s.empty() || s[0] != '\x1b' || s.size() >= kLongestSequence) return false;
  if (s.size() == 1) return true;
  if (s[1] != '[' && s[1] != 'O') return false;
  if (IsLinuxFunctionKey(s)) return s.size() < 4;
  for (size_t i = 2; i < s.size(); ++i) {
    if (!IsParameterByte(s[i]) && !IsIntermediateByte(s[i])) return false;
  }
  return true;
}

std::optional<PcKey> LookUpSequence(std::string_view sequence) {
  if (!IsCompleteSequence(sequence)) return std::nullopt;
  const std::string normal = Normalise(sequence);
  for (const Sequence& entry : kSequences) {
    if (entry.bytes == normal) return entry.key;
  }
  return std::nullopt;
}

}  // namespace domavex
