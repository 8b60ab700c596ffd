// zul's command lines, each run for real in a fresh folder: what it prints,
// its exit status and what it leaves in the folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <map>

#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

// In UTF-8 this is 43 bytes: 40 plain characters, two for the umlaut and one for the newline. The
// rows of kInfo expect that number. It must stand above the strings made from it and above the
// tables, since objects like these are initialized from top to bottom and the rows copy their
// values.
const std::string kPlain = "Ein kleiner Text, der verschlüsselt wird.\n";
// The length is passed because the text begins with a zero byte, where a C string would end. The
// 17 are the bytes 0, 1, 2 and 255 and the 13 characters after them.
const std::string kOther = std::string("\0\1\2\377 zweite Datei", 17);
// After the text come the version, the method (0 automatic, 1 direct entry), the digit in the
// header and the digit of the key. Here the last two agree; kVersion1 has 5 and 1, which info
// reports as type A5 decrypted with the key of A1.
const std::string kAutoA1 = Encrypted(kPlain, 2, 0, 1, 1);
// Used in both directions: encrypt with -t A3 must give exactly these bytes, and decrypt must turn
// them back into kPlain. That works because the same text and type give the same file on each run.
const std::string kAutoA3 = Encrypted(kPlain, 2, 0, 3, 3);
// Large enough that the files after it are done first when jobs share them.
const std::string kLargePlain(size_t{8} << 20, 'p');
// The text is 8,388,608 bytes. In the rows that use it, it is the first of three FILEs: the note
// must still name it, and the joined output must still begin with it, even if a small file is
// finished sooner.
const std::string kLargeAutoA3 = Encrypted(kLargePlain, 2, 0, 3, 3);
// Its type has to come from the user: the rows expect decrypt to refuse it without -t and with A4,
// and to open it with a5.
const std::string kDirectA5 = Encrypted(kPlain, 2, 1, 5, 5);
const std::string kVersion1 = Encrypted(kPlain, 1, 0, 5, 1);  // always the first key
// A version 1 direct-entry header may name a letter other than A.
const std::string kVersion1DirectB3 = [] {
  std::string file = Encrypted(kPlain, 1, 1, 3, 1);
  // Byte 6 of the header is the letter's index, counted from 0 for A, so 1 makes it B; with the
  // digit 3 the type reads B3. The encrypted bytes are left as they were.
  file[6] = 1;
  return file;
}();
// Longer than the 80 bytes of a header, so the missing mark is what decrypt has to refuse, not the
// length.
const std::string kForeign = std::string(100, 'x');
// One byte short of a header. The mark at the start is still there, which leaves the length as the
// reason to refuse it.
const std::string kShort = kAutoA3.substr(0, 79);

using Files = std::map<std::string, std::string>;

// What follows every usage error.
const std::string kHint = "Try 'zul --help' for more information.\n";

// One run of zul in a fresh folder. The rows fill the members by position, so their order here
// matters. Names in before and after may hold one slash, as deep as FilesIn looks. An unset out
// leaves standard output unchecked, while an empty one demands that nothing was written. Folders
// do not show in after by themselves, so rows that need one put a file such as out/.keep in it.
struct Case {
  const char* what;
  Files before;
  std::vector<std::string> args;
  std::optional<std::string> input;
  int status;
  std::string errHas;  // in standard error; all of it when it ends a line; empty: nothing
  std::optional<std::string> out;  // standard output, when checked
  Files after;                     // every file in the folder afterwards
};

// For failure messages: the arguments are joined by blanks and no quotes are added, so an empty
// argument shows as two blanks or a blank at the end.
std::string Quoted(const std::vector<std::string>& args) {
  std::string line = "zul";
  for (const auto& a : args) line += " " + a;
  return line;
}

// Reads the folder and the folders directly in it into a map from name to content. Comparing two
// such maps finds a missing file, an extra one and a changed byte alike, in whatever order the
// names were listed. A folder with nothing in it leaves no trace in the map.
Files FilesIn(const fs::path& folder) {
  Files files;
  for (const auto& name : NamesIn(folder)) {
    // is_regular_file follows links: a link to a file is listed with that file's bytes, and one
    // that leads nowhere is left out.
    if (fs::is_regular_file(folder / name)) files[name] = ReadWhole(folder / name);
    if (fs::is_directory(folder / name)) {
      for (const auto& inner : NamesIn(folder / name))
        files[name + "/" + inner] = ReadWhole(folder / name / inner);
    }
  }
  return files;
}

// Encrypting: coding types, options and their spellings.
const Case kEncrypting[] = {
    {"encrypt, default type A1",
     {{"a.txt", kPlain}},
     {"encrypt", "a.txt"},
     {},
     0,
     "",
     "",
     {{"a.txt", kPlain}, {"a.txt.zul", kAutoA1}}},
    {"encrypt, lower-case type, -o",
     {{"a.txt", kPlain}},
     {"encrypt", "-t", "a3", "-o", "b.zul", "a.txt"},
     {},
     0,
     "",
     "",
     {{"a.txt", kPlain}, {"b.zul", kAutoA3}}},
    {"encrypt, long options, direct entry",
     {{"a.txt", kPlain}},
     {"encrypt", "--type=A5", "--direct", "--output", "d.zul", "a.txt"},
     {},
     0,
     "",
     "",
     {{"a.txt", kPlain}, {"d.zul", kDirectA5}}},
    // A refused type is quoted as it was typed, whatever the reason.
    {"encrypt -t b1 is a usage error",
     {{"a.txt", kPlain}},
     {"encrypt", "-t", "b1", "a.txt"},
     {},
     2,
     "zul: -t 'b1': encrypt takes A1 to A9\n" + kHint,
     "",
     {{"a.txt", kPlain}}},
    {"encrypt -t A0 is a usage error",
     {{"a.txt", kPlain}},
     {"encrypt", "-t", "A0", "a.txt"},
     {},
     2,
     "zul: -t 'A0': encrypt takes A1 to A9\n" + kHint,
     "",
     {{"a.txt", kPlain}}},
    {"-t before the subcommand is refused in the subcommand's terms",
     {{"a.txt", kPlain}},
     {"-t", "b3", "encrypt", "a.txt"},
     {},
     2,
     "zul: -t 'b3': encrypt takes A1 to A9\n" + kHint,
     "",
     {{"a.txt", kPlain}}},
};

