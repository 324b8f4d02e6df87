#pragma once
// A stand-in for the server where the real one cannot misbehave: it listens on 127.0.0.1:2560 of
// the test's private network and gives every connection one fixed answer, or none at all.

#include <atomic>
#include <string>
#include <thread>

namespace tessary::console_testing {

class StubServer {
 public:
  // Reads each request and sends `answer`; an empty answer means it never answers and holds the
  // connection open until the stub goes.
  explicit StubServer(std::string answer);
  ~StubServer();
  StubServer(const StubServer&) = delete;
  StubServer& operator=(const StubServer&) = delete;

 private:
  void Serve();

  std::string answer_;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A whole HTTP answer with `status` ("500 Internal Server Error") and `body`.
std::string fnHttpAnswer(const std::string& status, const std::string& body);

}  // namespace tessary::console_testing
