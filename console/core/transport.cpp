/*
 * Runs each GET on a detached thread while the caller waits for its result or a cancel, whichever
 * comes first. The two sides share a Pending record, and the signal reaches it through the wake
 * function registered for the length of the call.
 */
#include "console/core/transport.h"

#include <condition_variable>
#include <memory>
#include <thread>
#include <utility>

namespace tessary {

void TCancelSignal::fnCancel() {
  const std::lock_guard lock(mutex_);
  cancelled_ = true;
  // Called with the mutex held, so a Watch cannot end halfway through it; a wake that called back
  // into the signal would deadlock.
  if (wake_) wake_();
}

void TCancelSignal::fnReset() {
  const std::lock_guard lock(mutex_);
  cancelled_ = false;
}

bool TCancelSignal::fniCancelled() const {
  const std::lock_guard lock(mutex_);
  return cancelled_;
}

TCancelSignal::Watch TCancelSignal::fnWatch(std::function<void()> wake) {
  const std::lock_guard lock(mutex_);
  // Checked under the lock that also covers the registration, so no cancel slips between them; it
  // must precede the move, which empties `wake`.
  if (cancelled_) wake();
  wake_ = std::move(wake);
  return Watch(*this);
}

TCancelSignal::Watch::~Watch() {
  const std::lock_guard lock(signal_.mutex_);
  signal_.wake_ = nullptr;
}

THttpTransport::THttpTransport(std::chrono::milliseconds request_timeout) : request_timeout_(request_timeout) {}

std::optional<HttpGetResult> THttpTransport::fnGet(const std::string& url, std::chrono::milliseconds connect_timeout,
                                                   TCancelSignal& cancel) {
  // Shared with the request's thread, which may outlive this call when it is cancelled.
  struct Pending {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    std::optional<HttpGetResult> result;
  };
  const auto pending = std::make_shared<Pending>();
  const TCancelSignal::Watch watch = cancel.fnWatch([pending] {
    const std::lock_guard lock(pending->mutex);
    pending->cancelled = true;
    pending->changed.notify_all();
  });
  {
    const std::lock_guard lock(pending->mutex);
    if (pending->cancelled) return std::nullopt;
  }
  const HttpGetOptions options{"TessaryManager", connect_timeout, request_timeout_, /*negotiate=*/true};
  std::thread([pending, url, options] {
    HttpGetResult result = fnHttpGet(url, options);
    const std::lock_guard lock(pending->mutex);
    pending->result = std::move(result);
    pending->changed.notify_all();
  }).detach();
  // Declared after `watch`, so released before the Watch destructor takes the signal's mutex.
  // fnCancel takes the two in that same order, signal first, and the reverse could deadlock.
  std::unique_lock lock(pending->mutex);
  pending->changed.wait(lock, [&] { return pending->cancelled || pending->result.has_value(); });
  // A cancel wins even when the result has arrived too.
  if (pending->cancelled) return std::nullopt;
  return std::move(pending->result);
}

}  // namespace tessary
