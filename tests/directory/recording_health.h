#pragma once
// A DirectoryHealthReporter that writes down what it hears, for tests of the directory's health reports.

#include <mutex>
#include <string>
#include <vector>

#include "directory/directory_health.h"

namespace tessary::test {

class RecordingHealth final : public DirectoryHealthReporter {
 public:
  void DirectoryFailing(const std::string& reason) override { Add("failing: " + reason); }
  void DirectoryRecovered() override { Add("recovered"); }

  // "failing: <reason>" and "recovered", in the order heard.
  std::vector<std::string> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void Add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }

  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

}  // namespace tessary::test
