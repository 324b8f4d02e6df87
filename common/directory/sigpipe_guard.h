#pragma once
// Keeps SIGPIPE from ending the program while the calling thread writes to a connection the peer has
// closed: libldap writes with write(), not send(MSG_NOSIGNAL), and a kept directory connection may have
// been closed by the server at any time. For the guard's life SIGPIPE is blocked on this thread, so the
// write fails with EPIPE instead; a SIGPIPE raised meanwhile is taken off before the mask is restored.
// Nothing is done when the thread blocked SIGPIPE already.

#include <pthread.h>
#include <signal.h>

namespace tessary {

class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }

  ~SigpipeGuard() {
    if (sigismember(&previous_, SIGPIPE)) return;
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
      const timespec now{0, 0};
      sigtimedwait(&pipe_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
};

}  // namespace tessary
