/*
 * Builds a terminfo entry on top of the one TERM names and starts curses with it. Made checks the
 * environment and the user's entry before it touches the disk, then creates a folder, writes the
 * source into it and runs tic there; a failure at any step gives null. The object owns the folder,
 * so its destructor also clears up after a failed write or compile. NewTerminal needs that folder
 * still in place, so the object must live until it returns.
 */
#include "platform/terminal/direct_colour_entry.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

extern char** environ;

namespace domavex {
namespace {

// Names the entry in the source and again in newterm, which finds it only if the two agree.
constexpr const char* kEntryName = "domavex-direct";

// The first eight colours from the terminal's palette, as xterm-direct
// sends them, every other number as its RGB value.
constexpr std::string_view kRgbColours =
    "\tRGB, colors#0x1000000, pairs#0x10000, ccc@, initc@, oc@, setf@, setb@,\n"
    "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;"
    "%p1%{255}%&%d%;m,\n"
    "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;"
    "%p1%{255}%&%d%;m,\n";

// A type name that can stand in a terminfo source as it is.
bool IsPlainTypeName(std::string_view type) {
  if (type.empty()) return false;
  for (const char c : type) {
    // The type is written into the source twice, where a comma would end a field and a bar would
    // start another name. So xterm-256color passes, while a type with a comma, space or slash is
    // refused.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '+' || c == '.' || c == '_';
    if (!plain) return false;
  }
  return true;
}

// Whether the user's entry has colours, but not as RGB values.
bool WantsRgbAdded() {
  int found = 0;
  // Given somewhere to put its error, setupterm returns on failure instead of ending the program.
  if (setupterm(nullptr, STDOUT_FILENO, &found) != OK || found != 1) return false;
  const bool rgb = tigetflag("RGB") == 1 || tigetnum("RGB") > 0;
  const bool coloured = tigetnum("colors") >= 8;
  // Frees what setupterm allocated, after the last capability is read from it.
  del_curterm(cur_term);
  return coloured && !rgb;
}

std::optional<std::string> PrivateFolder() {
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern =
      std::string(temporary && *temporary ? temporary : "/tmp") + "/domavex-terminfo-XXXXXX";
  // mkdtemp writes the final name over the X's in place, and makes the folder for this user alone.
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return pattern;
}

// tic with its output silenced; true when it compiled the source.
bool Compile(const std::string& folder, const std::string& source) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // posix_spawnp takes pointers to writable characters, so the arguments live in named strings
  // that outlast the call.
  std::string tic = "tic", extended = "-x", into = "-o", place = folder, file = source;
  char* arguments[] = {tic.data(),   extended.data(), into.data(),
                       place.data(), file.data(),     nullptr};
  pid_t child = 0;
  const int failure = posix_spawnp(&child, "tic", &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    // A signal can interrupt the wait while tic is still running, so only other errors give up.
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool AsksForDirectColour(const char* colorterm) {
  if (colorterm == nullptr) return false;
  const std::string_view value(colorterm);
  return value == "truecolor" || value == "24bit";
}

std::unique_ptr<DirectColourEntry> DirectColourEntry::Made() {
  const char* type = std::getenv("TERM");
  if (!AsksForDirectColour(std::getenv("COLORTERM")) || type == nullptr || !IsPlainTypeName(type) ||
      !WantsRgbAdded()) {
    return nullptr;
  }
  const auto folder = PrivateFolder();
  if (!folder) return nullptr;
  std::unique_ptr<DirectColourEntry> entry(new DirectColourEntry(*folder));
  const std::string source = *folder + "/entry.src";
  {
    // The block closes the file before tic opens it.
    std::ofstream out(source);
    out << kEntryName << "|" << type << " with colours as RGB values,\n"
        << kRgbColours << "\tuse=" << type << ",\n";
    // The flush brings out a failed write, such as on a full disk, before tic sees half an entry.
    if (!out.flush()) return nullptr;
  }
  if (!Compile(*folder, source)) return nullptr;
  return entry;
}

DirectColourEntry::~DirectColourEntry() {
  // With an error code to fill, remove_all reports a failure there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

struct screen* DirectColourEntry::NewTerminal(FILE* output, FILE* input) const {
  // Only the private folder is looked in while the entry is read.
  const char* before = std::getenv("TERMINFO");
  // Copied, because setenv may invalidate the pointer getenv gave.
  const std::optional<std::string> earlier =
      before ? std::optional<std::string>(before) : std::nullopt;
  setenv("TERMINFO", folder_.c_str(), 1);
  struct screen* made = newterm(kEntryName, output, input);
  if (earlier) {
    setenv("TERMINFO", earlier->c_str(), 1);
  } else {
    unsetenv("TERMINFO");
  }
  return made;
}

}  // namespace domavex
