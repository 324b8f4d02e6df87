#include "server/http/thread_priority.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <future>
#include <string>

#include "server/http/request_pool.h"

namespace tessary {
namespace {

// The scheduling policy of the thread that runs `work` on a pool of the given priority.
int PolicyOnPool(PoolPriority priority) {
  RequestPool pool(1, 4, 1, 1, priority);
  std::promise<int> policy;
  EXPECT_TRUE(pool.fnSubmit(RequestLane::kOther, [&policy] { policy.set_value(::sched_getscheduler(0)); }));
  return policy.get_future().get();
}

// A lowered thread gives way at once to any other ready thread of the process (the idle class); the
// others keep the ordinary policy, the caller's included.
TEST(ThreadPriority, LoweredPoolsRunInTheIdleClassAndNoOtherThreadDoes) {
  const int before = ::sched_getscheduler(0);
  EXPECT_EQ(PolicyOnPool(PoolPriority::kLowered), SCHED_IDLE);
  EXPECT_EQ(PolicyOnPool(PoolPriority::kNormal), SCHED_OTHER);
  EXPECT_EQ(::sched_getscheduler(0), before);
}

}  // namespace
}  // namespace tessary
