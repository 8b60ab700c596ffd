/*
 * Feeds byte strings to KeyDecoder and compares the PC keys that come out. Bytes go in through
 * Feed with a time in milliseconds, Settle lets time pass where an unfinished sequence has to be
 * decided, and TakeKey then empties the queue. The times are plain numbers chosen by the tests, so
 * the escape delay can be checked to the millisecond without waiting. A paste takes two steps: a
 * scan::Paste key in the queue, and its text fetched apart with TakePaste. Tables cover the
 * sequences of several terminals and character sets; the tests after them cover pastes, mode
 * reports, timing and discarding.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/text/cp437.h"

namespace domavex {

// Keys in failure messages as {code, scan}.
void PrintTo(const PcKey& key, std::ostream* out) {
  *out << "{" << int(key.code) << ", 0x" << std::hex << int(key.scan) << std::dec << "}";
}

namespace {

// A key without a character has code 0 and is told by its scan code; a typed character is the
// reverse, with scan 0. Keys are compared as a pair, so a decoder that filled in both fields would
// fail these tests.
constexpr PcKey Ext(uint8_t scanCode) { return {0, scanCode}; }
constexpr PcKey Char(uint8_t code) { return {code, 0}; }

// Empties the key queue in the order of typing. It leaves paste texts alone, so TakePaste can
// still be called afterwards.
std::vector<PcKey> Drain(KeyDecoder& decoder) {
  std::vector<PcKey> keys;
  while (auto key = decoder.TakeKey()) keys.push_back(*key);
  return keys;
}

// All bytes arrive at once, then the escape delay passes.
std::vector<PcKey> Decode(std::string_view bytes, const CharacterSet& set = CharacterSet::Utf8()) {
  KeyDecoder decoder(set);
  for (const char b : bytes) decoder.Feed(static_cast<uint8_t>(b), 0);
  // Without this a trailing ESC would still be waiting for the rest of a sequence and would be
  // missing from the result. 1000 has to stay at or above KeyDecoder::kEscapeDelayMs.
  decoder.Settle(1000);
  return Drain(decoder);
}

struct Case {
  const char* terminal;
  // A std::string because the control keys row has a zero byte in its middle, where a C string
  // would end. That byte is expected to give no key: ten bytes go in and nine keys come out.
  std::string bytes;
  std::vector<PcKey> keys;
};

// GoogleTest finds this by the argument's type and uses it to show a row by its name instead of
// dumping the object's bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.terminal; }

class KeyTable : public testing::TestWithParam<Case> {};

// Whole lists are compared, so a missing key, an extra one and a wrong order fail alike.
TEST_P(KeyTable, DecodesEveryKeyOfTheTerminal) {
  EXPECT_EQ(Decode(GetParam().bytes), GetParam().keys) << GetParam().terminal;
}

const PcKey kF[] = {Ext(scan::F1), Ext(scan::F2), Ext(scan::F3), Ext(scan::F4), Ext(scan::F5),
                    Ext(scan::F6), Ext(scan::F7), Ext(scan::F8), Ext(scan::F9), Ext(scan::F10)};
// The order is that of the final letters A, B, C, D in the arrow sequences. Rows using this list
// must send their arrows in the same order.
const std::vector<PcKey> kArrows = {Ext(scan::Up), Ext(scan::Down), Ext(scan::Right),
                                    Ext(scan::Left)};
// Rows using this list send Ins, Del, Home, End, PgUp, PgDn in this order, whatever sequences
// their terminal has for them.
const std::vector<PcKey> kEditing = {Ext(scan::Ins), Ext(scan::Del),  Ext(scan::Home),
                                     Ext(scan::End), Ext(scan::PgUp), Ext(scan::PgDn)};

// Strings key lists together in the order given. Taking vectors lets a row mix the named lists
// with a braced list of its own, such as {kF[0], kF[1]}.
std::vector<PcKey> Join(std::initializer_list<std::vector<PcKey>> parts) {
  std::vector<PcKey> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
const std::vector<PcKey> kAllF(std::begin(kF), std::end(kF));

// Modifiers are expected to be ignored: ESC [ 1 ; 5 A, Ctrl with Up, gives the same key as ESC [
// A. In the row of unknown sequences an x follows each one, so eight sequences must give exactly
// eight x keys; a byte leaking out of a sequence would show as a key too many. Tests are named by
// row number because GoogleTest allows no spaces or punctuation in such names, so a row inserted
// in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Terminals, KeyTable,
    testing::Values(
        Case{"xterm-256color",
             "\x1b[A\x1b[B\x1b[C\x1b[D"
             "\x1b[2~\x1b[3~\x1b[H\x1b[F\x1b[5~\x1b[6~"
             "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
             Join({kArrows, kEditing, kAllF})},
        Case{"xterm application mode",
             "\x1bOA\x1bOB\x1bOC\x1bOD"
             "\x1b[2~\x1b[3~\x1bOH\x1bOF\x1b[5~\x1b[6~",
             Join({kArrows, kEditing})},
        Case{"xterm with Ctrl, Shift and Alt",
             "\x1b[1;5A\x1b[1;2B\x1b[1;3C\x1b[1;6D"
             "\x1b[2;5~\x1b[3;2~\x1b[1;5H\x1b[1;5F"
             "\x1b[5;5~\x1b[6;3~\x1b[1;2P\x1b[1;5Q\x1b[1;2R\x1b[1;2S\x1bO2P",
             Join({kArrows, kEditing, {kF[0], kF[1], kF[2], kF[3], kF[0]}})},
        Case{"tmux-256color and screen",
             "\x1b[A\x1b[B\x1b[C\x1b[D"
             "\x1b[2~\x1b[3~\x1b[1~\x1b[4~\x1b[5~\x1b[6~"
             "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
             Join({kArrows, kEditing, kAllF})},
        Case{"linux console",
             "\x1b[A\x1b[B\x1b[C\x1b[D"
             "\x1b[2~\x1b[3~\x1b[1~\x1b[4~\x1b[5~\x1b[6~"
             "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
             Join({kArrows, kEditing, kAllF})},
        Case{"rxvt and vt220",
             "\x1bOa\x1bOb\x1bOc\x1bOd"
             "\x1b[2~\x1b[3~\x1b[7~\x1b[8~\x1b[5~\x1b[6~"
             "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
             Join({kArrows, kEditing, kAllF})},
        Case{"vt100 with the keypad transmitting",
             "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOP\x1bOQ\x1bOR\x1bOS\x1bOM\x1bOp\x1bOy",
             Join({kArrows, {kF[0], kF[1], kF[2], kF[3], Char(13), Char('0'), Char('9')}})},
        Case{"control keys",
             std::string("\r\x7f\x08\x03\x0f\t\x1b\n", 8) + std::string(1, '\0') + "a",
             {Char(13), Char(8), Char(8), Char(3), Char(15), Char(9), Char(27), Char(10),
              Char('a')}},
        Case{"unknown sequences are swallowed whole",
             "\x1b[25~x\x1b[Zx\x1b[201~x\x1b[1;5Xx\x1b[?1;2cx\x1bOzx\x1b[[Zx\x1b[5Ax",
             {Char('x'), Char('x'), Char('x'), Char('x'), Char('x'), Char('x'), Char('x'),
              Char('x')}},
        Case{"Alt with a letter gives no key, ESC twice gives two",
             "\x1bx\x1b\x1b",
             {Char(27), Char(27)}},
        Case{"a control byte breaks off a sequence and counts itself",
             "\x1b[1\r\x1b\r",
             {Char(13), Char(27), Char(13)}},
        Case{"an overlong sequence is swallowed up to its end",
             "\x1b[" + std::string(40, '1') + "~y",
             {Char('y')}}),
    [](const testing::TestParamInfo<Case>& row) { return "Row" + std::to_string(row.index); });

TEST(KeyDecoderUtf8, TypedCharactersBecomeTheirCodePage437Codes) {
  struct Utf8Case {
    std::string typed;
    std::string cp437;  // the codes expected, one key each
  };
  // Some literals are split after a hex escape because the next letter is itself a hex digit:
  // "\xc3a" would be read as one escape, not as the byte C3 and an a.
  const Utf8Case cases[] = {
      {"äöüÄÖÜß", std::string("äöüÄÖÜß"_cp)},
      {"é½£±°", std::string("é½£±°"_cp)},
      {"€☺x", "x"},  // not in code page 437 above ASCII: no key
      {"\xc3"
       "a",
       "a"},  // a lead byte broken off by ASCII
      {"\x80\xbf"
       "b",
       "b"},  // stray continuation bytes
      {"\xe2\x94"
       "\x1b[A",
       ""},  // broken off by a sequence (checked below)
  };
  for (const auto& c : cases) {
    std::string got;
    // Keys with code 0 are left out of the string, so the Up key of the last row does not appear
    // here and its expected text is empty.
    for (const PcKey key : Decode(c.typed)) {
      if (key.code != 0) got.push_back(static_cast<char>(key.code));
    }
    EXPECT_EQ(got, c.cp437) << c.typed;
  }
  // E2 94 are the first two bytes of a three-byte character. The ESC ends it without a key, and
  // must itself still begin the arrow's sequence.
  EXPECT_EQ(Decode("\xe2\x94\x1b[A"), std::vector<PcKey>{Ext(scan::Up)});
}

// A terminal of another character set sends its own bytes: each is
// decoded as the locale's set has it, one byte or several a character.
TEST(KeyDecoderCharacterSets, TypedCharactersAreReadInTheTerminalsSet) {
  struct SetCase {
    const char* set;
    std::string typed;
    std::vector<PcKey> keys;
  };
  // The expected codes are those of code page 437, not the bytes sent: Ü arrives as DC in
  // ISO-8859-1 and must come out as 9A. Characters code page 437 lacks give no key and must not
  // disturb the next one.
  const SetCase cases[] = {
      {"ISO-8859-1",
       "\xdc"
       "bergr\xf6\xdf"
       "e mit",
       {Char(0x9A), Char('b'), Char('e'), Char('r'), Char('g'), Char('r'), Char(0x94), Char(0xE1),
        Char('e'), Char(' '), Char('m'), Char('i'), Char('t')}},
      {"ISO-8859-1", "\xa4\xe4\x1b[A", {Char(0x84), Ext(scan::Up)}},  // ¤ is no key
      {"ISO-8859-15", "\xa4\xe4", {Char(0x84)}},                      // nor is €
      {"KOI8-R", "\xa5\xc1\xa0", {Char(0xC9), Char(0xCD)}},  // ╔, Cyrillic а no key, ═
      {"EUC-JP",
       "\xa6\xc1"
       "a",
       {Char(0xE0), Char('a')}},                    // α in two bytes
      {"EUC-JP", "\xa6\x1b[B", {Ext(scan::Down)}},  // broken off by a key
  };
  for (const SetCase& c : cases) {
    const auto set = CharacterSet::Named(c.set);
    // Asserted rather than expected, since the set is dereferenced in the next line.
    ASSERT_TRUE(set) << c.set;
    EXPECT_EQ(Decode(c.typed, *set), c.keys) << c.set << " " << c.typed;
  }
}

// A Latin-1 byte arrives whole: no escape delay holds it back.
TEST(KeyDecoderCharacterSets, ASingleByteCharacterIsAKeyAtOnce) {
  KeyDecoder decoder(*CharacterSet::Named("ISO-8859-1"));
  decoder.Feed(0xE4, 0);
  // No deadline means that nothing is pending. The key is then drained without any call of Settle.
  EXPECT_EQ(decoder.SettleDeadline(), std::nullopt);
  EXPECT_EQ(Drain(decoder), std::vector<PcKey>{Char(0x84)});
}

TEST(KeyDecoderCharacterSets, APasteIsReadInTheTerminalsSet) {
  KeyDecoder decoder(*CharacterSet::Named("ISO-8859-1"));
  for (const char b : std::string_view("\x1b[200~L\xe4nge\xa4\x1b[201~")) {
    decoder.Feed(static_cast<uint8_t>(b), 0);
  }
  EXPECT_EQ(Drain(decoder), std::vector<PcKey>{Ext(scan::Paste)});
  // The currency sign A4 is not in code page 437. In a paste such a character leaves a zero byte,
  // whereas typed it gives no key at all.
  EXPECT_EQ(decoder.TakePaste(), Text("Länge"_cp) + std::string(1, '\0'));
}

struct Pasted {
  std::vector<PcKey> keys;
  std::vector<std::string> pastes;  // the text of each scan::Paste
};

// Like Decode, but collects the paste texts too. The clock is advanced before each byte, so the
// first one comes at msPerByte; with 0 the whole input arrives at once.
Pasted DecodePastes(std::string_view bytes, uint64_t msPerByte = 0) {
  KeyDecoder decoder;
  uint64_t now = 0;
  for (const char b : bytes) decoder.Feed(static_cast<uint8_t>(b), now += msPerByte);
  decoder.Settle(now + 1000);
  Pasted got;
  while (auto key = decoder.TakeKey()) {
    got.keys.push_back(*key);
    // The text is fetched as soon as its key is taken, before the next key, so that the texts
    // stand in the order of their paste keys.
    if (*key == Ext(scan::Paste)) got.pastes.push_back(decoder.TakePaste());
  }
  return got;
}

TEST(KeyDecoderPaste, ABracketedPasteIsOneKeyWithItsText) {
  struct PasteCase {
    const char* name;
    std::string bytes;
    uint64_t msPerByte;
    std::vector<PcKey> keys;
    std::vector<std::string> pastes;
  };
  const std::string big(5000, 'x');
  // Between the markers ESC is text unless it begins the end marker: in the second row the last
  // ESC stands right before ESC [ 201 ~ and is kept. The euro sign's three bytes become a single
  // zero byte. Of the 5000 characters of the long paste 4095 remain, and a zero byte marks the
  // cut, 4096 bytes in all.
  const PasteCase cases[] = {
      {"text with line ends",
       "a\x1b[200~Name\r\nzwei\x1b[201~b",
       0,
       {Char('a'), Ext(scan::Paste), Char('b')},
       {"Name\r\nzwei"}},
      {"keys inside are text",
       "\x1b[200~\x1b[A\x1bOP\x1b\x1b[201~",
       0,
       {Ext(scan::Paste)},
       {"\x1b[A\x1bOP\x1b"}},
      {"UTF-8 as code page 437, a character it lacks as 0",
       "\x1b[200~\xc3\xa4\xe2\x82\xac\x1b[201~",
       0,
       {Ext(scan::Paste)},
       {std::string("\x84\0", 2)}},
      {"two pastes keep their own texts",
       "\x1b[200~a\x1b[201~\x1b[200~b\x1b[201~",
       0,
       {Ext(scan::Paste), Ext(scan::Paste)},
       {"a", "b"}},
      {"a long paste is cut, its end marked",
       "\x1b[200~" + big + "\x1b[201~",
       0,
       {Ext(scan::Paste)},
       {std::string(4095, 'x') + std::string(1, '\0')}},
  };
  for (const PasteCase& c : cases) {
    const Pasted got = DecodePastes(c.bytes, c.msPerByte);
    EXPECT_EQ(got.keys, c.keys) << c.name;
    EXPECT_EQ(got.pastes, c.pastes) << c.name;
  }
}

// The text comes as slowly as it likes: no escape delay cuts it off.
TEST(KeyDecoderPaste, ASlowPasteIsWaitedForToItsEnd) {
  KeyDecoder decoder;
  uint64_t now = 0;
  // Each call delivers its bytes at one moment, then lets a second pass and settles, which would
  // end an ordinary sequence.
  const auto feed = [&](std::string_view bytes) {
    for (const char b : bytes) decoder.Feed(static_cast<uint8_t>(b), now);
    now += 1000;
    decoder.Settle(now);
  };
  feed("\x1b[200~");
  feed("a\x1b");
  // The ESC just fed could be the start of the end marker, yet it sets no deadline. The b fed next
  // shows that it was text.
  EXPECT_EQ(decoder.SettleDeadline(), std::nullopt);
  feed("b");
  // The paste key is queued when the end marker comes, not when the paste begins.
  EXPECT_FALSE(decoder.HasKey());
  feed("\x1b[201~");
  EXPECT_EQ(Drain(decoder), std::vector<PcKey>{Ext(scan::Paste)});
  EXPECT_EQ(decoder.TakePaste(),
            "a\x1b"
            "b");
}

// Discarding is switched off in the middle of the paste, but what counts is when it began: the c
// after the switch is dropped too, and the d behind the end marker is the first key kept.
TEST(KeyDecoderPaste, APasteBegunWhileDiscardingIsDroppedWhole) {
  KeyDecoder decoder;
  decoder.SetDiscarding(true);
  for (const char b : std::string_view("\x1b[200~ab")) decoder.Feed(static_cast<uint8_t>(b), 0);
  decoder.SetDiscarding(false);
  for (const char b : std::string_view("c\x1b[201~d")) decoder.Feed(static_cast<uint8_t>(b), 0);
  EXPECT_EQ(Drain(decoder), std::vector<PcKey>{Char('d')});
  EXPECT_TRUE(decoder.TakeDiscarded());
  EXPECT_EQ(decoder.TakePaste(), "");
}

TEST(KeyDecoderModes, TheAlternateScrollReportIsKeptAndIsNoKey) {
  struct ReportCase {
    std::string bytes;
    std::optional<bool> report;
  };
  // In the terminal's answer the number after the semicolon is the mode's state: 1 and 3 mean set,
  // 2 and 4 reset, the higher of each pair permanently so.
  const ReportCase cases[] = {
      {"", std::nullopt},
      {"\x1b[?1007;1$y", true},
      {"\x1b[?1007;3$y", true},
      {"\x1b[?1007;2$y", false},
      {"\x1b[?1007;4$y", false},
      {"\x1b[?1007;0$y", std::nullopt},  // the terminal does not know the mode
      {"\x1b[?1000;1$y", std::nullopt},  // another mode's
  };
  for (const ReportCase& c : cases) {
    // A fresh decoder for each row, as a report kept from the row before would hide a missing one.
    KeyDecoder decoder;
    // The x shows that the report was swallowed to its last byte and that typing goes on normally
    // after it.
    for (const char b : c.bytes + "x") decoder.Feed(static_cast<uint8_t>(b), 0);
    EXPECT_EQ(decoder.AlternateScrollReport(), c.report) << c.bytes;
    EXPECT_EQ(Drain(decoder), std::vector<PcKey>{Char('x')}) << c.bytes;
  }
}

TEST(KeyDecoderTiming, LoneEscIsTheEscKeyOnlyAfterTheDelay) {
  KeyDecoder decoder;
  decoder.Feed(0x1B, 100);
  EXPECT_EQ(decoder.SettleDeadline(), 100 + KeyDecoder::kEscapeDelayMs);
  // One millisecond before the deadline the ESC is still undecided; at the deadline itself it
  // becomes the key.
  decoder.Settle(100 + KeyDecoder::kEscapeDelayMs - 1);
  EXPECT_FALSE(decoder.HasKey());
  decoder.Settle(100 + KeyDecoder::kEscapeDelayMs);
  EXPECT_EQ(Drain(decoder), std::vector<PcKey>{Char(27)});
  EXPECT_EQ(decoder.SettleDeadline(), std::nullopt);
}

TEST(KeyDecoderTiming, SequenceBytesWithinTheDelayOfEachOtherMakeOneKey) {
  KeyDecoder decoder;
  // The delay runs from the latest byte, not from the ESC. Both gaps are one millisecond short of
  // it, though A comes two gaps after the ESC.
  const uint64_t step = KeyDecoder::kEscapeDelayMs - 1;
  decoder.Feed(0x1B, 0);
  decoder.Feed('[', step);
  decoder.Feed('A', 2 * step);
  EXPECT_EQ(Drain(decoder), std::vector<PcKey>{Ext(scan::Up)});
}

TEST(KeyDecoderTiming, ByteAfterTheDelayIsAKeyOfItsOwn) {
  KeyDecoder decoder;
  decoder.Feed(0x1B, 0);
  // Settle is not called here: Feed must itself notice from the time that the ESC has run out. A
  // gap equal to the delay is already too long, so O and P are letters and not the rest of F1.
  decoder.Feed('O', KeyDecoder::kEscapeDelayMs);
  decoder.Feed('P', KeyDecoder::kEscapeDelayMs);
  EXPECT_EQ(Drain(decoder), (std::vector<PcKey>{Char(27), Char('O'), Char('P')}));
}

// Unlike a lone ESC, a sequence cut short gives no key at all, not even Esc. The A that follows
// later must count as a letter and not as the sequence's final byte.
TEST(KeyDecoderTiming, UnfinishedSequenceIsDroppedAfterTheDelay) {
  KeyDecoder decoder;
  decoder.Feed(0x1B, 0);
  decoder.Feed('[', 0);
  decoder.Feed('1', 0);
  decoder.Settle(KeyDecoder::kEscapeDelayMs);
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed('A', 2 * KeyDecoder::kEscapeDelayMs);
  EXPECT_EQ(Drain(decoder), std::vector<PcKey>{Char('A')});
}

// While discarding (the terminal too small to show the screen) keys are
// dropped whole; each is decided by when its first byte came.
TEST(KeyDecoderDiscarding, KeysBegunWhileDiscardingAreDroppedWhole) {
  struct Step {
    bool discarding;
    std::string bytes;
  };
  struct DiscardCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<PcKey> kept;
    // Whether TakeDiscarded should report a loss. The one row setting it to false loses nothing,
    // since its sequence began before discarding did.
    bool dropped = true;
  };
  // In the last row C3 arrives while discarding and A4, which completes the ä, after it; the
  // character goes by its first byte and is dropped.
  const DiscardCase cases[] = {
      {"typed keys, Enter and a function key", {{true, "Qname\r\x1bOP"}}, {}},
      {"keys queued before stay",
       {{false, "ab"}, {true, "cd"}, {false, "e"}},
       {Char('a'), Char('b'), Char('e')}},
      {"a sequence begun while discarding is dropped with its rest",
       {{true, "\x1b["}, {false, "Ax"}},
       {Char('x')}},
      {"a sequence begun before is kept", {{false, "\x1b["}, {true, "A"}}, {Ext(scan::Up)}, false},
      {"a lone ESC begun while discarding, settled after", {{true, "\x1b"}, {false, ""}}, {}},
      {"a character split across the change", {{true, "\xc3"}, {false, "\xa4"}}, {}},
  };
  for (const DiscardCase& c : cases) {
    KeyDecoder decoder;
    for (const Step& step : c.steps) {
      decoder.SetDiscarding(step.discarding);
      for (const char b : step.bytes) decoder.Feed(static_cast<uint8_t>(b), 0);
    }
    // Decides the lone ESC of its row when discarding is already off. It must be dropped all the
    // same, because it came while discarding was on.
    decoder.Settle(1000);
    EXPECT_EQ(Drain(decoder), c.kept) << c.name;
    EXPECT_EQ(decoder.TakeDiscarded(), c.dropped) << c.name;
    EXPECT_FALSE(decoder.TakeDiscarded()) << c.name << ": taking it clears it";
  }
}

}  // namespace
}  // namespace domavex