// Decrypting: methods, headers that are no zul file, names without the suffix.
const Case kDecrypting[] = {
    {"decrypt automatic, .zul removed",
     {{"a.zul", kAutoA3}},
     {"decrypt", "a.zul"},
     {},
     0,
     "",
     "",
     {{"a.zul", kAutoA3}, {"a", kPlain}}},
    {"decrypt version 1 with the first key",
     {{"v1.zul", kVersion1}},
     {"decrypt", "v1.zul"},
     {},
     0,
     "",
     "",
     {{"v1.zul", kVersion1}, {"v1", kPlain}}},
    {"decrypt direct entry with its type",
     {{"d.zul", kDirectA5}},
     {"decrypt", "-t", "a5", "d.zul"},
     {},
     0,
     "",
     "",
     {{"d.zul", kDirectA5}, {"d", kPlain}}},
    {"decrypt a version 1 direct-entry file of type B3",
     {{"d.zul", kVersion1DirectB3}},
     {"decrypt", "-t", "b3", "d.zul"},
     {},
     0,
     "",
     "",
     {{"d.zul", kVersion1DirectB3}, {"d", kPlain}}},
    {"decrypt -t K3 is a usage error of its own",
     {{"d.zul", kVersion1DirectB3}},
     {"decrypt", "-t", "K3", "d.zul"},
     {},
     2,
     "zul: -t 'K3': decrypt takes a letter A to J and a digit 1 to 9\n" + kHint,
     "",
     {{"d.zul", kVersion1DirectB3}}},
    {"decrypt direct entry without a type",
     {{"d.zul", kDirectA5}},
     {"decrypt", "d.zul"},
     {},
     1,
     "zul: d.zul: direct-entry file: its coding type is needed (-t TYPE)\n",
     "",
     {{"d.zul", kDirectA5}}},
    {"decrypt direct entry with another type",
     {{"d.zul", kDirectA5}},
     {"decrypt", "-t", "A4", "d.zul"},
     {},
     1,
     "zul: d.zul: direct-entry file: A4 is not its coding type\n",
     "",
     {{"d.zul", kDirectA5}}},
    {"decrypt a foreign file",
     {{"f.zul", kForeign}},
     {"decrypt", "f.zul"},
     {},
     1,
     "zul: f.zul: not a zul file: no ZUL mark\n",
     "",
     {{"f.zul", kForeign}}},
    {"decrypt a short file",
     {{"s.zul", kShort}},
     {"decrypt", "s.zul"},
     {},
     1,
     "zul: s.zul: not a zul file: too short for a header (80 bytes)\n",
     "",
     {{"s.zul", kShort}}},
    {"decrypt a name without .zul",
     {{"geheim", kAutoA3}},
     {"decrypt", "geheim"},
     {},
     1,
     "zul: geheim: the name does not end in .zul: give the target with -o\n",
     "",
     {{"geheim", kAutoA3}}},
    {"decrypt a name without a suffix with a control character, which is quoted",
     {{"geheim", kAutoA3}},
     {"decrypt", "-S", "\033", "geheim"},
     {},
     1,
     "zul: geheim: the name does not end in $'\\033': give the target with -o\n",
     "",
     {{"geheim", kAutoA3}}},
    {"decrypt a name that is nothing but .zul",
     {{".zul", kAutoA3}},
     {"decrypt", ".zul"},
     {},
     1,
     "zul: .zul: the name is empty without .zul: give the target with -o\n",
     "",
     {{".zul", kAutoA3}}},
    {"decrypt a name that is nothing but .zul in a folder",
     {{"d/.zul", kAutoA3}},
     {"decrypt", "d/.zul"},
     {},
     1,
     "zul: d/.zul: the name is empty without .zul: give the target with -o\n",
     "",
     {{"d/.zul", kAutoA3}}},
    {"-t for automatic files is noted once, naming the first, and they decrypt by their header",
     {{"a.zul", kLargeAutoA3}, {"b.zul", kAutoA3}, {"c.zul", kAutoA3}},
     {"decrypt", "-t", "A5", "a.zul", "b.zul", "c.zul"},
     {},
     0,
     "zul: a.zul: -t is not needed: an automatic file names its coding type in its header\n",
     "",
     {{"a.zul", kLargeAutoA3},
      {"b.zul", kAutoA3},
      {"c.zul", kAutoA3},
      {"a", kLargePlain},
      {"b", kPlain},
      {"c", kPlain}}},
};

// Targets that exist, cannot be made, or are the source.
const Case kTargets[] = {
    // Refused before anything is read or created: the refusal at the end,
    // for a file that appeared meanwhile, has words of its own.
    {"existing target without -f",
     {{"a.txt", kPlain}, {"a.txt.zul", "alt"}},
     {"encrypt", "a.txt"},
     {},
     1,
     "zul: a.txt: a.txt.zul exists (-f replaces it)\n",
     "",
     {{"a.txt", kPlain}, {"a.txt.zul", "alt"}}},
    {"existing target with -f",
     {{"a.txt", kPlain}, {"a.txt.zul", "alt"}},
     {"encrypt", "-f", "a.txt"},
     {},
     0,
     "",
     "",
     {{"a.txt", kPlain}, {"a.txt.zul", kAutoA1}}},
    {"source and target the same file",
     {{"a.zul", kAutoA3}},
     {"decrypt", "-f", "-o", "./a.zul", "a.zul"},
     {},
     1,
     "zul: a.zul: source and target are the same file\n",
     "",
     {{"a.zul", kAutoA3}}},
    {"the target's folder is missing",
     {{"p.txt", kPlain}},
     {"encrypt", "-o", "missing/out.zul", "p.txt"},
     {},
     1,
     "zul: p.txt: cannot create missing/out.zul: No such file or directory\n",
     "",
     {{"p.txt", kPlain}}},
    {"an over-long target name",
     {{"p.txt", kPlain}},
     {"encrypt", "-o", std::string(300, 'n'), "p.txt"},
     {},
     1,
     "zul: p.txt: cannot create " + std::string(300, 'n') + ": File name too long\n",
     "",
     {{"p.txt", kPlain}}},
    {"a folder as target",
     {{"p.txt", kPlain}, {"p.txt.zul/.keep", ""}},
     {"encrypt", "-f", "p.txt"},
     {},
     1,
     "zul: p.txt: p.txt.zul is a folder\n",
     "",
     {{"p.txt", kPlain}, {"p.txt.zul/.keep", ""}}},
    {"an existing target with --remove: what an interrupted --remove leaves",
     {{"a.txt", kPlain}, {"a.txt.zul", kAutoA1}},
     {"encrypt", "--remove", "a.txt"},
     {},
     1,
     "zul: a.txt: a.txt.zul exists (-f replaces it; a target left by an interrupted --remove "
     "is complete)\n",
     "",
     {{"a.txt", kPlain}, {"a.txt.zul", kAutoA1}}},
    {"an existing target with --remove in a walk",
     {{"t/a.txt", kPlain}, {"t/a.txt.zul", kAutoA1}},
     {"encrypt", "-r", "--remove", "t"},
     {},
     1,
     "zul: existing target left as it is, its source kept: 1 (-f replaces it; a target left by "
     "an interrupted --remove is complete; -v names it)\n",
     "",
     {{"t/a.txt", kPlain}, {"t/a.txt.zul", kAutoA1}}},
};

