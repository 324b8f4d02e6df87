/*
 * Lowers the calling thread's priority one step, ignoring a refusal.
 */
#include "server/http/thread_priority.h"

#include <windows.h>

namespace tessary {

void fnLowerThreadPriority() { (void)::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

}  // namespace tessary
