/*
 * Plays back queued answers instead of using a network. The test queues answers and hangs, and
 * fnGet takes them from the front, noting the URL and timeout first, even when no answer is left.
 * One mutex guards this state, and one condition variable serves both directions: a hanging
 * request announces itself to fnWaitUntilHanging and is woken by the cancel signal.
 */
#include "tests/console/scripted_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>

namespace tessary::console_testing {

void TScriptedTransport::fnAnswer(HttpGetResult answer) {
  const std::lock_guard lock(mutex_);
  answers_.emplace_back(std::move(answer));
}

void TScriptedTransport::fnAnswer(unsigned status, std::string body) {
  HttpGetResult answer;
  answer.outcome = HttpGetResult::Outcome::kAnswered;
  answer.status = status;
  answer.body = std::move(body);
  fnAnswer(std::move(answer));
}

void TScriptedTransport::fnHang() {
  const std::lock_guard lock(mutex_);
  answers_.emplace_back(std::nullopt);
}

bool TScriptedTransport::fnWaitUntilHanging() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return hanging_; });
}

std::vector<std::string> TScriptedTransport::Urls() const {
  const std::lock_guard lock(mutex_);
  return urls_;
}

std::vector<std::chrono::milliseconds> TScriptedTransport::ConnectTimeouts() const {
  const std::lock_guard lock(mutex_);
  return connect_timeouts_;
}

std::optional<HttpGetResult> TScriptedTransport::fnGet(const std::string& url, std::chrono::milliseconds connect_timeout,
                                                       TCancelSignal& cancel) {
  std::unique_lock lock(mutex_);
  urls_.push_back(url);
  connect_timeouts_.push_back(connect_timeout);
  if (answers_.empty()) {
    ADD_FAILURE() << "no answer scripted for " << url;
    return HttpGetResult{HttpGetResult::Outcome::kUnreachable, 0, "", "no answer scripted"};
  }
  std::optional<HttpGetResult> answer = std::move(answers_.front());
  answers_.pop_front();
  if (answer) return answer;
  cancelled_ = false;
  // The watch's callback locks mutex_ too, so registering it with the mutex held would deadlock if
  // the callback ran at once.
  lock.unlock();
  const TCancelSignal::Watch watch = cancel.fnWatch([this] {
    const std::lock_guard wake_lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
  });
  lock.lock();
  hanging_ = true;
  changed_.notify_all();
  // A cancel that came before this wait is not lost: cancelled_ was cleared before the watch was
  // registered, so the predicate already holds.
  changed_.wait(lock, [this] { return cancelled_; });
  hanging_ = false;
  return std::nullopt;
}

}  // namespace tessary::console_testing