// Standard input and output.
const Case kStandardStreams[] = {
    {"a source of standard input is named so",
     {},
     {"decrypt", "-o", "k.txt", "-"},
     kForeign,
     1,
     "zul: standard input: not a zul file: no ZUL mark\n",
     "",
     {}},
    {"- in and out, encrypting", {}, {"encrypt", "-t", "A3", "-"}, kPlain, 0, "", kAutoA3, {}},
    {"- in and out, decrypting",
     {},
     {"decrypt", "-t", "A5", "-o", "-", "-"},
     kDirectA5,
     0,
     "",
     kPlain,
     {}},
    {"- in, a file out",
     {},
     {"decrypt", "-o", "k.txt", "-"},
     kAutoA3,
     0,
     "",
     "",
     {{"k.txt", kPlain}}},
};

// As a filter, and the habits of gzip's users: -c, -k, -V, options before
// the subcommand.
const Case kFilter[] = {
    {"encrypt without FILE, standard input to standard output",
     {{"a.txt", kPlain}},
     {"encrypt", "-t", "A3"},
     kPlain,
     0,
     "",
     kAutoA3,
     {{"a.txt", kPlain}}},
    {"decrypt without FILE", {}, {"decrypt"}, kAutoA3, 0, "", kPlain, {}},
    {"decrypt without FILE, a foreign stream",
     {},
     {"decrypt"},
     kForeign,
     1,
     "zul: standard input: not a zul file: no ZUL mark\n",
     "",
     {}},
    {"encrypt without FILE into -o",
     {},
     {"encrypt", "-o", "k.zul"},
     kPlain,
     0,
     "",
     "",
     {{"k.zul", kAutoA1}}},
    {"encrypt -c keeps the source and makes nothing",
     {{"a.txt", kPlain}},
     {"encrypt", "-c", "-t", "A3", "a.txt"},
     {},
     0,
     "",
     kAutoA3,
     {{"a.txt", kPlain}}},
    {"decrypt --stdout writes the FILEs one after the other, in their order",
     {{"a.zul", kLargeAutoA3}, {"b.zul", Encrypted(kOther, 2, 0, 3, 3)}, {"c.zul", kAutoA3}},
     {"decrypt", "--stdout", "a.zul", "b.zul", "c.zul"},
     {},
     0,
     "",
     kLargePlain + kOther + kPlain,
     {{"a.zul", kLargeAutoA3}, {"b.zul", Encrypted(kOther, 2, 0, 3, 3)}, {"c.zul", kAutoA3}}},
    {"decrypt -o - takes several FILEs too",
     {{"a.zul", kAutoA3}, {"b.zul", kAutoA3}},
     {"decrypt", "-o", "-", "a.zul", "b.zul"},
     {},
     0,
     "",
     kPlain + kPlain,
     {{"a.zul", kAutoA3}, {"b.zul", kAutoA3}}},
    {"encrypt -c with two FILEs is refused",
     {{"a.txt", kPlain}, {"b.txt", kOther}},
     {"encrypt", "-c", "a.txt", "b.txt"},
     {},
     2,
     "zul: encrypt -c takes one FILE: several files in one encrypted stream cannot be read back "
     "apart\n" +
         kHint,
     "",
     {{"a.txt", kPlain}, {"b.txt", kOther}}},
    {"encrypt -o - with two FILEs is refused",
     {},
     {"encrypt", "-o", "-", "a.txt", "b.txt"},
     {},
     2,
     "zul: encrypt -o - takes one FILE",
     "",
     {}},
    {"-c and another -o",
     {},
     {"decrypt", "-o", "x", "-c", "a.zul"},
     {},
     2,
     "zul: -c and -o exclude each other: -c writes to standard output\n" + kHint,
     "",
     {}},
    {"-c and --remove",
     {},
     {"decrypt", "-c", "--remove", "a.zul"},
     {},
     2,
     "zul: -c keeps the sources: it takes no --remove\n" + kHint,
     "",
     {}},
    {"-k changes nothing",
     {{"a.txt", kPlain}},
     {"encrypt", "-k", "a.txt"},
     {},
     0,
     "",
     "",
     {{"a.txt", kPlain}, {"a.txt.zul", kAutoA1}}},
    {"--keep and --remove",
     {},
     {"encrypt", "--keep", "--remove", "a.txt"},
     {},
     2,
     "zul: -k and --remove exclude each other\n" + kHint,
     "",
     {}},
    {"--remove without FILE",
     {},
     {"encrypt", "--remove"},
     kPlain,
     2,
     "zul: --remove needs a FILE: standard input and output are no files\n" + kHint,
     "",
     {}},
    {"-V alone", {}, {"-V"}, {}, 0, "", "zul (DOMAVEX) 2.01\n", {}},
    {"-V after a subcommand", {}, {"decrypt", "-V"}, {}, 0, "", "zul (DOMAVEX) 2.01\n", {}},
    {"options before the subcommand are taken as after it",
     {{"a.txt", kPlain}},
     {"-v", "-t", "a3", "encrypt", "a.txt"},
     {},
     0,
     "a.txt -> a.txt.zul\n",
     "",
     {{"a.txt", kPlain}, {"a.txt.zul", kAutoA3}}},
    {"options on both sides, the value of -o before the subcommand",
     {{"a.zul", kAutoA3}},
     {"-o", "encrypt", "decrypt", "-f", "a.zul"},
     {},
     0,
     "",
     "",
     {{"a.zul", kAutoA3}, {"encrypt", kPlain}}},
    {"after --, the subcommand and a FILE that looks like an option",
     {{"-c", kPlain}},
     {"-t", "A3", "--", "encrypt", "-c"},
     {},
     0,
     "",
     "",
     {{"-c", kPlain}, {"-c.zul", kAutoA3}}},
    {"an option before no subcommand",
     {},
     {"-v"},
     {},
     2,
     "zul: no subcommand given (encrypt, decrypt or info)\n" + kHint,
     "",
     {}},
    {"a file before the subcommand is no subcommand",
     {},
     {"-v", "a.txt", "encrypt"},
     {},
     2,
     "zul: unknown subcommand 'a.txt'\n" + kHint,
     "",
     {}},
    {"--help before a subcommand", {}, {"-f", "--help", "decrypt"}, {}, 0, "", std::nullopt, {}},
};

