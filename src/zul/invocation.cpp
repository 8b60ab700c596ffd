#include "zul/invocation.h"

namespace domavex::zul {

void OnceNamed::Note(size_t order, const std::string& shown) {
  const std::lock_guard lock(mutex_);
  if (!first_ || order < first_->first) first_.emplace(order, shown);
}

std::optional<std::string> OnceNamed::First() const {
  const std::lock_guard lock(mutex_);
  if (!first_) return std::nullopt;
  return first_->second;
}

}  // namespace domavex::zul
