// How a file is to be converted, as the invocation's options and, when
// decrypting, the file's own header say: the direction, the cipher's
// variant and the header an encrypted file starts with.
#pragma once

#include <cstdint>
#include <optional>

#include "format/header.h"
#include "platform/files/end_signals.h"
#include "platform/files/stream_files.h"
#include "zul/invocation.h"
#include "zul/options.h"

namespace domavex::zul {

struct Plan {
  bool encrypting;
  int16_t variant;
  HeaderBytes header{};
  bool codingTypeUnused = false;  // -t given for an automatic file
};

Plan PlanEncryption(const Options& options);
// Decrypting: the header is read from source (into block) and judged
// before anything is created; why the file cannot be decrypted, or
// nothing.
std::optional<Failure> PlanDecryption(const Options& options, StreamSource& source, uint8_t* block,
                                      EndSignals& signals, Plan& plan);

}  // namespace domavex::zul
