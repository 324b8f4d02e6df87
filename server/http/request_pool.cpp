/*
 * Runs queued work on a fixed set of threads that share one mutex and one condition variable.
 * fnSubmit appends to a lane; each thread loops in fnRun, takes work through fnTakeNext, and runs
 * it with the mutex released. The running counts limit how much of a lane is taken at once.
 */
#include "server/http/request_pool.h"

#include <limits>
#include <utility>

#include "server/http/thread_priority.h"

namespace tessary {
namespace {

constexpr RequestLane kLanesInOrder[] = {RequestLane::kLogon, RequestLane::kStream, RequestLane::kOther,
                                         RequestLane::kBulk};
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

// The enum's values index waiting_, running_ and max_running_, so reordering RequestLane means
// reordering the limits in the constructor too.
std::size_t Index(RequestLane lane) { return static_cast<std::size_t>(lane); }

}  // namespace

RequestPool::RequestPool(std::size_t threads, std::size_t max_waiting, std::size_t max_logon_running,
                         std::size_t max_bulk_running, PoolPriority priority)
    : max_waiting_(max_waiting),
      max_running_{max_logon_running, kUnbounded, kUnbounded, max_bulk_running} {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this, priority] { fnRun(priority); });
}

RequestPool::~RequestPool() { fnStop(); }

bool RequestPool::fnSubmit(RequestLane lane, std::function<void()> work) {
  {
    const std::lock_guard lock(mutex_);
    auto& waiting = waiting_[Index(lane)];
    if (stopping_ || (lane != RequestLane::kStream && waiting.size() >= max_waiting_)) return false;
    waiting.push_back(std::move(work));
    // sleeping_ changes only under mutex_, so zero means each thread will look through the lanes
    // again before it waits.
    if (sleeping_ == 0) return true;  // a running thread takes it when done: no wake-up to pay for
  }
  changed_.notify_one();
  return true;
}

void RequestPool::fnEndBulk() {
  {
    const std::lock_guard lock(mutex_);
    // Call this once for each bulk request that ran: one call too many at zero would wrap the
    // unsigned count and close the lane.
    --running_[Index(RequestLane::kBulk)];
  }
  changed_.notify_all();
}

void RequestPool::fnStop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // A pool thread must not call fnStop, since it would join itself.
  for (auto& thread : threads_) thread.join();
  threads_.clear();
}

std::function<void()> RequestPool::fnTakeNext(RequestLane& lane) {
  for (const RequestLane candidate : kLanesInOrder) {
    auto& waiting = waiting_[Index(candidate)];
    // A lane at its limit is passed over, not waited for: with two logons running of two allowed,
    // a queued stream piece is taken next.
    if (waiting.empty() || running_[Index(candidate)] >= max_running_[Index(candidate)]) continue;
    ++running_[Index(candidate)];
    std::function<void()> work = std::move(waiting.front());
    waiting.pop_front();
    lane = candidate;
    return work;
  }
  return {};
}

void RequestPool::fnRun(PoolPriority priority) {
  if (priority == PoolPriority::kLowered) fnLowerThreadPriority();
  std::unique_lock lock(mutex_);
  for (;;) {
    RequestLane lane{};
    if (std::function<void()> work = fnTakeNext(lane)) {
      lock.unlock();
      work();
      work = nullptr;  // whatever it holds goes before the next is taken
      lock.lock();
      // This thread looks for work again under the same lock, so the freed place needs no
      // notification, unlike in fnEndBulk.
      if (lane != RequestLane::kBulk) --running_[Index(lane)];  // a bulk request counts until fnEndBulk
      continue;
    }
    // Work still waiting for a lane's running count to drop runs before the threads end.
    bool any_waiting = false;
    for (const auto& waiting : waiting_) any_waiting = any_waiting || !waiting.empty();
    if (stopping_ && !any_waiting) return;
    ++sleeping_;
    changed_.wait(lock);
    --sleeping_;
  }
}

}  // namespace tessary
