/*
 * Blocks SIGTERM and SIGINT, then takes one synchronously, without a handler; both steps use the
 * same set.
 */
#include "server/service/signal_wait.h"

#include <pthread.h>
#include <signal.h>

namespace tessary {
namespace {

sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  return signals;
}

}  // namespace

void fnHoldStopSignals() {
  const sigset_t signals = StopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void fnWaitForStopSignal() {
  const sigset_t signals = StopSignals();
  int received = 0;
  // sigwait returns an error number on failure, so any nonzero result waits again.
  while (sigwait(&signals, &received) != 0) {
  }
}

}  // namespace tessary
