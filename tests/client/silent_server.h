#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tessary::testing {

// A hung server as a client meets it: listens on `address`:`port` (0: a free port), accepts every
// connection, sends it `opening` (possibly nothing) and then stays silent, keeping the connection
// open until the object goes. Only the first `openings` connections get `opening`; later ones get
// nothing, as a server that answered one request and hangs on the next.
class TSilentServer {
 public:
  TSilentServer(std::uint16_t port, std::string opening, std::size_t openings = SIZE_MAX,
                const std::string& address = "127.0.0.1");
  ~TSilentServer();
  TSilentServer(const TSilentServer&) = delete;
  TSilentServer& operator=(const TSilentServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // How many connections it has accepted so far.
  std::size_t Accepted() const { return accepted_; }

 private:
  void Serve();

  const std::string opening_;
  std::size_t openings_;  // used by the serving thread only
  int listener_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::vector<int> clients_;  // used by the serving thread only
  std::atomic<std::size_t> accepted_{0};
  std::thread thread_;
};

}  // namespace tessary::testing
