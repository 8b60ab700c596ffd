#include "form/help/help_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "form/ui/ui.h"
#include "platform/files/program_location.h"

#ifndef DOMAVEX_DATA_FROM_BINDIR
#error "DOMAVEX_DATA_FROM_BINDIR names the installed data directory as seen from the program's"
#endif

namespace domavex {
namespace {

constexpr size_t kMarkerStart = 8;   // characters 9 to 12
constexpr size_t kPageCountAt = 13;  // character 14
constexpr int kWrapsBeforeMessage = 5;
// A small file is passed through many times a second: the reminder of a
// long search comes no sooner than this after the one before, so that its
// message stays readable and the bell does not ring on and on.
constexpr uint64_t kReminderIntervalMs = 2000;
// A key that is in the file is found before the second return to the start.
constexpr int kPlainWrapLimit = 2;

constexpr std::string_view kLongSearchMessage =
    "Falls Suche nach Hilfetext zu lang, Abbruch mit ESC";
constexpr std::string_view kAbortMessage =
    "Suche abgebrochen, möglicherweise fehlt Hilfedatei oder ist fehlerhaft"_cp;
constexpr std::array<std::string_view, 4> kMarkerTexts = {"##0*", "##1*", "##2*", "##3*"};

bool StartsWith(const Text& line, std::string_view prefix) {
  return std::string_view(line).substr(0, prefix.size()) == prefix;
}

void AppendTwoDigits(Text& key, int number) {
  key += number < 10 ? ' ' : static_cast<char>('0' + number / 10 % 10);
  key += static_cast<char>('0' + number % 10);
}

// A file that cannot be read any more is closed, so that every later
// lookup gives up at once instead of failing again.
bool AtFileEnd(HelpState& help) {
  try {
    return help.file.AtEnd();
  } catch (const RunTimeError&) {
    help.file.Close();
    return true;
  }
}

void ShowLongSearch(Ui& ui, HelpState& help) {
  ShowStatusMessage(ui, "");
  Beep(ui);
  help.searchTooLong = true;
  ShowStatusMessage(ui, kLongSearchMessage);
  // The search goes on without a wait: show the message now.
  ui.console.Present();
  help.searchWraps = 0;
}

// Every sixth return to the start is the earliest point of a reminder; the
// count stays there until the interval since the last one has passed.
void CountWrap(Ui& ui, HelpState& help, std::optional<uint64_t>& lastReminderMs) {
  if (help.searchWraps <= kWrapsBeforeMessage) ++help.searchWraps;
  if (help.searchWraps <= kWrapsBeforeMessage) return;
  const uint64_t now = ui.console.NowMilliseconds();
  if (lastReminderMs && now - *lastReminderMs < kReminderIntervalMs) return;
  lastReminderMs = now;
  ShowLongSearch(ui, help);
}

// Opens the file again at its start, as at start-up. False when it has
// gone or cannot be opened any more.
bool ReturnToStart(HelpState& help) {
  IoResult ignored;
  return OpenHelpFileAt(help, help.path, ignored);
}

void ShowAbortMessage(Ui& ui) {
  ShowStatusMessage(ui, "");
  ShowStatusMessage(ui, kAbortMessage);
}

void TakePageCount(HelpState& help) {
  if (help.helpLine.size() <= kPageCountAt) return;
  const char count = help.helpLine[kPageCountAt];
  if (count >= '0' && count <= '8') help.pageCountText = Text(1, count);
}

}  // namespace

bool OpenHelpFileAt(HelpState& help, const std::string& path, IoResult& result) {
  if (!help.file.OpenPathGuarded(path, result)) return false;
  help.path = path;
  help.helpLine.clear();
  return true;
}

std::vector<std::string> HelpFileCandidates(const std::string& programDirectory) {
  std::vector<std::string> candidates = {kHelpFileName};
  const auto shipped = ShippedPlaces(programDirectory, kHelpFileName,
                                     std::string(DOMAVEX_DATA_FROM_BINDIR "/") + kHelpFileName);
  candidates.insert(candidates.end(), shipped.begin(), shipped.end());
  return candidates;
}

bool OpenHelpFile(HelpState& help, IoResult& result) {
  int hereCode = 0;
  for (const std::string& path : HelpFileCandidates(ProgramDirectory())) {
    if (OpenHelpFileAt(help, path, result)) return true;
    const int code = result.Take();
    if (path == kHelpFileName) hereCode = code;
  }
  result.Set(hereCode);
  return false;
}

void CloseHelpFile(HelpState& help) { help.file.Close(); }

Text HelpKey(int topic, int field, int page) {
  Text key = "##";
  AppendTwoDigits(key, topic);
  AppendTwoDigits(key, field);
  AppendTwoDigits(key, page);
  return key;
}

bool ReadHelpLine(HelpState& help) {
  help.helpLine.clear();
  if (!help.file.IsOpen()) return false;
  std::array<uint8_t, kHelpRecordSize> record{};
  size_t got = 0;
  try {
    got = help.file.Read(record.data(), record.size());
  } catch (const RunTimeError&) {
    help.file.Close();
    return false;
  }
  if (got < record.size()) return false;
  const size_t length = std::min<size_t>(record[0], kHelpLineLimit);
  help.helpLine.assign(reinterpret_cast<const char*>(record.data() + 1), length);
  return true;
}

namespace {

// True when helpLine holds the key line. The watched form ends early when a
// key is waiting; both forms give up when the file cannot be read, and the
// plain form also after its second return to the start. The watched
// form's reminder of a long search (beep and message) comes after every
// sixth return to the start, at most once in two seconds.
bool SeekHelpKey(Ui& ui, HelpState& help, int topic, int field, int page, bool watched) {
  const Text key = HelpKey(topic, field, page);
  int plainWraps = 0;
  std::optional<uint64_t> lastReminderMs;
  for (;;) {
    if (StartsWith(help.helpLine, key)) return true;
    if (watched && ui.console.IsKeyWaiting()) return false;
    if (!help.file.IsOpen()) return false;
    ReadHelpLine(help);
    // Testing for the end after the read means the last record is never
    // compared: the first record takes its place.
    if (!AtFileEnd(help)) continue;
    if (!ReturnToStart(help)) return false;
    if (watched) {
      CountWrap(ui, help, lastReminderMs);
    } else if (++plainWraps > kPlainWrapLimit) {
      return false;
    }
    ReadHelpLine(help);
  }
}

}  // namespace

void FindHelpPage(Ui& ui, HelpState& help, int topic, int field, int page, int16_t& marker) {
  const bool found = SeekHelpKey(ui, help, topic, field, page, true);
  if (found) {
    const std::string_view text = std::string_view(help.helpLine).substr(kMarkerStart, 4);
    for (size_t i = 0; i < kMarkerTexts.size(); ++i) {
      if (text == kMarkerTexts[i]) marker = static_cast<int16_t>(SinglePage + i);
    }
  }
  if (ui.console.IsKeyWaiting()) {
    if (help.searchTooLong) ShowAbortMessage(ui);
    marker = SearchAborted;
    // The whole key goes: a scan code left waiting would reach the line
    // editor as a character ("P" for Down, ";" for F1).
    if (ui.console.ReadKeyCode() == 0) ui.console.ReadKeyCode();
    return;
  }
  if (!found) {
    // No file to search: say so at once rather than wait for a key.
    ShowAbortMessage(ui);
    marker = SearchAborted;
    return;
  }
  TakePageCount(help);
}

void PrintHelpPage(Ui& ui, HelpState& help, int topic, int field, int page) {
  if (!SeekHelpKey(ui, help, topic, field, page, false)) return;
  // A page that runs to the end of the file ends there.
  while (ReadHelpLine(help) && !StartsWith(help.helpLine, "##")) {
    ui.console.WriteText(help.helpLine);
    ui.console.WriteText("\r\n");
  }
}

}  // namespace domavex
