#pragma once
// The processor share of the calling thread.

namespace tessary {

// Lets the calling thread give way to the process's other threads whenever both are ready to run,
// for work that may be slowed down for what users wait for (whole-store lists beside logons). It
// stays lowered for the thread's life. Best effort: where the system refuses, the thread runs as
// before.
void fnLowerThreadPriority();

}  // namespace tessary
