/*
 * Runs a TCP server on a background thread that accepts connections, may send each a fixed text,
 * and then leaves them open. The constructor does all socket setup before starting the thread; the
 * destructor stops the thread through a pipe, and only then touches the sockets the thread was
 * using.
 */
#include "silent_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

namespace tessary::testing {

TSilentServer::TSilentServer(std::uint16_t port, std::string opening, std::size_t openings, const std::string& address_text)
    : opening_(std::move(opening)), openings_(openings) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int reuse = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  if (inet_pton(AF_INET, address_text.c_str(), &address.sin_addr) != 1 || bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe2(stopPipe_, O_CLOEXEC) != 0) {
    close(listener_);
    throw std::runtime_error("the silent server cannot listen");
  }
  // getsockname has overwritten address with the bound one, so this is the real port even when 0
  // was requested.
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

TSilentServer::~TSilentServer() {
  // Closing the write end wakes the endless poll: the read end reports a hang-up, which sets
  // revents although nothing was written.
  close(stopPipe_[1]);
  // The join comes before the loop over clients_, which has no lock and may still grow while the
  // thread runs.
  thread_.join();
  for (const int client : clients_) close(client);
  close(stopPipe_[0]);
  close(listener_);
}

void TSilentServer::Serve() {
  for (;;) {
    pollfd waiting[2] = {{stopPipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    if (poll(waiting, 2, -1) < 0) return;
    if (waiting[0].revents != 0) return;  // the stop pipe was closed
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    clients_.push_back(client);
    ++accepted_;
    // With openings 1, the first client gets the text and the count drops to 0, so the second gets
    // nothing.
    if (opening_.empty() || openings_ == 0) continue;
    --openings_;
    (void)send(client, opening_.data(), opening_.size(), MSG_NOSIGNAL);
  }
}

}  // namespace tessary::testing