// Several FILEs: into a folder, sharing a target, sources of each other, walked.
const Case kSeveralFiles[] = {
    {"several files with one bad, into a folder",
     {{"a.txt", kPlain}, {"b.txt", kOther}, {"out/.keep", ""}},
     {"encrypt", "-t", "A3", "-o", "out", "a.txt", "fehlt.txt", "b.txt"},
     {},
     1,
     "zul: fehlt.txt: No such file or directory\n",
     "",
     {{"a.txt", kPlain},
      {"b.txt", kOther},
      {"out/.keep", ""},
      {"out/a.txt.zul", kAutoA3},
      {"out/b.txt.zul", Encrypted(kOther, 2, 0, 3, 3)}}},
    {"several files into a folder that is not there: it is made",
     {{"a.txt", kPlain}, {"b.txt", kOther}},
     {"encrypt", "-o", "x", "a.txt", "b.txt"},
     {},
     0,
     "",
     "",
     {{"a.txt", kPlain},
      {"b.txt", kOther},
      {"x/a.txt.zul", kAutoA1},
      {"x/b.txt.zul", Encrypted(kOther, 2, 0, 1, 1)}}},
    {"several files, -o a file",
     {{"a.txt", kPlain}, {"b.txt", kOther}, {"x", "alt"}},
     {"encrypt", "-o", "x", "a.txt", "b.txt"},
     {},
     2,
     "zul: -o x: several FILEs need a folder, and it is none\n" + kHint,
     "",
     {{"a.txt", kPlain}, {"b.txt", kOther}, {"x", "alt"}}},
    {"two sources of one base name into a folder: the second is refused, -f or not",
     {{"a/x", kPlain}, {"b/x", kOther}, {"out/.keep", ""}},
     {"encrypt", "-v", "-f", "-t", "A3", "-j", "1", "-o", "out", "a/x", "b/x"},
     {},
     1,
     "a/x -> out/x.zul\nzul: b/x: out/x.zul is already the target of a/x\n",
     "",
     {{"a/x", kPlain}, {"b/x", kOther}, {"out/.keep", ""}, {"out/x.zul", kAutoA3}}},
    {"a folder without -r",
     {{"ordner/a.txt", kPlain}},
     {"encrypt", "ordner"},
     {},
     1,
     "zul: ordner: Is a directory\n",
     "",
     {{"ordner/a.txt", kPlain}}},
    {"a named source is no target of a FILE before it, even with -f",
     {{"p.z.z", Encrypted(kAutoA3, 2, 0, 3, 3)}, {"p.z", kAutoA3}},
     {"decrypt", "-f", "-j", "1", "-S", ".z", "p.z.z", "p.z"},
     {},
     1,
     "zul: p.z.z: p.z is a source of this run too\n",
     "",
     {{"p.z.z", Encrypted(kAutoA3, 2, 0, 3, 3)}, {"p.z", kAutoA3}, {"p", kPlain}}},
    {"a target that is a named source",
     {{"a.zul.zul", Encrypted(kAutoA3, 2, 0, 3, 3)}, {"a.zul", kAutoA3}},
     {"decrypt", "-f", "a.zul", "a.zul.zul"},
     {},
     1,
     "zul: a.zul.zul: a.zul is a source of this run too\n",
     "",
     {{"a.zul.zul", Encrypted(kAutoA3, 2, 0, 3, 3)}, {"a.zul", kAutoA3}, {"a", kPlain}}},
    {"beside its sources, a target that is one of them",
     {{"t/a.zul.zul", Encrypted(kAutoA3, 2, 0, 3, 3)}, {"t/a.zul", kAutoA3}},
     {"decrypt", "-r", "-f", "t"},
     {},
     1,
     "zul: t/a.zul.zul: t/a.zul is a source of this run too\n",
     "",
     {{"t/a.zul.zul", Encrypted(kAutoA3, 2, 0, 3, 3)}, {"t/a.zul", kAutoA3}, {"t/a", kPlain}}},
    {"mirrored into the folder itself, a target that is one of its sources",
     {{"t/a.zul.zul", Encrypted(kAutoA3, 2, 0, 3, 3)}, {"t/a.zul", kAutoA3}},
     {"decrypt", "-r", "-f", "-j", "1", "-o", ".", "t"},
     {},
     1,
     "zul: t/a.zul.zul: ./t/a.zul is a source of this run too\n",
     "",
     {{"t/a.zul.zul", Encrypted(kAutoA3, 2, 0, 3, 3)}, {"t/a.zul", kAutoA3}, {"t/a", kPlain}}},
    {"a walk over a named FILE's folder takes each file once and says why it skips",
     {{"a.txt", kPlain}, {"b.txt", kOther}},
     {"encrypt", "-r", "-v", "-j", "1", "a.txt", "."},
     {},
     0,
     "a.txt -> a.txt.zul\n./a.txt: skipped: a source of this run already\n"
     "./a.txt.zul: skipped: the name ends in .zul\n./b.txt -> ./b.txt.zul\n",
     "",
     {{"a.txt", kPlain},
      {"a.txt.zul", kAutoA1},
      {"b.txt", kOther},
      {"b.txt.zul", Encrypted(kOther, 2, 0, 1, 1)}}},
    {"a walk over a file that is nothing but .zul has no -o to give",
     {{"d/.zul", kAutoA3}},
     {"decrypt", "-r", "d"},
     {},
     1,
     "zul: d/.zul: the name is empty without .zul: there is no name to decrypt it to\n",
     "",
     {{"d/.zul", kAutoA3}}},
    {"-j 64, the most",
     {{"a.txt", kPlain}},
     {"encrypt", "-j", "64", "a.txt"},
     {},
     0,
     "",
     "",
     {{"a.txt", kPlain}, {"a.txt.zul", kAutoA1}}},
};

