#include "zul/options.h"

#include <getopt.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/coding_type.h"
#include "platform/messages/messages.h"
#include "platform/text/for_translation.h"
#include "version.h"
#include "zul/name_quoting.h"

namespace domavex::zul {
namespace {

// Nothing in it to translate: the same in every language.
constexpr std::string_view kVersionText = "zul (DOMAVEX) " DOMAVEX_VERSION "\n";

constexpr const char* kHelpText = ForTranslation(
    "Usage: zul encrypt [-t TYPE] [-d] [-o OUT|-c] [-r] [-S SUF] [-j N] [-f] [-k]\n"
    "                   [-q|-v] [--remove] [FILE...]\n"
    "       zul decrypt [-t TYPE] [-o OUT|-c] [-r] [-S SUF] [-j N] [-f] [-k]\n"
    "                   [-q|-v] [--remove] [FILE...]\n"
    "       zul info [-r] [-S SUF] FILE...\n"
    "\n"
    "Encrypts and decrypts files in the DOMAVEX format (an 80-byte header,\n"
    "then one encrypted byte per plain byte).\n"
    "\n"
    "  -t, --type TYPE   coding type A1 to A9, in any case (encrypt: default A1;\n"
    "                    decrypt: needed for direct-entry files only)\n"
    "  -d, --direct      encrypt with a direct-entry header: decrypting then\n"
    "                    needs the coding type\n"
    "  -o, --output OUT  the target; a folder when several FILEs are given\n"
    "                    or OUT is a folder (made when missing); - is standard\n"
    "                    output\n"
    "  -c, --stdout      write to standard output and keep the sources; decrypt\n"
    "                    writes several FILEs one after the other, encrypt takes\n"
    "                    one FILE\n"
    "  -r, --recursive   convert the regular files in folders among the FILEs\n"
    "                    and in their subfolders (with -o mirrored under OUT);\n"
    "                    symbolic links and special files are skipped; info\n"
    "                    describes every encrypted file of the tree\n"
    "  -S, --suffix SUF  the ending of encrypted files' names instead of .zul\n"
    "  -j, --jobs N      convert up to N files at once (default: the number of\n"
    "                    processors, at most 8)\n"
    "  -f, --force       replace an existing target\n"
    "  -k, --keep        keep the sources, as zul always does without --remove\n"
    "      --remove      remove each source once its target is safely on disk\n"
    "  -q, --quiet       no progress display and no notes; every failure is still\n"
    "                    told on its line\n"
    "  -v, --verbose     name each file as it is done, and each one skipped\n"
    "  -h, --help        this text\n"
    "  -V, --version     the version\n"
    "\n"
    "Without FILE, or with FILE -, encrypt and decrypt read standard input and\n"
    "write standard output (encrypted bytes never to a terminal, nor from one).\n"
    "Without -o, encrypt writes FILE.zul and decrypt removes a trailing .zul.\n"
    "encrypt leaves names that end in the suffix alone, and decrypt -r takes\n"
    "only those. Options may stand before the subcommand too. Exit status:\n"
    "0 all done, 1 a file failed or was refused, 2 usage error.\n");

constexpr int kRemoveOption = 256;
// Leading "-": each word that is no option comes back in its place, so that
// the first is the subcommand wherever the options stand; ":": a missing
// value is told apart from an unknown option.
constexpr const char* kShortOptions = "-:t:do:crS:j:fkqvVh";

const option kLongOptions[] = {
    {"type", required_argument, nullptr, 't'},
    {"direct", no_argument, nullptr, 'd'},
    {"output", required_argument, nullptr, 'o'},
    {"recursive", no_argument, nullptr, 'r'},
    {"suffix", required_argument, nullptr, 'S'},
    {"jobs", required_argument, nullptr, 'j'},
    {"force", no_argument, nullptr, 'f'},
    {"stdout", no_argument, nullptr, 'c'},
    {"keep", no_argument, nullptr, 'k'},
    {"remove", no_argument, nullptr, kRemoveOption},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

std::optional<Command> CommandNamed(std::string_view name) {
  if (name == "encrypt") return Command::Encrypt;
  if (name == "decrypt") return Command::Decrypt;
  if (name == "info") return Command::Info;
  return std::nullopt;
}

UsageError Usage(const std::string& message) { return {message}; }

// The long options that a word given as one ("--ver" of "--ver=x") may
// stand for: the one it names in full, or every one it begins.
std::vector<const option*> LongOptionsFor(std::string_view word) {
  const std::string_view name = word.substr(2, word.find('=') - 2);
  std::vector<const option*> matches;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (name == o->name) return {o};
    if (!name.empty() && std::string_view(o->name).starts_with(name)) matches.push_back(o);
  }
  return matches;
}

// "option '--re' is ambiguous: --recursive or --remove", the "or" in the
// message itself so that a translation has its own word for it; more
// than two are listed before it with commas.
UsageError Ambiguous(std::string_view given, const std::vector<const option*>& options) {
  std::string before;
  for (size_t i = 0; i + 1 < options.size(); ++i) {
    if (i > 0) before += ", ";
    before += std::string("--") + options[i]->name;
  }
  return Usage(TranslatedFormat("option %s is ambiguous: %s or %s", QuotedValue(given), before,
                                std::string("--") + options.back()->name));
}

UsageError UnknownOption(std::string_view given) {
  return Usage(TranslatedFormat("unknown option %s", QuotedValue(given)));
}

// getopt tells only the option's value, or 0 for a long option it cannot
// place; the word it stopped at says which it was. A short option in the
// middle of a group leaves the word before it there, which is then no
// long option of that value.
UsageError OptionMisfit(const char* word, int value) {
  const std::string_view given = word != nullptr ? word : "";
  if (given.starts_with("--")) {
    const auto matches = LongOptionsFor(given);
    const bool placed = matches.size() == 1 && matches.front()->val == value;
    if (placed && value != 0 && given.find('=') != std::string_view::npos) {
      return Usage(TranslatedFormat("option %s does not take an argument",
                                    QuotedValue(std::string("--") + matches.front()->name)));
    }
    const std::string_view name = given.substr(0, given.find('='));
    if (value == 0 && matches.size() > 1) return Ambiguous(name, matches);
    if (value == 0) return UnknownOption(name);
  }
  if (value == 0) return UnknownOption(given);
  return UnknownOption(std::string("-") + static_cast<char>(value));
}

// The same for an option whose value is missing.
UsageError ValueMissing(const char* word, int value) {
  const std::string_view given = word != nullptr ? word : "";
  std::string name = std::string("-") + static_cast<char>(value);
  if (given.starts_with("--")) {
    const auto matches = LongOptionsFor(given);
    if (matches.size() == 1 && matches.front()->val == value) {
      name = std::string("--") + matches.front()->name;
    }
  }
  return Usage(TranslatedFormat("option %s needs a value", QuotedValue(name)));
}

// The number of jobs, 1 to kJobsAtMost, in decimal digits alone.
std::optional<unsigned> ParseJobs(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  unsigned jobs = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    jobs = jobs * 10 + static_cast<unsigned>(digit - '0');
  }
  if (jobs < 1 || jobs > kJobsAtMost) return std::nullopt;
  return jobs;
}

// A suffix is the end of a name: something, and no folder.
bool IsSuffix(std::string_view text) {
  return !text.empty() && text.find('/') == std::string_view::npos;
}

bool TakesStandardStream(const Options& options) {
  for (const auto& file : options.files) {
    if (file == kStandardStream) return true;
  }
  return options.output == kStandardStream;
}

// What the command line gave besides the options' values, for the checks
// that depend on how it was said.
struct Given {
  bool keep = false;
  bool toStandardOutput = false;  // -c
  bool files = false;
  std::optional<std::string> codingType;  // -t as typed
};

UsageError InfoMisfit() {
  return Usage(Translated("info takes no -t, -d, -o, -c, -f, -j or --remove"));
}

// The value of -t as typed, refused in the terms of the subcommand: encrypt
// writes A1 to A9 only, while decrypt also reads the other letters that a
// version 1 header may name.
std::optional<UsageError> CodingTypeRefusal(Command command, std::string_view typed) {
  const auto codingType = ParseCodingType(typed);
  switch (command) {
    case Command::Encrypt:
      if (codingType && EncryptingVariant(*codingType)) return std::nullopt;
      return Usage(TranslatedFormat("-t %s: encrypt takes A1 to A9", QuotedValue(typed)));
    case Command::Decrypt:
      if (codingType) return std::nullopt;
      return Usage(TranslatedFormat("-t %s: decrypt takes a letter A to J and a digit 1 to 9",
                                    QuotedValue(typed)));
    case Command::Info:
      break;
  }
  return InfoMisfit();
}

std::optional<UsageError> CheckRemove(const Options& options, const Given& given) {
  if (given.keep) return Usage(Translated("-k and --remove exclude each other"));
  if (given.toStandardOutput)
    return Usage(Translated("-c keeps the sources: it takes no --remove"));
  if (!given.files) {
    return Usage(Translated("--remove needs a FILE: standard input and output are no files"));
  }
  if (TakesStandardStream(options)) {
    return Usage(Translated("--remove takes no -: standard input and output are no files"));
  }
  return std::nullopt;
}

// The options that make sense only for some subcommands.
std::optional<UsageError> CheckFits(const Options& options, const Given& given) {
  if (options.files.empty()) return Usage(Translated("no FILE given"));
  if (options.command == Command::Info &&
      (options.codingType || options.directEntry || options.output || options.force ||
       options.jobs != 0 || options.remove)) {
    return InfoMisfit();
  }
  if (options.remove) {
    if (auto misfit = CheckRemove(options, given)) return misfit;
  }
  if (options.command == Command::Decrypt && options.directEntry) {
    return Usage(Translated("-d is for encrypt: a file's header names its method"));
  }
  if (options.quiet && options.verbose) return Usage(Translated("-q and -v exclude each other"));
  // Decrypted files follow each other on standard output as cat puts them
  // together; encrypted ones would make one file whose header is the first's.
  if (options.command == Command::Encrypt && options.output == kStandardStream &&
      options.files.size() > 1) {
    return Usage(TranslatedFormat(
        "encrypt %s takes one FILE: several files in one encrypted stream cannot be read "
        "back apart",
        given.toStandardOutput ? "-c" : "-o -"));
  }
  return std::nullopt;
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, char** argv) {
  Options options;
  std::optional<Command> command;
  Given given;
  // Each word that is no option: the subcommand first, the files after it.
  const auto take = [&](const char* word) -> std::optional<UsageError> {
    if (command) {
      options.files.emplace_back(word);
      return std::nullopt;
    }
    command = CommandNamed(word);
    if (!command) return Usage(TranslatedFormat("unknown subcommand %s", QuotedValue(word)));
    return std::nullopt;
  };
  opterr = 0;
  optind = 0;  // a fresh start, the leading "-" of the options read again
  for (;;) {
    const int c = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 1:
        if (auto misfit = take(optarg)) return *misfit;
        break;
      case 't':
        given.codingType = optarg;
        options.codingType = ParseCodingType(optarg);
        break;
      case 'd':
        options.directEntry = true;
        break;
      case 'o':
        options.output = optarg;
        break;
      case 'c':
        given.toStandardOutput = true;
        break;
      case 'r':
        options.recursive = true;
        break;
      case 'S':
        if (!IsSuffix(optarg)) {
          return Usage(TranslatedFormat("-S %s: the suffix must not be empty or hold a slash",
                                        QuotedValue(optarg)));
        }
        options.suffix = optarg;
        break;
      case 'j':
        if (const auto jobs = ParseJobs(optarg)) {
          options.jobs = *jobs;
        } else {
          return Usage(TranslatedFormat("-j %s: the number of jobs is 1 to %s", QuotedValue(optarg),
                                        std::to_string(kJobsAtMost)));
        }
        break;
      case 'f':
        options.force = true;
        break;
      case 'k':
        given.keep = true;  // what zul does anyway
        break;
      case kRemoveOption:
        options.remove = true;
        break;
      case 'q':
        options.quiet = true;
        break;
      case 'v':
        options.verbose = true;
        break;
      case 'h':
        return PrintAndExit{Translated(kHelpText)};
      case 'V':
        return PrintAndExit{std::string(kVersionText)};
      case ':':
        return ValueMissing(argv[optind - 1], optopt);
      default:
        return OptionMisfit(argv[optind - 1], optopt);
    }
  }
  // After "--" every word is one, the subcommand too when it comes first.
  for (int i = optind; i < argc; ++i) {
    if (auto misfit = take(argv[i])) return *misfit;
  }
  if (!command) return Usage(Translated("no subcommand given (encrypt, decrypt or info)"));
  options.command = *command;
  if (given.toStandardOutput) {
    if (options.output && *options.output != kStandardStream) {
      return Usage(Translated("-c and -o exclude each other: -c writes to standard output"));
    }
    options.output = kStandardStream;
  }
  given.files = !options.files.empty();
  // As a filter: standard input to standard output, or to OUT.
  if (!given.files && options.command != Command::Info) options.files.emplace_back(kStandardStream);
  // Checked once the subcommand is known, which may follow the options.
  if (given.codingType) {
    if (auto refusal = CodingTypeRefusal(options.command, *given.codingType)) return *refusal;
  }
  if (auto misfit = CheckFits(options, given)) return *misfit;
  return options;
}

}  // namespace domavex::zul
