#pragma once
// A relay that accepts TCP connections on an IPv4 address of this network and passes their bytes
// both ways to a Unix socket: a database that listens on a Unix socket only, reached over TCP as a
// database on another host is. The relay forwards all it gets; dropping packets is the network's.

#include <atomic>
#include <string>
#include <thread>

namespace tessary::test {

class UnixSocketRelay {
 public:
  // Listens on `address`:`port` (the address must be one of this network's) and relays to the Unix
  // socket `socket_path`. Throws std::runtime_error when it cannot listen.
  UnixSocketRelay(const std::string& address, int port, std::string socket_path);
  ~UnixSocketRelay();
  UnixSocketRelay(const UnixSocketRelay&) = delete;
  UnixSocketRelay& operator=(const UnixSocketRelay&) = delete;

 private:
  void Run();

  const std::string socket_path_;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tessary::test
