#pragma once
// A transport for the console's core tests that only need answers: each request takes the next
// scripted answer, or hangs until it is cancelled; the URLs sent are recorded.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "console/core/transport.h"

namespace tessary::console_testing {

class TScriptedTransport final : public TTransport {
 public:
  // The next request gets this answer.
  void fnAnswer(HttpGetResult answer);
  // The next request gets a whole answer with `status` and `body`.
  void fnAnswer(unsigned status, std::string body);
  // The next request never answers: it waits until it is cancelled.
  void fnHang();

  // Waits until a request hangs; false when none did within 10 s.
  bool fnWaitUntilHanging();
  std::vector<std::string> Urls() const;
  // The time each request gave its server to accept the connection, in the order of Urls().
  std::vector<std::chrono::milliseconds> ConnectTimeouts() const;

  // A request with no answer scripted fails the test and ends as an unreachable server.
  std::optional<HttpGetResult> fnGet(const std::string& url, std::chrono::milliseconds connect_timeout,
                                     TCancelSignal& cancel) override;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::optional<HttpGetResult>> answers_;  // nullopt: hang
  std::vector<std::string> urls_;
  std::vector<std::chrono::milliseconds> connect_timeouts_;
  bool hanging_ = false;
  bool cancelled_ = false;
};

}  // namespace tessary::console_testing