// What -v and -q write, and names quoted in every line.
const Case kLines[] = {
    {"-v names each file",
     {{"a.txt", kPlain}},
     {"encrypt", "-v", "a.txt"},
     {},
     0,
     "a.txt -> a.txt.zul\n",
     "",
     {{"a.txt", kPlain}, {"a.txt.zul", kAutoA1}}},
    // -q leaves out notes and the progress line, never a failure.
    {"-q still tells a refused file",
     {{"d.zul", kDirectA5}},
     {"decrypt", "-q", "d.zul"},
     {},
     1,
     "zul: d.zul: direct-entry file: its coding type is needed (-t TYPE)\n",
     "",
     {{"d.zul", kDirectA5}}},
    {"-q still tells a missing file",
     {},
     {"encrypt", "-q", "fehlt"},
     {},
     1,
     "zul: fehlt: No such file or directory\n",
     "",
     {}},
    {"-q still tells an existing target",
     {{"a.txt", kPlain}, {"a.txt.zul", "alt"}},
     {"encrypt", "-q", "a.txt"},
     {},
     1,
     "zul: a.txt: a.txt.zul exists (-f replaces it)\n",
     "",
     {{"a.txt", kPlain}, {"a.txt.zul", "alt"}}},
    {"-q still tells a full disk",
     {{"a.txt", kPlain}},
     {"encrypt", "-q", "-o", "/dev/full", "a.txt"},
     {},
     1,
     "zul: a.txt: cannot write /dev/full: No space left on device\n",
     "",
     {{"a.txt", kPlain}}},
    {"-q still counts the existing targets a walk leaves",
     {{"t/a", kPlain}, {"t/a.zul", "alt"}},
     {"encrypt", "-q", "-r", "t"},
     {},
     1,
     "zul: existing target left as it is: 1 (-f replaces it, -v names it)\n",
     "",
     {{"t/a", kPlain}, {"t/a.zul", "alt"}}},
    {"-q still tells a file info cannot open",
     {},
     {"info", "-q", "fehlt.zul"},
     {},
     1,
     "zul: fehlt.zul: No such file or directory\n",
     "",
     {}},
    {"-q leaves out the note on a -t not needed",
     {{"a.zul", kAutoA3}},
     {"decrypt", "-q", "-t", "A5", "a.zul"},
     {},
     0,
     "",
     "",
     {{"a.zul", kAutoA3}, {"a", kPlain}}},
    {"an empty name is quoted",
     {},
     {"encrypt", ""},
     {},
     1,
     "zul: '': No such file or directory\n",
     "",
     {}},
    {"control characters in a name are quoted in -v",
     {{"e\033[31mred", kPlain}},
     {"encrypt", "-v", "-t", "A3", "e\033[31mred"},
     {},
     0,
     "'e'$'\\033''[31mred' -> 'e'$'\\033''[31mred.zul'\n",
     "",
     {{"e\033[31mred", kPlain}, {"e\033[31mred.zul", kAutoA3}}},
    {"control characters in an error line, and in the target named there",
     {{"it's\r", kPlain}, {"it's\r.zul", "alt"}},
     {"encrypt", "it's\r"},
     {},
     1,
     "zul: 'it'\\''s'$'\\r': 'it'\\''s'$'\\r''.zul' exists (-f replaces it)\n",
     "",
     {{"it's\r", kPlain}, {"it's\r.zul", "alt"}}},
    {"control characters in the name of a file that is not there",
     {},
     {"encrypt", "a\nb"},
     {},
     1,
     "zul: 'a'$'\\n''b': No such file or directory\n",
     "",
     {}},
    {"control characters in info, one line per file",
     {{"a\nb.zul", kAutoA3},
      {"\x9b"
       "2J.zul",
       kForeign}},
     {"info", "a\nb.zul",
      "\x9b"
      "2J.zul"},
     {},
     1,
     "",
     "'a'$'\\n''b.zul': version 2.0, automatic, coding type A3, 43 bytes plain\n"
     "$'\\233''2J.zul': not a zul file: no ZUL mark\n",
     {{"a\nb.zul", kAutoA3},
      {"\x9b"
       "2J.zul",
       kForeign}}},
};

// Zul info.
const Case kInfo[] = {
    {"info, one line per file",
     {{"a.zul", kAutoA3}, {"d.zul", kDirectA5}, {"v1.zul", kVersion1}, {"f.zul", kForeign}},
     {"info", "a.zul", "d.zul", "v1.zul", "f.zul"},
     {},
     1,
     "",
     "a.zul: version 2.0, automatic, coding type A3, 43 bytes plain\n"
     "d.zul: version 2.0, direct entry (the coding type is asked for), 43 bytes plain\n"
     "v1.zul: version 1.0, automatic, coding type A5 (decrypted with the key of A1), 43 bytes "
     "plain\n"
     "f.zul: not a zul file: no ZUL mark\n",
     {{"a.zul", kAutoA3}, {"d.zul", kDirectA5}, {"v1.zul", kVersion1}, {"f.zul", kForeign}}},
    {"info of standard input",
     {},
     {"info", "-"},
     kAutoA3,
     0,
     "",
     "-: version 2.0, automatic, coding type A3, 43 bytes plain\n",
     {}},
    {"info of one byte and of none",
     {{"1.zul", Encrypted("x", 2, 0, 3, 3)}, {"0.zul", Encrypted("", 2, 0, 3, 3)}},
     {"info", "1.zul", "0.zul"},
     {},
     0,
     "",
     "1.zul: version 2.0, automatic, coding type A3, 1 byte plain\n"
     "0.zul: version 2.0, automatic, coding type A3, 0 bytes plain\n",
     {{"1.zul", Encrypted("x", 2, 0, 3, 3)}, {"0.zul", Encrypted("", 2, 0, 3, 3)}}},
    {"info of a direct-entry file that cannot be typed",
     {{"alt.zul", Encrypted("", 1, 1, 0, 1)}},
     {"info", "alt.zul"},
     {},
     1,
     "",
     "alt.zul: not a zul file: direct entry with a coding type that cannot be typed\n",
     {{"alt.zul", Encrypted("", 1, 1, 0, 1)}}},
};

