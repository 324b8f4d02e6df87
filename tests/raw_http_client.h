#pragma once
// A bare TCP client for talking to the server byte for byte: it sends exactly what it is given and
// reads whatever comes back until the server closes.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessary {

class RawConnection {
 public:
  // Connects to `address` (an IPv4 or IPv6 literal) on `port`, from `source` when given (an address
  // of the same family, such as another loopback address); throws std::runtime_error on failure.
  // With `receive_buffer` > 0 the socket's receive buffer is fixed at about that many bytes: the
  // system then cannot grow it, so what a client that reads nothing can take in is bounded.
  explicit RawConnection(std::uint16_t port, const std::string& address = "127.0.0.1", const std::string& source = "",
                         int receive_buffer = 0);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // Sends all of `bytes`; false when the server has closed or reset the connection meanwhile.
  bool Send(std::string_view bytes);

  // Everything received until the server closes (or resets) the connection. Throws
  // std::runtime_error when the connection is still open after `limit`.
  std::string ReadToEnd(std::chrono::milliseconds limit = std::chrono::seconds(20));

  // Waits until something has arrived to read (or the server closed); false after `limit`.
  bool AwaitReadable(std::chrono::milliseconds limit = std::chrono::seconds(20));

  // Waits, reading nothing, until the server resets the connection; false after `limit`. What was
  // sent and not yet read stays unread, so the server sees a client that has stopped reading.
  bool AwaitResetUnread(std::chrono::milliseconds limit = std::chrono::seconds(20));

  // Whether the last ReadToEnd ended with a reset rather than an orderly close.
  bool WasReset() const { return reset_; }

  // Whether the server closed the connection without sending anything within `limit`.
  bool ClosedSilently(std::chrono::milliseconds limit = std::chrono::seconds(20));

  // Closes this side now; later calls fail.
  void Close();

 private:
  int socket_ = -1;
  bool reset_ = false;
};

// One exchange on a new connection to `address`: sends `request`, returns the whole answer.
std::string fnExchange(std::uint16_t port, std::string_view request, const std::string& address = "127.0.0.1");

// "GET <target> HTTP/1.1" with a Host header, answered in full by the server at `address`.
std::string fnGetRaw(std::uint16_t port, const std::string& target, const std::string& address = "127.0.0.1");

// The body of an answer: everything after the blank line that ends the headers.
std::string fnBodyOf(const std::string& answer);

}  // namespace tessary
