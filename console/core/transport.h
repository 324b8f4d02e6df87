#pragma once
// How the console's requests reach the server: one GET at a time through a transport, which a
// test replaces with scripted answers. A request can be cancelled from another thread; it then
// ends at once.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "system/http_get.h"

namespace tessary {

// How long a request may take: an unreachable server ends in an error entry, never a frozen console.
inline constexpr std::chrono::milliseconds kConnectTimeout{5000};
inline constexpr std::chrono::milliseconds kRequestTimeout{30000};

// Tells a running request, and every later one until fnReset, to end at once. Thread-safe.
class TCancelSignal {
 public:
  void fnCancel();
  void fnReset();
  bool fniCancelled() const;

  // While the returned object lives, fnCancel calls `wake` (at once when the signal was given
  // already). `wake` must be quick and must not call back into the signal. One at a time.
  class Watch {
   public:
    explicit Watch(TCancelSignal& signal) : signal_(signal) {}
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

   private:
    TCancelSignal& signal_;
  };
  [[nodiscard]] Watch fnWatch(std::function<void()> wake);

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  std::function<void()> wake_;
};

class TTransport {
 public:
  virtual ~TTransport() = default;
  // Sends GET `url`, giving the server `connect_timeout` to accept the connection, and waits for
  // the whole answer; nullopt when `cancel` is given before or while it runs, which ends the wait
  // at once.
  virtual std::optional<HttpGetResult> fnGet(const std::string& url, std::chrono::milliseconds connect_timeout,
                                             TCancelSignal& cancel) = 0;
};

// The real transport: fnHttpGet with the console's whole-request time-out, answering a server that
// asks for a ticket with the signed-in user's (Negotiate). A cancelled request is left to end on its
// own (within its time-out) while its caller goes on; its answer is dropped.
class THttpTransport final : public TTransport {
 public:
  explicit THttpTransport(std::chrono::milliseconds request_timeout = kRequestTimeout);
  std::optional<HttpGetResult> fnGet(const std::string& url, std::chrono::milliseconds connect_timeout,
                                     TCancelSignal& cancel) override;

 private:
  std::chrono::milliseconds request_timeout_;
};

}  // namespace tessary
