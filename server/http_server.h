#pragma once
// The HTTP listener: accepts connections, reads one request from each, hands it to the handler and
// writes the answer with "Connection: close". The handler runs on a fixed pool of worker threads.
//
// What one client can hold is bounded: the request must arrive within a time limit and stay within
// size limits (else it is answered 408, 414, 431, 413 or 400 and a line is logged), and the number of
// open connections is capped; further connections wait in the listen backlog.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "server/http_answer.h"
#include "server/http_request.h"

namespace tessary {

class TArchivoLog;

// Listening failed: the port is taken, the address is unknown, no network stack.
class EHttpListenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HttpServerLimits {
  std::size_t worker_threads = 16;
  std::size_t max_connections = 512;
  std::chrono::milliseconds read_timeout{10'000};   // for the whole request, from accept on
  std::chrono::milliseconds write_timeout{10'000};  // for the whole answer
  std::size_t max_request_line = 8 * 1024;
  std::size_t max_header = 64 * 1024;  // request line included
  std::size_t max_body = 64 * 1024;
};

class HttpServer {
 public:
  // Called on a worker thread for each request read in full. An exception it throws becomes an
  // answer with status 500 and an empty body, and the log line
  // "HTTP request failed: 500 Internal Server Error (<address>): <message>".
  using Handler = std::function<HttpAnswer(const HttpRequest&)>;

  // `log` receives a line for every refused request; it must outlive the server.
  HttpServer(Handler handler, TArchivoLog& log, HttpServerLimits limits = {});
  ~HttpServer();  // stops, as fnStop
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on `port` (0: a free port the system picks) and starts serving. An empty `address` means
  // every IPv6 and IPv4 address (IPv4 only where the machine has no IPv6); otherwise a literal
  // address such as "127.0.0.1" or "::1". Throws EHttpListenError. Called at most once.
  void fnStart(std::uint16_t port, const std::string& address = "");

  // The port listened on, once started.
  std::uint16_t Port() const;

  // Stops accepting, drops connections whose request has not fully arrived, lets the running
  // requests finish and returns when no worker thread is left. Idempotent.
  void fnStop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessary
