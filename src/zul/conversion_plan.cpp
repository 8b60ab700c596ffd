#include "zul/conversion_plan.h"

#include <algorithm>
#include <string>

#include "format/coding_type.h"
#include "platform/messages/messages.h"

namespace domavex::zul {

std::optional<Failure> PlanDecryption(const Options& options, StreamSource& source, uint8_t* block,
                                      EndSignals& signals, Plan& plan) {
  plan = Plan{false, 0, {}};
  const size_t got = source.Read(block, kHeaderSize, signals);
  const HeaderFault fault = JudgeHeader(block, got);
  if (fault != HeaderFault::None) {
    return Failure{TranslatedFormat("not a zul file: %s", Translated(HeaderFaultReason(fault)))};
  }
  std::copy(block, block + kHeaderSize, plan.header.begin());
  const bool directEntry = IsDirectEntry(plan.header);
  const std::string headerType = HeaderCodingType(plan.header).value_or("");
  if (directEntry) {
    if (!options.codingType) {
      return Failure{Translated("direct-entry file: its coding type is needed (-t TYPE)")};
    }
    if (*options.codingType != headerType) {
      return Failure{
          TranslatedFormat("direct-entry file: %s is not its coding type", *options.codingType)};
    }
  }
  plan.codingTypeUnused = !directEntry && options.codingType.has_value();
  const std::string typed = options.codingType.value_or("");
  const std::string_view opening = OpeningCodingType(directEntry, headerType, typed);
  plan.variant =
      DecryptingVariant(plan.header[kVersionByte], EncryptingVariant(opening).value_or(0));
  return std::nullopt;
}

Plan PlanEncryption(const Options& options) {
  const std::string codingType = options.codingType.value_or(kDefaultCodingType);
  Plan plan{true, EncryptingVariant(codingType).value_or(0), {}};
  FillHeader(plan.header, options.directEntry, codingType);
  return plan;
}

}  // namespace domavex::zul
