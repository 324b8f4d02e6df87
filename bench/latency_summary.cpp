#include "bench/latency_summary.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tessary::bench {
namespace {

double fnMilliseconds(std::chrono::nanoseconds duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// The smallest value that at least `percent` of the sorted values do not exceed.
std::chrono::nanoseconds fnNearestRank(const std::vector<std::chrono::nanoseconds>& sorted, double percent) {
  const auto rank = static_cast<std::size_t>(std::ceil(percent / 100.0 * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

LatencySummary fnSummarise(std::vector<std::chrono::nanoseconds> latencies) {
  if (latencies.empty()) return {};
  std::sort(latencies.begin(), latencies.end());
  return LatencySummary{fnMilliseconds(fnNearestRank(latencies, 50)), fnMilliseconds(fnNearestRank(latencies, 90)),
                        fnMilliseconds(fnNearestRank(latencies, 99)), fnMilliseconds(latencies.back())};
}

}  // namespace tessary::bench
