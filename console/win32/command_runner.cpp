/*
 * Runs one command at a time on its own thread; busy_ stays set until fnFinish has joined it, so
 * thread_ is not assigned while it is still joinable.
 */
#include "console/win32/command_runner.h"

namespace tessary::win {

bool TCommandRunner::fnStart(std::function<void()> work, std::function<void()> then) {
  if (busy_) return false;
  busy_ = true;
  then_ = std::move(then);
  thread_ = std::thread([this, work = std::move(work)] {
    work();
    PostMessageW(window_, done_message_, 0, 0);
  });
  return true;
}

void TCommandRunner::fnFinish() {
  if (!busy_) return;
  if (thread_.joinable()) thread_.join();
  busy_ = false;
  // Moved out after busy_ is cleared, so that the callback may itself call fnStart.
  std::function<void()> then = std::move(then_);
  then_ = nullptr;
  if (then) then();
}

void TCommandRunner::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace tessary::win
