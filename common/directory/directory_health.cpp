#include "directory/directory_health.h"

namespace tessary {

void DirectoryHealth::Failing(const std::string& reason) {
  if (failing_.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(mutex_);
  if (failing_) return;
  failing_ = true;
  if (reporter_) reporter_->DirectoryFailing(reason);
}

void DirectoryHealth::Working() {
  if (!failing_.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(mutex_);
  if (!failing_) return;
  failing_ = false;
  if (reporter_) reporter_->DirectoryRecovered();
}

}  // namespace tessary
