/*
 * Keeps a sliding window of admissions in a queue per address and one queue across addresses. An
 * admission enters both under the mutex, after aged reports have left both.
 */
#include "server/http/report_rate_limit.h"

namespace tessary {

ReportRateLimit::ReportRateLimit(std::size_t reports, Clock::duration window, std::size_t max_addresses)
    : reports_(reports), window_(window), max_addresses_(max_addresses) {}

void ReportRateLimit::ForgetExpired(Clock::time_point now) {
  // A report exactly window_ old is out: with a window of 60 s, one admitted at 0 s is dropped at
  // 60 s.
  while (!order_.empty() && order_.front().first + window_ <= now) {
    const auto entry = order_.front().second;
    entry->second.pop_front();  // the address's oldest: reports age out in the order they came
    if (entry->second.empty()) admitted_.erase(entry);
    order_.pop_front();
  }
}

bool ReportRateLimit::fniAdmit(const std::string& address, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  ForgetExpired(now);
  auto entry = admitted_.find(address);
  if (entry == admitted_.end()) {
    // Refusing before the insertion keeps out empty entries, which nothing in order_ would lead to
    // for removal.
    if (admitted_.size() >= max_addresses_ || reports_ == 0) return false;
    entry = admitted_.emplace(address, std::deque<Clock::time_point>{}).first;
  } else if (entry->second.size() >= reports_) {
    return false;
  }
  entry->second.push_back(now);
  order_.emplace_back(now, entry);
  return true;
}

std::size_t ReportRateLimit::TrackedAddresses() const {
  const std::lock_guard lock(mutex_);
  return admitted_.size();
}

}  // namespace tessary
