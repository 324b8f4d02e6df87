#pragma once
// Another program on a port: a listening socket on every address (IPv6 and IPv4) of the port, as the
// server would hold it.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace tessary {

// Not held when the port is taken already.
class PortHolder {
 public:
  explicit PortHolder(std::uint16_t port) {
    socket_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) return;
    int off = 0;
    ::setsockopt(socket_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    address.sin6_port = htons(port);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket_, 4) != 0) {
      ::close(socket_);
      socket_ = -1;
    }
  }
  ~PortHolder() {
    if (socket_ >= 0) ::close(socket_);
  }
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;

  bool Held() const { return socket_ >= 0; }

 private:
  int socket_ = -1;
};

}  // namespace tessary
