#include "cli/options.h"

#include <getopt.h>

#include <string_view>

#include "format/coding_type.h"
#include "platform/messages/messages.h"
#include "platform/text/for_translation.h"
#include "version.h"

namespace domavex::cli {
namespace {

// Nothing in it to translate: the same in every language.
constexpr std::string_view kVersionText = "zul (DOMAVEX) " DOMAVEX_VERSION "\n";

constexpr const char* kHelpText = ForTranslation(
    "Usage: zul encrypt [-t TYPE] [-d] [-o OUT] [-f] [-q|-v] FILE...\n"
    "       zul decrypt [-t TYPE] [-o OUT] [-f] [-q|-v] FILE...\n"
    "       zul info FILE...\n"
    "\n"
    "Encrypts and decrypts files in the DOMAVEX format (an 80-byte header,\n"
    "then one encrypted byte per plain byte).\n"
    "\n"
    "  -t, --type TYPE   coding type A1 to A9, in any case (encrypt: default A1;\n"
    "                    decrypt: needed for direct-entry files only)\n"
    "  -d, --direct      encrypt with a direct-entry header: decrypting then\n"
    "                    needs the coding type\n"
    "  -o, --output OUT  the target; a folder when several FILEs are given\n"
    "                    or OUT is a folder; - is standard output\n"
    "  -f, --force       replace an existing target\n"
    "  -q, --quiet       no progress display and no messages, exit status only\n"
    "  -v, --verbose     name each file as it is done\n"
    "  -h, --help        this text\n"
    "      --version     the version\n"
    "\n"
    "Without -o, encrypt writes FILE.zul and decrypt removes a trailing .zul.\n"
    "FILE - is standard input. Exit status: 0 all done, 1 a file failed,\n"
    "2 usage error.\n");

constexpr int kVersionOption = 256;

const option kLongOptions[] = {
    {"type", required_argument, nullptr, 't'},
    {"direct", no_argument, nullptr, 'd'},
    {"output", required_argument, nullptr, 'o'},
    {"force", no_argument, nullptr, 'f'},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

std::optional<Command> CommandNamed(std::string_view name) {
  if (name == "encrypt") return Command::Encrypt;
  if (name == "decrypt") return Command::Decrypt;
  if (name == "info") return Command::Info;
  return std::nullopt;
}

UsageError Usage(const std::string& message) { return {message}; }

// The options that make sense only for some subcommands.
std::optional<UsageError> CheckFits(const Options& options) {
  if (options.files.empty()) return Usage("no FILE given");
  if (options.command == Command::Info &&
      (options.codingType || options.directEntry || options.output || options.force)) {
    return Usage("info takes no -t, -d, -o or -f");
  }
  if (options.command == Command::Decrypt && options.directEntry) {
    return Usage("-d is for encrypt: a file's header names its method");
  }
  if (options.quiet && options.verbose) return Usage("-q and -v exclude each other");
  if (options.output == "-" && options.files.size() > 1) {
    return Usage("-o - takes one FILE");
  }
  return std::nullopt;
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, char** argv) {
  if (argc < 2) return Usage("no subcommand given (encrypt, decrypt or info)");
  const std::string_view first = argv[1];
  if (first == "-h" || first == "--help") return PrintAndExit{Translated(kHelpText)};
  if (first == "--version") return PrintAndExit{std::string(kVersionText)};
  const auto command = CommandNamed(first);
  if (!command) return Usage("unknown subcommand '" + std::string(first) + "'");

  Options options;
  options.command = *command;
  // The subcommand stands where getopt expects the program's name.
  const int count = argc - 1;
  char** args = argv + 1;
  opterr = 0;
  optind = 1;
  for (;;) {
    const int c = getopt_long(count, args, ":t:do:fqvh", kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 't':
        options.codingType = ParseCodingType(optarg);
        if (!options.codingType)
          return Usage("-t '" + std::string(optarg) + "': not a coding type A1 to A9");
        break;
      case 'd':
        options.directEntry = true;
        break;
      case 'o':
        options.output = optarg;
        break;
      case 'f':
        options.force = true;
        break;
      case 'q':
        options.quiet = true;
        break;
      case 'v':
        options.verbose = true;
        break;
      case 'h':
        return PrintAndExit{Translated(kHelpText)};
      case kVersionOption:
        return PrintAndExit{std::string(kVersionText)};
      case ':':
        return Usage(std::string(args[optind - 1]) + " needs a value");
      default: {
        const std::string which = optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                              : std::string(args[optind - 1]);
        return Usage("unknown option " + which);
      }
    }
  }
  for (int i = optind; i < count; ++i) options.files.emplace_back(args[i]);
  if (options.command == Command::Encrypt && options.codingType &&
      !EncryptingVariant(*options.codingType)) {
    return Usage("-t " + *options.codingType + ": encrypt takes A1 to A9");
  }
  if (auto misfit = CheckFits(options)) return *misfit;
  return options;
}

}  // namespace domavex::cli