// -S and names that end in the suffix.
const Case kSuffix[] = {
    {"encrypt refuses a name that ends in the suffix",
     {{"a.zul", kAutoA3}},
     {"encrypt", "a.zul"},
     {},
     1,
     "zul: a.zul: the name ends in .zul already: it is not encrypted again (-S sets another "
     "suffix)\n",
     "",
     {{"a.zul", kAutoA3}}},
    {"-S gives another suffix, for both",
     {{"a.zul", kPlain}, {"b.geheim", kAutoA3}},
     {"encrypt", "-S", ".geheim", "a.zul"},
     {},
     0,
     "",
     "",
     {{"a.zul", kPlain}, {"a.zul.geheim", kAutoA1}, {"b.geheim", kAutoA3}}},
    {"-S for decrypt too",
     {{"b.geheim", kAutoA3}},
     {"decrypt", "--suffix=.geheim", "b.geheim"},
     {},
     0,
     "",
     "",
     {{"b", kPlain}, {"b.geheim", kAutoA3}}},
    {"an empty suffix",
     {},
     {"encrypt", "-S", "", "a"},
     {},
     2,
     "zul: -S '': the suffix must not be empty or hold a slash\n" + kHint,
     "",
     {}},
    {"a suffix with a slash", {}, {"decrypt", "-S", "x/y", "a"}, {}, 2, "or hold a slash", "", {}},
};

// Usage errors and --help, --version.
const Case kUsage[] = {
    {"--help", {}, {"--help"}, {}, 0, "", std::nullopt, {}},
    {"--version", {}, {"--version"}, {}, 0, "", "zul (DOMAVEX) 2.01\n", {}},
    {"unknown option",
     {},
     {"encrypt", "-x", "a"},
     {},
     2,
     "zul: unknown option '-x'\n" + kHint,
     "",
     {}},
    {"unknown option after a long one",
     {},
     {"encrypt", "--force", "-xv", "a"},
     {},
     2,
     "zul: unknown option '-x'\n" + kHint,
     "",
     {}},
    {"unknown long option", {}, {"encrypt", "--frob", "a"}, {}, 2, "'--frob'", "", {}},
    {"--verbose=x",
     {},
     {"encrypt", "--verbose=x", "a"},
     {},
     2,
     "zul: option '--verbose' does not take an argument\n" + kHint,
     "",
     {}},
    {"--force=yes",
     {},
     {"encrypt", "--force=yes", "a"},
     {},
     2,
     "zul: option '--force' does not take an argument\n" + kHint,
     "",
     {}},
    {"--quiet=1, abbreviated",
     {},
     {"encrypt", "--qui=1", "a"},
     {},
     2,
     "zul: option '--quiet' does not take an argument\n" + kHint,
     "",
     {}},
    {"an ambiguous abbreviation",
     {},
     {"encrypt", "--ver", "a"},
     {},
     2,
     "zul: option '--ver' is ambiguous: --verbose or --version\n" + kHint,
     "",
     {}},
    {"no value for -t in a group",
     {},
     {"encrypt", "-ft"},
     {},
     2,
     "option '-t' needs a value",
     "",
     {}},
    {"no value for --type",
     {},
     {"decrypt", "--type"},
     {},
     2,
     "option '--type' needs a value",
     "",
     {}},
    {"-j 0",
     {},
     {"encrypt", "-j", "0", "a"},
     {},
     2,
     "zul: -j '0': the number of jobs is 1 to 64\n" + kHint,
     "",
     {}},
    {"-j 65", {}, {"encrypt", "--jobs=65", "a"}, {}, 2, "the number of jobs is 1 to 64", "", {}},
    {"-j x", {}, {"encrypt", "-jx", "a"}, {}, 2, "the number of jobs is 1 to 64", "", {}},
    {"--remove of standard input",
     {},
     {"encrypt", "--remove", "-o", "a.zul", "-"},
     {},
     2,
     "zul: --remove takes no -: standard input and output are no files\n" + kHint,
     "",
     {}},
    {"an ambiguous --re", {}, {"encrypt", "--re", "a"}, {}, 2, "--recursive or --remove", "", {}},
    {"info takes no -c",
     {{"a.zul", kAutoA3}},
     {"info", "-c", "a.zul"},
     {},
     2,
     "zul: info takes no -t, -d, -o, -c, -f, -j or --remove\n" + kHint,
     "",
     {{"a.zul", kAutoA3}}},
    {"unknown subcommand", {}, {"scramble", "a"}, {}, 2, "unknown subcommand", "", {}},
    {"no FILE for info", {}, {"info"}, {}, 2, "zul: no FILE given\n" + kHint, "", {}},
    {"info takes no -t",
     {{"a.zul", kAutoA3}},
     {"info", "-t", "A3", "a.zul"},
     {},
     2,
     "info takes no",
     "",
     {{"a.zul", kAutoA3}}},
    {"decrypt takes no -d",
     {{"a.zul", kAutoA3}},
     {"decrypt", "-d", "a.zul"},
     {},
     2,
     "-d is for encrypt",
     "",
     {{"a.zul", kAutoA3}}},
};

// Each row is a test of its own, named after what it says, so that one
// row runs alone (--gtest_filter='Targets/*/ExistingTargetWithoutF').
class ZulCommandLineTable : public testing::TestWithParam<Case> {};

