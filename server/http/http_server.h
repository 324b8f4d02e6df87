#pragma once
// The HTTP listener: accepts connections, reads one request from each, hands it to the handler and
// writes the answer with "Connection: close".
//
// Threads: I/O threads (io_threads) accept, move bytes, run the time-outs and answer at once the requests
// whose work waits on nothing but memory and local files (the classifier says which): no hand-over
// to another thread, which would cost more than the work. Every other request runs on a separate
// pool of worker threads (RequestPool), so that a directory or disk that is slow never stalls
// accepting, time-outs or the requests answered at once. Requests
// wait for a worker in lanes (logon lookups first); when a lane is full the request is answered at
// once with its busy answer instead. Whole-store lists have workers of their own, which also make
// and write the pieces of their streamed answers, and give way to every other thread of the process.
//
// What one client can hold is bounded: each client address gets a share of the connection slots
// (connections beyond it are held unread for the request line's limit, then cut, so that reconnecting
// at once cannot fill the listen backlog); the request line must arrive within a short limit and
// the whole request within a longer one (else 408); requests stay within size limits (else 414,
// 431, 413 or 400); every refusal is logged. When all slots are taken, a connection that has not
// yet sent a complete request, from the address that holds the most, is dropped for a newcomer from
// an address that holds fewer; a newcomer from an address that holds as many is held like one
// beyond its share (see ConnectionAdmission). When every connection is running a request, further
// connections wait in the listen backlog.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "server/http/http_answer.h"
#include "server/http/http_request.h"
#include "server/http/request_pool.h"
#include "server/http/request_routing.h"

namespace tessary {

class TArchivoLog;

// Listening failed: the port is taken, the address is unknown, no network stack.
class EHttpListenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HttpServerLimits {
  // One loop by default: it accepts, moves bytes and answers the quick requests, while everything
  // that may wait, and bulk work with its writing, runs on the pools. Each further loop costs a
  // hand-over to another thread for every connection, which measured more than it gained.
  std::size_t io_threads = 1;
  std::size_t worker_threads = 16;
  std::size_t max_waiting_requests = 256;  // per lane
  std::size_t max_logon_requests = 12;     // logon lookups running at once: leaves workers for the rest
  std::size_t max_bulk_requests = 4;       // bulk requests running (or streaming their answer) at once;
                                           // as many workers of their own
  std::size_t max_connections = 512;
  std::size_t max_connections_per_address = 64;
  std::size_t max_held_connections = 4096;  // beyond their address's share, held before they are cut
  std::chrono::milliseconds request_line_timeout{2'000};  // for the request line, from accept on
  std::chrono::milliseconds read_timeout{10'000};         // for the whole request, from accept on
  std::chrono::milliseconds write_timeout{10'000};        // for the answer, or each piece of a streamed one
  std::size_t max_request_line = 8 * 1024;
  std::size_t max_header = 64 * 1024;  // request line included
  std::size_t max_body = 64 * 1024;
};

class HttpServer {
 public:
  // Called on a worker thread (or an I/O thread, see RequestClass) for each request read in full,
  // with what the classifier made of it. An exception it throws becomes an answer with status 500
  // and an empty body, and the log line "HTTP request failed: 500 Internal Server Error (<address>):
  // <message>".
  using Handler = std::function<HttpAnswer(const HttpRequest&, const RequestClass&)>;
  // Called on an I/O thread for each request read in full, before it waits for a worker: must be quick.
  using Classifier = std::function<RequestClass(const HttpRequest&)>;

  // `log` receives a line for every refused request; it must outlive the server. Without a
  // classifier every request waits in the kOther lane and is answered 503 when that is full.
  HttpServer(Handler handler, TArchivoLog& log, HttpServerLimits limits = {}, Classifier classify = {});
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
  // requests finish (streamed answers included) and returns when no thread is left. Idempotent.
  void fnStop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessary
