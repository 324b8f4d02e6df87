#pragma once
// Whether a directory works, told to whoever keeps the program's log: a directory that cannot be reached
// or refuses the bind must leave a trace, once when it starts failing and once when it works again, never
// once per request.

#include <string>

#include "system/health_state.h"

namespace tessary {

// Implemented by the program that owns the log. Called from whichever thread noticed the change, one
// call at a time, in the order of the changes.
class DirectoryHealthReporter {
 public:
  virtual ~DirectoryHealthReporter() = default;
  // The directory stopped answering; `reason` is its own error text.
  virtual void DirectoryFailing(const std::string& reason) = 0;
  // The directory answers again after failing.
  virtual void DirectoryRecovered() = 0;
};

// A directory backend's state, reporting each change to `reporter` (nullptr: to nobody). A directory
// starts out working, so the first failure is reported and a first success is not. Thread-safe.
class DirectoryHealth {
 public:
  explicit DirectoryHealth(DirectoryHealthReporter* reporter) : reporter_(reporter) {}

  void Failing(const std::string& reason);
  void Working();

 private:
  DirectoryHealthReporter* const reporter_;
  HealthState state_;
};

}  // namespace tessary
