/*
 * Opens one blocking TCP connection per object, sends raw bytes and collects the answer until the
 * server ends the connection. The constructor either leaves a connected socket or throws, and the
 * reading and waiting methods then use poll to bound their time. ReadToEnd also records whether
 * the end was a reset, which stays readable until the next call that reaches an end. The free
 * functions at the bottom wrap a whole exchange for callers that need just the answer or its body.
 */
#include "tests/raw_http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tessary {

namespace {

// `address` with `port` as a socket address; throws when it is no IPv4 or IPv6 literal.
socklen_t SocketAddress(const std::string& address, std::uint16_t port, sockaddr_storage& storage) {
  // Both views overlay the same zeroed storage, and the family is written only once the text has
  // parsed. The length returned is that of the family found, as bind and connect expect.
  storage = {};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    return sizeof *v4;
  }
  if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    return sizeof *v6;
  }
  throw std::runtime_error("not an address: " + address);
}

}  // namespace

RawConnection::RawConnection(std::uint16_t port, const std::string& address, const std::string& source,
                             int receive_buffer) {
  sockaddr_storage storage{};
  const socklen_t length = SocketAddress(address, port, storage);
  sockaddr_storage local{};
  // Port 0 lets the system pick the source port. Without a source the length stays 0, which skips
  // the bind below.
  const socklen_t local_length = source.empty() ? 0 : SocketAddress(source, 0, local);
  socket_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The order matters: the receive buffer must be set before connect, because the TCP window scale
  // is settled in the handshake, and the source address must be bound before connect picks one
  // itself.
  if (socket_ < 0 ||
      (receive_buffer > 0 &&
       ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer) != 0) ||
      (local_length > 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&local), local_length) != 0) ||
      ::connect(socket_, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    // The reason is taken before close, which may overwrite errno. The socket is closed here
    // because the destructor does not run when a constructor throws.
    const std::string reason = std::strerror(errno);
    if (socket_ >= 0) ::close(socket_);
    throw std::runtime_error("cannot connect to " + address + " port " + std::to_string(port) + ": " + reason);
  }
}

RawConnection::~RawConnection() { Close(); }

void RawConnection::Close() {
  if (socket_ >= 0) ::close(socket_);
  // With -1 a second Close, such as the destructor's after an explicit one, does nothing instead
  // of closing a descriptor number that may since have been reused.
  socket_ = -1;
}

bool RawConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a closed peer show up as an error here; otherwise SIGPIPE would by
    // default end the whole test process. A send may take only part of the bytes, so the loop goes
    // on with the rest.
    const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::string RawConnection::ReadToEnd(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string received;
  char chunk[16384];
  for (;;) {
    // The time left is worked out anew on each pass, so a server that trickles bytes cannot
    // stretch the limit. Less than a millisecond rounds down to 0 and counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{socket_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) == 0) {
      throw std::runtime_error("connection still open after the time limit; received so far: " + received);
    }
    const ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {  // closed, or reset (after an answer the server gave early, or to cut one short)
      reset_ = got < 0 && errno == ECONNRESET;
      return received;
    }
    received.append(chunk, static_cast<std::size_t>(got));
  }
}

bool RawConnection::AwaitReadable(std::chrono::milliseconds limit) {
  pollfd wait{socket_, POLLIN, 0};
  return ::poll(&wait, 1, static_cast<int>(limit.count())) > 0;
}

bool RawConnection::AwaitResetUnread(std::chrono::milliseconds limit) {
  // With no events asked for, poll reports only an error or a hang-up: a reset gives both, while
  // data arriving or an orderly close give neither.
  pollfd wait{socket_, 0, 0};
  return ::poll(&wait, 1, static_cast<int>(limit.count())) > 0 && (wait.revents & POLLERR) != 0;
}

// False means that bytes came before the end; a connection still open after the limit throws from
// ReadToEnd instead.
bool RawConnection::ClosedSilently(std::chrono::milliseconds limit) { return ReadToEnd(limit).empty(); }

std::string fnExchange(std::uint16_t port, std::string_view request, const std::string& address) {
  RawConnection connection(port, address);
  // The result of Send is ignored on purpose of the exchange: a server may answer and close before
  // taking the whole request, and whatever can still be read is returned.
  connection.Send(request);
  return connection.ReadToEnd();
}

std::string fnGetRaw(std::uint16_t port, const std::string& target, const std::string& address) {
  return fnExchange(port, "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n", address);
}

std::string fnBodyOf(const std::string& answer) {
  const auto end_of_headers = answer.find("\r\n\r\n");
  // The 4 skips the blank line's own "\r\n\r\n". An answer without one gives the same empty text
  // as an empty body.
  return end_of_headers == std::string::npos ? "" : answer.substr(end_of_headers + 4);
}

}  // namespace tessary
