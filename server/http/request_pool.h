#pragma once
// The threads that run request handlers, apart from the threads that accept connections and move
// bytes, so that slow store or directory work never holds up accepting or time-outs.
//
// Work waits in lanes, taken in this order: logon lookups (what users wait for), the next pieces of
// answers already being streamed, other requests, then bulk requests (whole-store lists). A lane
// holds at most `max_waiting` items (the stream lane is bounded by the bulk requests instead): work
// beyond that is refused at once rather than queued without end.
//
// At most `max_logon_running` logon lookups run at once, fewer than the threads, so that a
// directory that hangs leaves threads for the other endpoints. At most `max_bulk_running` bulk
// requests run at once; one counts as running from its start until fnEndBulk is called for it, so
// that a streamed answer keeps its place while it is sent.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "server/http/request_routing.h"

namespace tessary {

// kLowered: the threads give way to the process's other threads (fnLowerThreadPriority).
enum class PoolPriority { kNormal, kLowered };

class RequestPool {
 public:
  RequestPool(std::size_t threads, std::size_t max_waiting, std::size_t max_logon_running,
              std::size_t max_bulk_running, PoolPriority priority = PoolPriority::kNormal);
  ~RequestPool();  // as fnStop
  RequestPool(const RequestPool&) = delete;
  RequestPool& operator=(const RequestPool&) = delete;

  // Queues `work` in `lane`; false (and `work` dropped) when the lane is full or the pool stopped.
  // `work` must not throw.
  bool fnSubmit(RequestLane lane, std::function<void()> work);

  // A bulk request that has run has ended; another may start.
  void fnEndBulk();

  // Runs what is queued (bulk requests as slots allow), then ends the threads. Idempotent.
  void fnStop();

 private:
  void fnRun(PoolPriority priority);
  // The next runnable work and its lane, or an empty function when there is none; under mutex_.
  std::function<void()> fnTakeNext(RequestLane& lane);

  static constexpr std::size_t kLanes = 4;

  const std::size_t max_waiting_;
  std::size_t max_running_[kLanes];  // indexed by RequestLane
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> waiting_[kLanes];
  std::size_t running_[kLanes] = {};
  std::size_t sleeping_ = 0;  // threads waiting for work
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tessary
