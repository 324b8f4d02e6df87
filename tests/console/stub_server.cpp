/*
 * Serves one canned reply from a background thread that handles connections one at a time. The
 * constructor listens before it starts the thread, so a client can connect as soon as the stub
 * exists; the destructor ends the thread before it closes the socket.
 */
#include "tests/console/stub_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace tessary::console_testing {

using namespace std::chrono_literals;

StubServer::StubServer(std::string answer) : answer_(std::move(answer)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Lets a new stub bind the port while connections of an earlier one are still in TIME_WAIT.
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(2560);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0) {
    ::close(listener_);
    throw std::runtime_error("the stub cannot listen on 2560");
  }
  thread_ = std::thread([this] { Serve(); });
}

StubServer::~StubServer() {
  // Set before the shutdown, which wakes a blocked accept with an error; this flag also ends the
  // loop that holds an unanswered connection.
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
}

void StubServer::Serve() {
  while (!stopping_) {
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    char request[4096];
    ::recv(connection, request, sizeof request, 0);
    if (answer_.empty()) {
      while (!stopping_) std::this_thread::sleep_for(10ms);
    } else {
      ::send(connection, answer_.data(), answer_.size(), MSG_NOSIGNAL);
    }
    ::close(connection);
  }
}

std::string fnHttpAnswer(const std::string& status, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace tessary::console_testing
