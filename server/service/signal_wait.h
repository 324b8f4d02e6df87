#pragma once
// Waiting in the foreground for the request to stop (SIGTERM, SIGINT or their platform's kin).

namespace tessary {

// Holds the stop signals back from the calling thread and every thread it starts afterwards, so
// that only fnWaitForStopSignal receives them. Call before any thread starts.
void fnHoldStopSignals();

// Returns once a stop signal has arrived. Needs fnHoldStopSignals first.
void fnWaitForStopSignal();

}  // namespace tessary
