#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <utility>

#include "platform/terminal/key_sequences.h"
#include "platform/text/cp437.h"

namespace domavex {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr PcKey kEscKey{kEsc, 0};

constexpr std::string_view kPasteStart = "\x1b[200~", kPasteEnd = "\x1b[201~";
// More than any field holds: the rest of a longer paste is dropped.
constexpr size_t kPasteLimit = 4096;

// The code page 437 text of pasted bytes; a character it lacks, or bytes
// that are none of the set's, become 0, a control byte that the editor
// drops as it drops a line end.
std::string PastedText(const CharacterReader& reader, std::string_view bytes) {
  std::string text;
  while (!bytes.empty()) {
    const auto read = reader.First(bytes);
    const bool character = read.outcome == CharacterReader::Outcome::Character;
    const auto code = character ? UnicodeToCp437(read.unicode) : std::nullopt;
    text.push_back(static_cast<char>(code.value_or(0)));
    bytes.remove_prefix(character ? read.length : 1);
  }
  return text;
}

// The terminal's answer to a request for the alternate-scroll mode: 1
// (or 3, permanently) set, 2 (or 4) reset, 0 not known.
std::optional<bool> AlternateScrollIn(std::string_view sequence) {
  constexpr std::string_view kStart = "\x1b[?1007;";
  if (!sequence.starts_with(kStart) || !sequence.ends_with("$y") ||
      sequence.size() != kStart.size() + 3) {
    return std::nullopt;
  }
  switch (sequence[kStart.size()]) {
    case '1':
    case '3':
      return true;
    case '2':
    case '4':
      return false;
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyDecoder::KeyDecoder(const CharacterSet& set) : reader_(set) {}

void KeyDecoder::Feed(uint8_t byte, uint64_t nowMs) {
  Settle(nowMs);
  lastByteMs_ = nowMs;
  if (pasting_) return FeedPaste(byte);
  if (escape_.empty() && character_.empty() && !skipping_) keyDiscarded_ = discarding_;
  if (skipping_) {
    skipping_ = !(byte >= 0x40 && byte <= 0x7E);
    return;
  }
  if (!escape_.empty()) {
    FeedEscape(byte);
  } else if (!character_.empty() || byte >= 0x80) {
    FeedCharacter(byte);
  } else {
    FeedPlain(byte);
  }
}

void KeyDecoder::FeedPlain(uint8_t byte) {
  switch (byte) {
    case kEsc:
      escape_.assign(1, '\x1b');
      break;
    case 0x00:  // code 0 means an extended key follows; a NUL is no key
      break;
    case 0x7F:  // the Backspace key of most terminals
      Emit({8, 0});
      break;
    default:  // Ctrl+C and Ctrl+O arrive here as 3 and 15
      Emit({byte, 0});
  }
}

void KeyDecoder::FeedEscape(uint8_t byte) {
  if (escape_.size() == 1 && byte == kEsc) {  // ESC pressed twice
    Emit(kEscKey);
    return;
  }
  escape_.push_back(static_cast<char>(byte));
  if (IsCompleteSequence(escape_)) {
    FinishSequence();
    return;
  }
  if (CanContinueSequence(escape_)) return;
  const bool overlong = byte >= 0x20 && byte < 0x7F && escape_.size() > 2;
  const bool altKey = escape_.size() == 2 && byte >= 0x20 && byte < 0x7F;
  const bool lone = escape_.size() == 2;
  escape_.clear();
  if (overlong) {
    skipping_ = true;  // swallow the rest of it too
  } else if (!altKey) {
    // A control or non-ASCII byte cannot be part of a sequence: it is a
    // key of its own, after the ESC when the ESC stood alone.
    if (lone) Emit(kEscKey);
    Feed(byte, lastByteMs_);
  }
  // Alt with a key (ESC x) is no PC key: swallowed.
}

void KeyDecoder::FinishSequence() {
  if (escape_ == kPasteStart) {
    pasting_ = true;
    paste_.clear();
    pasteTail_.clear();
    pasteLength_ = 0;
  } else if (const auto report = AlternateScrollIn(escape_)) {
    alternateScroll_ = report;
  } else if (const auto key = LookUpSequence(escape_)) {
    Emit(*key);
  }
  escape_.clear();
}

// A paste's bytes are text, whatever they hold, up to its end; what goes
// past the limit is dropped, the last character kept marked as one that
// does not fit.
void KeyDecoder::FeedPaste(uint8_t byte) {
  const char c = static_cast<char>(byte);
  if (paste_.size() < kPasteLimit + kPasteEnd.size()) paste_.push_back(c);
  ++pasteLength_;
  pasteTail_.push_back(c);
  if (pasteTail_.size() > kPasteEnd.size()) pasteTail_.erase(0, 1);
  if (pasteTail_ != kPasteEnd) return;
  const size_t length = pasteLength_ - kPasteEnd.size();
  paste_.resize(std::min(length, kPasteLimit));
  if (length > kPasteLimit) paste_.back() = '\0';
  pasting_ = false;
  Emit({0, scan::Paste});
  if (!keyDiscarded_) pastes_.push_back(PastedText(reader_, paste_));
}

void KeyDecoder::FeedCharacter(uint8_t byte) {
  character_.push_back(static_cast<char>(byte));
  const auto read = reader_.First(character_);
  switch (read.outcome) {
    case CharacterReader::Outcome::Incomplete:
      return;
    case CharacterReader::Outcome::Invalid: {
      // Broken off by its last byte: the bytes before go, and the last
      // may begin a key of its own. A lone byte that begins none goes.
      const bool brokenOff = character_.size() > 1;
      character_.clear();
      if (brokenOff) Feed(byte, lastByteMs_);
      return;
    }
    case CharacterReader::Outcome::Character:
      break;
  }
  character_.clear();
  // Only characters beyond ASCII come this way; those code page 437 lacks
  // are no key.
  if (const auto code = UnicodeToCp437(read.unicode); code && *code >= 0x80) Emit({*code, 0});
}

void KeyDecoder::Settle(uint64_t nowMs) {
  const auto deadline = SettleDeadline();
  if (!deadline || nowMs < *deadline) return;
  if (escape_.size() == 1) Emit(kEscKey);
  escape_.clear();
  character_.clear();
  skipping_ = false;
}

// A paste is waited for to its end, however slowly it comes.
std::optional<uint64_t> KeyDecoder::SettleDeadline() const {
  if (pasting_ || (escape_.empty() && character_.empty() && !skipping_)) return std::nullopt;
  return lastByteMs_ + kEscapeDelayMs;
}

void KeyDecoder::Emit(PcKey key) {
  if (keyDiscarded_) {
    discarded_ = true;
  } else {
    keys_.push_back(key);
  }
}

bool KeyDecoder::TakeDiscarded() {
  const bool discarded = discarded_;
  discarded_ = false;
  return discarded;
}

std::optional<PcKey> KeyDecoder::TakeKey() {
  if (keys_.empty()) return std::nullopt;
  const PcKey key = keys_.front();
  keys_.pop_front();
  if (key == PcKey{0, scan::Paste}) {
    taken_ = std::move(pastes_.front());
    pastes_.pop_front();
  }
  return key;
}

std::string KeyDecoder::TakePaste() { return std::exchange(taken_, {}); }

}  // namespace domavex
