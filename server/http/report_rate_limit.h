#pragma once
// How often one address may hand in a logon report: at most `reports` within any `window`. A logon
// sends one; a client that sends more is refused until its oldest report in the window has aged out,
// so a flood from one machine costs the store nothing. At most `max_addresses` addresses are tracked
// at once: when that many have reports within the window, a new address is refused (reports are best
// effort, the memory is bounded). Thread-safe.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace tessary {

class ReportRateLimit {
 public:
  using Clock = std::chrono::steady_clock;

  ReportRateLimit(std::size_t reports, Clock::duration window, std::size_t max_addresses);

  // True, and the report counted, when `address` has had fewer than `reports` admitted within the
  // window that ends at `now`. `now` never goes back between calls.
  bool fniAdmit(const std::string& address, Clock::time_point now);

  // How many addresses are tracked now (for tests).
  std::size_t TrackedAddresses() const;

 private:
  void ForgetExpired(Clock::time_point now);

  const std::size_t reports_;
  const Clock::duration window_;
  const std::size_t max_addresses_;
  mutable std::mutex mutex_;
  using Admitted = std::map<std::string, std::deque<Clock::time_point>>;
  Admitted admitted_;  // per address, oldest first, within the window
  // Every report in admitted_, oldest first, with its address's entry: what ages out is found at
  // its front, whatever the number of addresses.
  std::deque<std::pair<Clock::time_point, Admitted::iterator>> order_;
};

}  // namespace tessary
