#include "zul/mirror_times.h"

#include <cerrno>

#include "platform/files/stream_files.h"
#include "platform/messages/messages.h"
#include "zul/name_quoting.h"

namespace domavex::zul {

MirrorTimes::~MirrorTimes() {
  if (!parent_) return;  // the walk did not get out of it
  // A folder put at the name meanwhile is not the mirror.
  const auto there = StatusAt(parent_->Fd(), name_, false);
  if (!there || there->identity != identity_) return;
  if (const int error = TakeTimesAt(parent_->Fd(), name_, source_)) {
    failed_ = true;
    output_.Failure(Quoted(shown_), TranslatedFormat("cannot set its times: %s", ErrorText(error)));
  }
}

void MirrorTimes::Left(std::shared_ptr<const Folder> parent, std::string name,
                       const FileIdentity& identity) {
  parent_ = std::move(parent);
  name_ = std::move(name);
  identity_ = identity;
}

}  // namespace domavex::zul
