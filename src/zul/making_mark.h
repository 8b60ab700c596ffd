// The invocation's mark on a file it is making, so that a name that leads to it
// some other way (a link) is not converted again nor replaced: kept once
// the file is in place, and forgotten when it is not. A walked folder's
// files, whose claims go, are kept by identity alone.
#pragma once

#include <utility>

#include "platform/files/descriptor.h"
#include "zul/claimed_names.h"
#include "zul/invocation.h"

namespace domavex::zul {

class MakingMark {
 public:
  MakingMark(ClaimedNames& claims, const FileIdentity& file, const Conversion& task)
      : claims_(&claims), file_(file) {
    claims_->Making(file_, task.sourceShown, task.claimsHeld == nullptr);
  }
  ~MakingMark() {
    if (claims_ != nullptr && !kept_) claims_->NotMaking(file_);
  }
  MakingMark(MakingMark&& other) noexcept
      : claims_(std::exchange(other.claims_, nullptr)), file_(other.file_), kept_(other.kept_) {}
  MakingMark& operator=(MakingMark&&) = delete;
  MakingMark(const MakingMark&) = delete;
  MakingMark& operator=(const MakingMark&) = delete;
  void Keep() {
    claims_->Kept(file_);
    kept_ = true;
  }

 private:
  ClaimedNames* claims_;
  FileIdentity file_;
  bool kept_ = false;
};

}  // namespace domavex::zul
