// The help file: 81-byte line records (a length byte and 80 characters),
// with pages that begin with a key line "## t f p" and its page marker.
// The search for a key goes on from where the last one stopped and wraps
// to the start of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/form_files.h"

namespace domavex {

struct Ui;

inline constexpr size_t kHelpRecordSize = 81;
inline constexpr size_t kHelpLineLimit = kHelpRecordSize - 1;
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

// Where "hilfdoma" is looked for, in order: the current directory, beside
// the program (a build folder), and the data directory of the tree the
// program is installed in (../share/domavex from it), so that an install
// or an unpacked package works wherever it lies. Without a program
// directory only the current directory is left.
std::vector<std::string> HelpFileCandidates(const std::string& programDirectory);
// The guarded open of the first candidate that opens. The error number of
// a failure (that of the current directory) is left in result.
bool OpenHelpFile(HelpState& help, IoResult& result);
// The same for one given path, which later wraps of the search reopen.
bool OpenHelpFileAt(HelpState& help, const std::string& path, IoResult& result);
void CloseHelpFile(HelpState& help);

// "##" and topic, field and page, each right-aligned in two characters.
Text HelpKey(int topic, int field, int page);

// False at the end of the file, on a short last record, and when the file
// is not open or cannot be read; helpLine is then empty. A length byte
// above 80 counts as 80.
bool ReadHelpLine(HelpState& help);
void FindHelpPage(Ui& ui, HelpState& help, int topic, int field, int page, int16_t& marker);
void PrintHelpPage(Ui& ui, HelpState& help, int topic, int field, int page);

}  // namespace domavex
