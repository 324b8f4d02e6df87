/*
 * Wraps each notice to the reporter in a callback for state_; with no reporter the callback does
 * nothing.
 */
#include "directory/directory_health.h"

namespace tessary {

void DirectoryHealth::Failing(const std::string& reason) {
  state_.Failing([&] {
    if (reporter_) reporter_->DirectoryFailing(reason);
  });
}

void DirectoryHealth::Working() {
  state_.Working([&] {
    if (reporter_) reporter_->DirectoryRecovered();
  });
}

}  // namespace tessary
