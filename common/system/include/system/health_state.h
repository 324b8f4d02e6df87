#pragma once
// Whether something the program depends on (the directory, the store's database) works, for logs
// that must leave a trace once when it starts failing and once when it works again, never once per
// request. It starts out working, so the first failure is reported and a first success is not.
//
// Thread-safe. Each report runs under the state's lock: reports come one at a time, in the order of
// the changes.

#include <atomic>
#include <mutex>

namespace tessary {

class HealthState {
 public:
  // Calls `report` when this is a change from working.
  template <typename Report>
  void Failing(Report&& report) {
    if (failing_.load(std::memory_order_relaxed)) return;
    const std::lock_guard lock(mutex_);
    if (failing_) return;
    failing_ = true;
    report();
  }

  // Calls `report` when this is a change from failing.
  template <typename Report>
  void Working(Report&& report) {
    if (!failing_.load(std::memory_order_relaxed)) return;
    const std::lock_guard lock(mutex_);
    if (!failing_) return;
    failing_ = false;
    report();
  }

 private:
  std::mutex mutex_;                  // orders the changes of failing_ and their reports
  std::atomic<bool> failing_{false};  // read without the lock on every call, so that success costs no lock
};

}  // namespace tessary
