/*
 * Tests whether a host accepts a TCP connection by resolving its name and then trying its
 * addresses in turn. The sockets are non-blocking, so the waiting happens in poll, which gets the
 * time left until the shared deadline.
 */
#include "client/tcp_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

namespace tessary {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, at least 0 and at most what poll takes.
int MillisecondsLeft(Clock::time_point deadline) {
  // Rounded up, so that 0.3 ms left waits 1 ms instead of making poll return before the deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // The cap keeps a far deadline within int; a negative value would make poll wait without limit.
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

bool ConnectsWithin(const addrinfo& address, Clock::time_point deadline) {
  const int socket = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                              address.ai_protocol);
  if (socket < 0) return false;
  bool connected = ::connect(socket, address.ai_addr, address.ai_addrlen) == 0;
  // EINPROGRESS means that the connect goes on in the background; another error is final for this
  // address.
  if (!connected && errno == EINPROGRESS) {
    pollfd waiting{socket, POLLOUT, 0};
    int ready;
    // A signal can interrupt poll. The time left is worked out anew for each try, so repeats do
    // not extend the deadline.
    do {
      ready = ::poll(&waiting, 1, MillisecondsLeft(deadline));
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t length = sizeof error;
    // A failed connect makes the socket writable too; SO_ERROR tells the two apart.
    connected = ready == 1 && ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  ::close(socket);
  return connected;
}

}  // namespace

bool fnTcpConnects(const std::string& host, std::uint16_t port, Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  // Frees the address list on each of the returns below.
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    // The name lookup or an earlier address may have used up the time.
    if (Clock::now() >= deadline) return false;
    if (ConnectsWithin(*address, deadline)) return true;
  }
  return false;
}

}  // namespace tessary
