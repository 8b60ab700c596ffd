// Turns the bytes a terminal sends into PC keys. Every terminal's escape
// sequences are looked up in one table (key_sequences.cpp); a typed
// character arrives in the terminal's character set (the locale's) and
// becomes its code page 437 code. Time is given by the
// caller, so a lone ESC can be told from the start of a sequence without a
// real clock. A bracketed paste (ESC [ 200 ~ ... ESC [ 201 ~) is one key,
// scan::Paste, with its text beside it; and the terminal's report of its
// alternate-scroll mode is kept, not taken for a key.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/terminal/terminal_device.h"
#include "platform/text/character_set.h"

namespace domavex {

class KeyDecoder {
 public:
  // How long an ESC waits for the rest of a sequence before it counts as
  // the ESC key, and an unfinished sequence is dropped.
  static constexpr uint64_t kEscapeDelayMs = 40;

  explicit KeyDecoder(const CharacterSet& set = CharacterSet::Utf8());

  void Feed(uint8_t byte, uint64_t nowMs);
  // Settles an ESC or a sequence left unfinished for the escape delay.
  void Settle(uint64_t nowMs);

  // While on, every key that begins is dropped instead of queued: the
  // screen it would act on is not shown. A key decides by the state when
  // its first byte came, whenever it is finished; keys already queued
  // stay.
  void SetDiscarding(bool discarding) { discarding_ = discarding; }
  // Whether a key was dropped since the last call.
  bool TakeDiscarded();

  bool HasKey() const { return !keys_.empty(); }
  std::optional<PcKey> TakeKey();
  // The text of the paste that TakeKey gave last as scan::Paste.
  std::string TakePaste();
  // What the terminal reported of its alternate-scroll mode (ESC [ ? 1007
  // ; n $ y): true set, false reset, empty before a report.
  std::optional<bool> AlternateScrollReport() const { return alternateScroll_; }
  // When Settle will next change something; empty when nothing is pending.
  std::optional<uint64_t> SettleDeadline() const;

 private:
  void FeedPlain(uint8_t byte);
  void FeedEscape(uint8_t byte);
  void FeedCharacter(uint8_t byte);
  void FinishSequence();
  void FeedPaste(uint8_t byte);
  void Emit(PcKey key);

  std::deque<PcKey> keys_;
  std::deque<std::string> pastes_;  // the text of each scan::Paste queued
  std::string taken_;               // that of the last one taken
  bool pasting_ = false;
  std::string paste_;      // the paste's bytes so far, up to the limit
  std::string pasteTail_;  // its last bytes, for its end
  size_t pasteLength_ = 0;
  std::optional<bool> alternateScroll_;
  std::string escape_;  // an escape sequence so far, ESC included
  CharacterReader reader_;
  std::string character_;  // a character of several bytes so far
  bool skipping_ = false;  // dropping an overlong sequence up to its end
  uint64_t lastByteMs_ = 0;
  bool discarding_ = false;
  bool keyDiscarded_ = false;  // the key being decoded began while discarding
  bool discarded_ = false;     // a key was dropped since TakeDiscarded
};

}  // namespace domavex
