// COLORTERM=truecolor or 24bit, which most terminals set and ssh and tmux
// pass on, says that the terminal takes colours as RGB values even where
// its terminfo entry does not. Curses sends colours only as an entry
// describes them, so for such a terminal an entry is made for the run:
// the user's own with RGB colours added, compiled by tic (the terminfo
// compiler that comes with curses) into a private folder, read once by
// newterm and removed with that folder.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

struct screen;

namespace domavex {

class DirectColourEntry {
 public:
  // Nothing where COLORTERM does not ask for RGB colours, the user's entry
  // has no colours or takes RGB values already, or tic cannot make it.
  static std::unique_ptr<DirectColourEntry> Made();
  ~DirectColourEntry();
  DirectColourEntry(const DirectColourEntry&) = delete;
  DirectColourEntry& operator=(const DirectColourEntry&) = delete;

  // Curses on the terminal, with this entry for its type.
  struct screen* NewTerminal(FILE* output, FILE* input) const;

 private:
  explicit DirectColourEntry(std::string folder) : folder_(std::move(folder)) {}
  std::string folder_;
};

// Whether COLORTERM's value says the terminal takes RGB colours.
bool AsksForDirectColour(const char* colorterm);

}  // namespace domavex
