#include "server/http/report_rate_limit.h"

namespace tessary {

ReportRateLimit::ReportRateLimit(std::size_t reports, Clock::duration window, std::size_t max_addresses)
    : reports_(reports), window_(window), max_addresses_(max_addresses) {}

void ReportRateLimit::ForgetExpired(Clock::time_point now) {
  for (auto entry = admitted_.begin(); entry != admitted_.end();) {
    auto& times = entry->second;
    while (!times.empty() && times.front() + window_ <= now) times.pop_front();
    entry = times.empty() ? admitted_.erase(entry) : std::next(entry);
  }
}

bool ReportRateLimit::fniAdmit(const std::string& address, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  auto entry = admitted_.find(address);
  if (entry != admitted_.end()) {
    auto& times = entry->second;
    while (!times.empty() && times.front() + window_ <= now) times.pop_front();
    if (times.size() >= reports_) return false;
    times.push_back(now);
    return true;
  }
  if (admitted_.size() >= max_addresses_) {
    ForgetExpired(now);
    if (admitted_.size() >= max_addresses_) return false;
  }
  if (reports_ == 0) return false;
  admitted_[address].push_back(now);
  return true;
}

std::size_t ReportRateLimit::TrackedAddresses() const {
  const std::lock_guard lock(mutex_);
  return admitted_.size();
}

}  // namespace tessary
