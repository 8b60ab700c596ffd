// The result of the last key interaction, read by every page and loop.
#pragma once

#include <cstdint>

namespace domavex {

enum class KeyState : uint8_t {
  Accept = 0,
  Next = 1,
  Back = 2,
  Escape = 3,
  Help = 4,
  ListCodes = 5,
  PrinterSelect = 6,
  Info = 7,
  EndKey = 10,
};

constexpr bool IsHelpRequest(KeyState k) { return k == KeyState::Help; }
constexpr bool IsPlainKey(KeyState k) {
  return k != KeyState::Help && k != KeyState::ListCodes && k != KeyState::Info;
}
constexpr bool IsBackRequest(KeyState k) { return k == KeyState::Back; }
constexpr bool IsEndRequest(KeyState k) { return k == KeyState::Escape || k == KeyState::EndKey; }

}  // namespace domavex
