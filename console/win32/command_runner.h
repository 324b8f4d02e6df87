#pragma once
// Runs the window's requests off the window thread: one at a time, on a thread of its own; the
// window learns of the end by a posted message, so it keeps painting meanwhile.

#include <windows.h>

#include <functional>
#include <thread>

namespace tessary::win {

class TCommandRunner {
 public:
  // `window` gets `done_message` when a command has ended.
  TCommandRunner(HWND window, UINT done_message) : window_(window), done_message_(done_message) {}
  ~TCommandRunner() { Wait(); }
  TCommandRunner(const TCommandRunner&) = delete;
  TCommandRunner& operator=(const TCommandRunner&) = delete;

  bool Busy() const { return busy_; }
  // Starts `work` unless a command runs; `then` runs on the window thread in fnFinish. False when
  // busy (nothing started).
  bool fnStart(std::function<void()> work, std::function<void()> then);
  // On `done_message`: joins the thread and runs the command's `then`.
  void fnFinish();
  // Waits for a running command to end (it ends within its request's time-out).
  void Wait();

 private:
  HWND window_;
  UINT done_message_;
  bool busy_ = false;
  std::thread thread_;
  std::function<void()> then_;
};

}  // namespace tessary::win
