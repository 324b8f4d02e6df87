#include "server/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace tessary {

// On Linux a thread's nice value is its own: PRIO_PROCESS with a thread id sets that thread only.
void fnLowerThreadPriority() { (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10); }

}  // namespace tessary
