// The help file: 81-byte line records (a length byte and 80 characters),
// with pages that begin with a key line "## t f p" and its page marker.
// The search for a key goes on from where the last one stopped and wraps
// to the start of the file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace domavex {

struct Ui;

inline constexpr size_t kHelpRecordSize = 81;
inline constexpr const char* kHelpFileName = "hilfdoma";

enum PageMarker : int16_t {
  NoMarker = 0,
  SinglePage = 1,
  FirstPage = 2,
  MiddlePage = 3,
  LastPage = 4,
  SearchAborted = 5,
};

struct HelpState {
  InputFile file;
  std::string path;  // where the help file was found, for reopening
  Text helpLine;
  Text pageCountText;
  int16_t searchWraps = 0;
  bool searchTooLong = false;
  // The viewer's state.
  int16_t page = 0;
  int16_t pagesOnTop = 0;
  int16_t marker = NoMarker;
};

// The guarded open of "hilfdoma": the current directory, then beside the
// program, then the installed data directory. The error number of a
// failure is left in result.
bool OpenHelpFile(HelpState& help, IoResult& result);
void CloseHelpFile(HelpState& help);

void ReadHelpLine(HelpState& help);
void SeekHelpKey(Ui& ui, HelpState& help, int topic, int field, int page, bool watched);
void FindHelpPage(Ui& ui, HelpState& help, int topic, int field, int page, int16_t& marker);
void PrintHelpPage(Ui& ui, HelpState& help, int topic, int field, int page);

}  // namespace domavex