// GoogleTest finds this through the type of its argument, so it has to stay in the namespace of
// Case. Without it, a failing row would be printed as the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Makes a test name from a row's description: letters and digits stay, anything else is dropped,
// and the next character becomes upper case, so "existing target without -f" gives
// ExistingTargetWithoutF. GoogleTest needs these names to be non-empty and unique within a table.
// Two descriptions that differ only in punctuation would collide, as "--force=yes" and "force yes"
// both give ForceYes.
std::string RowName(const testing::TestParamInfo<Case>& row) {
  std::string name;
  bool upper = true;
  for (const char ch : std::string(row.param.what)) {
    // The cast matters for bytes above 127: where char is signed they are negative, and isalnum is
    // not defined for such values.
    if (std::isalnum(static_cast<unsigned char>(ch)) == 0) {
      upper = true;
      continue;
    }
    // Letters inside a word keep their case, so FILE stays FILE; a digit passes through toupper
    // unchanged.
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
    upper = false;
  }
  return name;
}

// Lays out the files, runs zul once and compares status, both streams and the folder. The checks
// are EXPECT and not ASSERT, so a failing row shows every difference at once.
TEST_P(ZulCommandLineTable, DoesWhatItSays) {
  const Case& c = GetParam();
  SCOPED_TRACE(std::string(c.what) + ": " + Quoted(c.args));
  TempFolder folder;
  for (const auto& [name, bytes] : c.before) {
    // For "a.txt" the parent is the test's folder itself, and creating what exists is no error;
    // for "out/.keep" this makes out.
    fs::create_directories((folder.Path() / name).parent_path());
    WriteWhole(folder.Path() / name, bytes);
  }
  const ZulResult result = RunZul(folder.Path(), {c.args, c.input});
  // The tables expect 0 when all went well, 1 when a file or stream failed, even if others
  // succeeded, and 2 for a usage error.
  EXPECT_EQ(result.status, c.status);
  // A text that ends a line is compared whole, so one line too many fails the row; a piece such as
  // "or hold a slash" is searched for. The empty text has to take this branch, because find would
  // report it in whatever was printed.
  if (c.errHas.empty() || c.errHas.ends_with('\n')) {
    EXPECT_EQ(result.err, c.errHas);
  } else {
    EXPECT_NE(result.err.find(c.errHas), std::string::npos) << result.err;
  }
  // The --help rows leave this unset; HelpNamesEverySubcommandAndOption looks at that text.
  if (c.out) {
    EXPECT_EQ(result.out, *c.out);
  }
  // Checked after failures too: a refused run must leave sources and old targets byte for byte as
  // they were. The rows list the sources again in after for this reason.
  EXPECT_EQ(FilesIn(folder.Path()), c.after) << "no other file, no temporary one";
}

// A table runs only through its line here. The first argument begins the test's name and RowName
// ends it: the first row is Encrypting/ZulCommandLineTable.DoesWhatItSays/EncryptDefaultTypeA1.
// Row names therefore need to be unique within one table, not across all of them.
INSTANTIATE_TEST_SUITE_P(Encrypting, ZulCommandLineTable, testing::ValuesIn(kEncrypting), RowName);
// For automatic files the header decides: the row that passes -t A5 for files of type A3 still
// expects their text, with one note for all three.
INSTANTIATE_TEST_SUITE_P(Decrypting, ZulCommandLineTable, testing::ValuesIn(kDecrypting), RowName);
// Without -f an existing target is refused and keeps its content, and with --remove the source
// stays as well. Even -f does not help where the target is a folder or the source itself.
INSTANTIATE_TEST_SUITE_P(Targets, ZulCommandLineTable, testing::ValuesIn(kTargets), RowName);
// A FILE of - is standard input, and without -o its result is expected on standard output. The
// folder starts empty, so a file found afterwards can only come from the run.
INSTANTIATE_TEST_SUITE_P(StandardStreams, ZulCommandLineTable, testing::ValuesIn(kStandardStreams),
                         RowName);
// Decrypted FILEs may be joined on standard output and must come in the order given. Encrypting
// two that way is a usage error, as the stream could not be taken apart again.
INSTANTIATE_TEST_SUITE_P(Filter, ZulCommandLineTable, testing::ValuesIn(kFilter), RowName);
// The rows that expect several -v lines pass -j 1, since with more jobs the lines could come in
// another order. Where one FILE's target is another FILE's source, that source must survive even
// with -f, while the other file is still decrypted.
INSTANTIATE_TEST_SUITE_P(SeveralFiles, ZulCommandLineTable, testing::ValuesIn(kSeveralFiles),
                         RowName);
// Empty names and names with control characters are quoted piece by piece: a, newline, b becomes
// 'a'$'\n''b', which a shell with $'...' quoting reads back as the same name. No raw control
// character reaches the terminal, and each message stays on one line.
INSTANTIATE_TEST_SUITE_P(Lines, ZulCommandLineTable, testing::ValuesIn(kLines), RowName);
// What info finds out about a file goes to standard output, even that it is no zul file; the
// status is then 1 although the other files were fine.
INSTANTIATE_TEST_SUITE_P(Info, ZulCommandLineTable, testing::ValuesIn(kInfo), RowName);
// The suffix in force decides what counts as encrypted: with -S .geheim, a.zul is an ordinary
// source and becomes a.zul.geheim.
INSTANTIATE_TEST_SUITE_P(Suffix, ZulCommandLineTable, testing::ValuesIn(kSuffix), RowName);
// Long options may be shortened while they stay unique: --qui=1 is answered with the full name
// --quiet, but --ver fits both --verbose and --version and is refused.
INSTANTIATE_TEST_SUITE_P(Usage, ZulCommandLineTable, testing::ValuesIn(kUsage), RowName);

