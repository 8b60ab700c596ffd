#include "zul/info.h"

#include <vector>

#include "format/coding_type.h"
#include "format/header.h"
#include "platform/files/stream_files.h"
#include "platform/messages/messages.h"
#include "zul/name_quoting.h"
#include "zul/target_names.h"

namespace domavex::zul {
namespace {

// A stream tells its size only by being read to its end.
int64_t RestOf(StreamSource& source, EndSignals& signals) {
  std::vector<uint8_t> block(size_t{64} << 10);
  int64_t total = 0;
  for (size_t got; (got = source.Read(block.data(), block.size(), signals)) > 0;) {
    total += static_cast<int64_t>(got);
    if (signals.Noted() != 0) throw EndRequested{signals.Noted()};
  }
  return total;
}

std::string CodingTypeText(const HeaderBytes& header) {
  const auto codingType = HeaderCodingType(header);
  return codingType ? "coding type " + *codingType : "coding type unset";
}

std::string MethodText(const HeaderBytes& header) {
  if (IsDirectEntry(header)) return "direct entry (the coding type is asked for)";
  std::string text = "automatic, " + CodingTypeText(header);
  if (OpensWithFirstKey(header[kVersionByte])) text += " (decrypted with the key of A1)";
  return text;
}

}  // namespace

std::string DescribeFile(const std::string& path, EndSignals& signals, bool& ours) {
  return DescribeFileAt(kWorkingFolder, path, true, path, signals, ours);
}

std::string DescribeFileAt(int folder, const std::string& name, bool followLink,
                           const std::string& shown, EndSignals& signals, bool& ours) {
  StreamSource source;
  if (name == kStandardStream) {
    source.UseStandardInput();
  } else {
    source.OpenAt(folder, name, followLink);
  }
  HeaderBytes header{};
  const size_t got = source.Read(header.data(), header.size(), signals);
  const HeaderFault fault = JudgeHeader(header.data(), got);
  ours = fault == HeaderFault::None;
  // Quoted, so that no name can split its line or act on a terminal.
  const std::string quoted = Quoted(shown);
  if (!ours) {
    return TranslatedFormat("%s: not a zul file: %s", quoted, Translated(HeaderFaultReason(fault)));
  }
  const FileStatus status = source.Status();
  const int64_t plain =
      status.IsRegular() ? status.size - int64_t{kHeaderSize} : RestOf(source, signals);
  // Read by scripts: the same in every language, and so not through the
  // catalogue, but in English's two forms.
  return quoted + ": version " + std::to_string(header[kVersionByte]) + ".0, " +
         MethodText(header) + ", " + std::to_string(plain) +
         (plain == 1 ? " byte plain" : " bytes plain");
}

}  // namespace domavex::zul
