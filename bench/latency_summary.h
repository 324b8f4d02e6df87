#pragma once
// Latency figures of one load run: percentiles by the nearest-rank method over every request.

#include <chrono>
#include <vector>

namespace tessary::bench {

struct LatencySummary {
  double p50_ms = 0;
  double p90_ms = 0;
  double p99_ms = 0;
  double max_ms = 0;
};

// Summarises `latencies` (any order; taken by value because it is sorted). All zero when empty.
LatencySummary fnSummarise(std::vector<std::chrono::nanoseconds> latencies);

}  // namespace tessary::bench
