#include "server/http/thread_priority.h"

#include <sched.h>

namespace tessary {

// SCHED_IDLE rather than a nice value: a nice thread still takes its proportional share from a ready
// thread of the process, and a logon answered behind it waited milliseconds for the processor. An
// idle-class thread is preempted as soon as another thread becomes ready, yet never starves: the
// scheduler still gives it a small share. On Linux the policy of thread id 0 is the calling
// thread's own.
void fnLowerThreadPriority() {
  const sched_param parameters{};
  (void)::sched_setscheduler(0, SCHED_IDLE, &parameters);
}

}  // namespace tessary