// Looks for the words alone, so the help text can be reworded without touching this test, but an
// option that is dropped from it fails.
TEST(ZulCommandLine, HelpNamesEverySubcommandAndOption) {
  TempFolder folder;
  const std::string help = RunZul(folder.Path(), {{"--help"}, {}}).out;
  for (const char* word : {"encrypt", "decrypt", "info", "-t", "-d", "-o", "-c", "-r", "-S", "-j",
                           "--remove", "-f", "-k", "-q", "-v", "-V", "--version"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

// A full device: the write fails, nothing is left behind, the source stays.
TEST(ZulCommandLine, FullDiskTargetFailsAndLeavesNothing) {
  TempFolder folder;
  const std::string big(size_t{3} << 20, 'z');
  WriteWhole(folder.Path() / "a.txt", big);
  // The target lies in /dev, so a temporary file beside it would show up there and not in the
  // test's folder. The comparison would also notice if /dev/full itself had been removed.
  const auto devBefore = NamesIn("/dev");
  const ZulResult result = RunZul(folder.Path(), {{"encrypt", "-o", "/dev/full", "a.txt"}, {}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zul: a.txt: cannot write /dev/full: No space left on device\n");
  EXPECT_EQ(NamesIn("/dev"), devBefore);
  // The extra parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the comma inside the braces.
  EXPECT_EQ(FilesIn(folder.Path()), (Files{{"a.txt", big}}));
}

// Root may write anywhere, so the unwritable folder is tried as nobody.
TEST(ZulCommandLine, UnwritableTargetFolderFailsAndLeavesNothing) {
  const bool root = ::geteuid() == 0;
  // Without setpriv there is no way here to give up root's rights, and as root the write would
  // succeed, so the test is skipped.
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root without setpriv";
  TempFolder folder;
  WriteWhole(folder.Path() / "a.txt", kPlain);
  fs::create_directory(folder.Path() / "ro");
  // 0555 leaves reading and searching, so zul can see that ro is a folder and form the name
  // ro/a.txt.zul; creating that file is the step that has to fail.
  fs::permissions(folder.Path() / "ro", fs::perms(0555));
  // The other user must be able to read the source whatever the umask is, or the run would fail
  // there with a different message. TempFolder's own 0755 lets that user in.
  fs::permissions(folder.Path() / "a.txt", fs::perms(0644));
  const ZulResult result = RunZul(folder.Path(), {{"encrypt", "-o", "ro", "a.txt"}, {}, root});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zul: a.txt: cannot create ro/a.txt.zul: Permission denied\n");
  // No temporary file may be left either. ro can still be removed afterwards, because TempFolder's
  // destructor first gives the owner all rights on it.
  EXPECT_TRUE(NamesIn(folder.Path() / "ro").empty());
  EXPECT_EQ(ReadWhole(folder.Path() / "a.txt"), kPlain);
}

// Standard output that takes nothing, closed standard streams, and standard
// output that is the source itself: each a failure with its own line, and
// the source left as it was.
TEST(ZulCommandLine, StandardStreamsThatCannotBeUsed) {
  // Like Case, with two things a table row cannot say: where standard output leads and which
  // standard streams are closed.
  struct StreamCase {
    const char* what;
    std::vector<std::string> args;
    // Either an absolute path or a name in the test's folder: "a.zul" makes the source itself the
    // output.
    std::optional<std::string> outputTo;
    // Descriptor numbers: 0 is standard input, 1 standard output.
    std::vector<int> closed;
    int status;
    std::string err;
  };
  // Short output can wait in a buffer and fail only when it is flushed, so zul must check the end
  // of its output as well to give this line and status 1.
  const std::string noSpace = "zul: standard output: No space left on device\n";
  // Two rows also fix the order of checks: with standard input closed, -o a.zul must give the line
  // about standard input, not the one about an existing target.
  const StreamCase cases[] = {
      {"info into a full disk", {"info", "a.zul"}, "/dev/full", {}, 1, noSpace},
      {"--help into a full disk", {"--help"}, "/dev/full", {}, 1, noSpace},
      {"--version into a full disk", {"--version"}, "/dev/full", {}, 1, noSpace},
      {"info with standard output closed",
       {"info", "a.zul"},
       {},
       {1},
       1,
       "zul: standard output: Bad file descriptor\n"},
      {"-o - with standard output closed",
       {"decrypt", "-o", "-", "a.zul"},
       {},
       {1},
       1,
       "zul: standard output: Bad file descriptor\n"},
      {"- with standard input closed",
       {"encrypt", "-o", "neu.zul", "-"},
       {},
       {0},
       1,
       "zul: standard input: Bad file descriptor\n"},
      {"... refused before its target is looked at",
       {"encrypt", "-o", "a.zul", "-"},
       {},
       {0},
       1,
       "zul: standard input: Bad file descriptor\n"},
      {"-o - into a full disk",
       {"decrypt", "-o", "-", "a.zul"},
       "/dev/full",
       {},
       1,
       "zul: standard output: No space left on device\n"},
      {"-o - appended to the source itself",
       {"decrypt", "-o", "-", "a.zul"},
       "a.zul",
       {},
       1,
       "zul: a.zul: source and target are the same file\n"},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + Quoted(c.args));
    // Made anew for each row, so that nothing left by one run can affect the next.
    TempFolder folder;
    WriteWhole(folder.Path() / "a.zul", kAutoA3);
    ZulRun run{c.args, std::nullopt};
    run.outputTo = c.outputTo;
    run.closed = c.closed;
    const ZulResult result = RunZul(folder.Path(), run);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    // A closed descriptor's number goes to the next file the process opens, so output meant for a
    // stream could end up in a file. The contents are therefore compared, not just the names;
    // neu.zul must not appear either.
    EXPECT_EQ(FilesIn(folder.Path()), (Files{{"a.zul", kAutoA3}}))
        << "nothing made, nothing changed";
  }
}

// A name that leads to the target of another file of the run is refused
// like that name itself, however many jobs there are.
TEST(ZulCommandLine, ALinkToAFileJustMadeIsRefused) {
  TempFolder folder;
  WriteWhole(folder.Path() / "a.txt", kPlain);
  WriteWhole(folder.Path() / "b.txt", kOther);
  // The link leads nowhere yet: a.txt.zul comes into being during the run. Its relative target is
  // resolved from the link's own folder, so it names the file made for a.txt.
  fs::create_symlink("a.txt.zul", folder.Path() / "b.txt.zul");
  // With -f the link is not refused merely because it exists; what must stop b.txt is that it
  // leads to another file's target. No -j is given, so the two files may be worked on in either
  // order.
  const ZulResult result =
      RunZul(folder.Path(), {{"encrypt", "-f", "-t", "A3", "a.txt", "b.txt"}, {}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zul: b.txt: b.txt.zul leads to the target of a.txt\n");
  // Had the link been followed, this file would hold the encrypted kOther.
  EXPECT_EQ(ReadWhole(folder.Path() / "a.txt.zul"), kAutoA3);
  // is_symlink looks at the name itself, so this also fails if the link was replaced by a regular
  // file.
  EXPECT_TRUE(fs::is_symlink(folder.Path() / "b.txt.zul"));
}

}  // namespace
}  // namespace domavex::test
