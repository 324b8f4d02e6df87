#include "server/http_server.h"

// <utility> first: Boost.Asio's coroutine support in C++20 mode needs it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "system/archivo_log.h"

namespace tessary {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

constexpr auto kUseAwaitable = asio::use_awaitable;
constexpr const char* kServerName = "Morvessa";

// One accepted connection. Used on the connection's strand only, except Stop's posted cancel.
// The deadline is our own timer rather than beast::tcp_stream::expires_after: that one closes the
// socket when it passes, and a request that took too long must still be answered 408.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  explicit Connection(tcp::socket accepted) : socket(std::move(accepted)), deadline_(socket.get_executor()) {}

  // From now on, the operation pending on the socket is cancelled once `limit` has passed, and
  // TimedOut() tells so.
  void ArmDeadline(std::chrono::milliseconds limit) {
    timed_out_ = false;
    deadline_.expires_after(limit);
    deadline_.async_wait([weak = weak_from_this()](const error_code&) {
      const auto self = weak.lock();
      // A deadline moved on since this wait began is not the one that passed.
      if (!self || self->deadline_.expiry() > asio::steady_timer::clock_type::now()) return;
      self->timed_out_ = true;
      error_code ignored;
      self->socket.cancel(ignored);
    });
  }

  void DisarmDeadline() { deadline_.expires_at(asio::steady_timer::time_point::max()); }
  bool TimedOut() const { return timed_out_; }

  tcp::socket socket;
  bool waiting = false;         // waiting for the client's request
  bool stop_requested = false;  // the server is stopping: do not start or keep waiting

 private:
  asio::steady_timer deadline_;
  bool timed_out_ = false;
};

std::string_view StdView(beast::string_view text) { return {text.data(), text.size()}; }

// The peer's address as the log and the access rules read it: an IPv4 client of a dual-stack socket
// in its IPv4 form; "?" when the peer has gone.
std::string ClientAddressOf(const tcp::socket& socket) {
  error_code error;
  const auto address = socket.remote_endpoint(error).address();
  if (error) return "?";
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
  }
  return address.to_string();
}

// Takes the answer's body: a drive list or a whole store is not copied again.
http::response<http::string_body> ResponseFor(HttpAnswer&& answer) {
  http::response<http::string_body> response{static_cast<http::status>(answer.status), 11};
  response.set(http::field::server, kServerName);
  if (const std::string content_type = answer.ContentType(); !content_type.empty()) {
    response.set(http::field::content_type, content_type);
  }
  response.body() = std::move(answer.body);
  response.keep_alive(false);
  response.prepare_payload();
  return response;
}

using RequestParser = http::request_parser<http::string_body>;

// The length of the request line as sent: method, target, version and the blanks between.
std::size_t RequestLineLength(const http::request<http::string_body>& message) {
  return message.method_string().size() + 1 + message.target().size() + 1 + std::string_view("HTTP/1.1").size();
}

// The status a request that could not be read is refused with, or none when there is nobody to
// answer (the peer left or reset, the server is stopping).
std::optional<http::status> RefusalFor(const error_code& error, bool timed_out, const RequestParser& parser,
                                       const HttpServerLimits& limits) {
  if (timed_out) return http::status::request_timeout;
  if (error == http::error::header_limit) {
    // The target is known once the request line has been read in full.
    const bool line_too_long = parser.get().target().empty() || RequestLineLength(parser.get()) > limits.max_request_line;
    return line_too_long ? http::status::uri_too_long : http::status::request_header_fields_too_large;
  }
  if (error == http::error::body_limit) return http::status::payload_too_large;
  // Any other parse error is a malformed request; the peer closing early leaves nobody to answer.
  const auto& parse_errors = http::make_error_code(http::error::bad_method).category();
  const bool peer_left = error == http::error::end_of_stream || error == http::error::partial_message;
  if (error.category() == parse_errors && !peer_left) return http::status::bad_request;
  return std::nullopt;
}

}  // namespace

class HttpServer::Impl {
 public:
  Impl(Handler handler, TArchivoLog& log, HttpServerLimits limits)
      : handler_(std::move(handler)),
        log_(log),
        limits_(limits),
        acceptor_strand_(asio::make_strand(io_context_)),
        acceptor_(acceptor_strand_),
        slot_freed_(acceptor_strand_) {}

  void Start(std::uint16_t port, const std::string& address) {
    Listen(port, address);
    asio::co_spawn(acceptor_strand_, AcceptLoop(), asio::detached);
    workers_.reserve(limits_.worker_threads);
    for (std::size_t i = 0; i < limits_.worker_threads; ++i) workers_.emplace_back([this] { io_context_.run(); });
  }

  std::uint16_t Port() const { return port_; }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
      for (const auto& connection : connections_) {
        asio::post(connection->socket.get_executor(), [connection] {
          connection->stop_requested = true;
          error_code ignored;
          if (connection->waiting) connection->socket.cancel(ignored);
        });
      }
    }
    asio::post(acceptor_strand_, [this] {
      error_code ignored;
      acceptor_.close(ignored);
      slot_freed_.cancel();
    });
    for (auto& worker : workers_) worker.join();
    workers_.clear();
  }

 private:
  void Listen(std::uint16_t port, const std::string& address) {
    error_code error;
    if (address.empty()) {
      // One IPv6 socket that takes IPv4 too; IPv4 alone where there is no IPv6.
      if (!TryListen(tcp::endpoint(tcp::v6(), port), /*dual_stack=*/true, error) &&
          error != asio::error::address_in_use && error != asio::error::access_denied) {
        TryListen(tcp::endpoint(tcp::v4(), port), /*dual_stack=*/false, error);
      }
    } else {
      const auto ip = asio::ip::make_address(address, error);
      if (!error) TryListen(tcp::endpoint(ip, port), /*dual_stack=*/false, error);
    }
    if (error) {
      throw EHttpListenError("Could not listen on port " + std::to_string(port) + ": " + error.message());
    }
    port_ = acceptor_.local_endpoint().port();
  }

  bool TryListen(const tcp::endpoint& endpoint, bool dual_stack, error_code& error) {
    acceptor_.close(error);
    if (acceptor_.open(endpoint.protocol(), error)) return false;
    if (dual_stack && acceptor_.set_option(asio::ip::v6_only(false), error)) return false;
    if (acceptor_.set_option(tcp::acceptor::reuse_address(true), error)) return false;
    if (acceptor_.bind(endpoint, error)) return false;
    if (acceptor_.listen(asio::socket_base::max_listen_connections, error)) return false;
    return true;
  }

  asio::awaitable<void> AcceptLoop() {
    for (;;) {
      // At the connection cap, leave further clients in the listen backlog until one finishes.
      while (OpenConnections() >= limits_.max_connections && !Stopping()) {
        error_code ignored;
        slot_freed_.expires_at(asio::steady_timer::time_point::max());
        co_await slot_freed_.async_wait(asio::redirect_error(kUseAwaitable, ignored));
      }
      error_code error;
      tcp::socket socket = co_await acceptor_.async_accept(asio::make_strand(io_context_),
                                                           asio::redirect_error(kUseAwaitable, error));
      if (error == asio::error::operation_aborted || !acceptor_.is_open()) co_return;
      if (error) {
        // Out of descriptors or memory for a moment: let running requests free some.
        LogQuietly("HTTP accept failed: " + error.message());
        asio::steady_timer pause(acceptor_strand_, std::chrono::milliseconds(100));
        co_await pause.async_wait(asio::redirect_error(kUseAwaitable, error));
        continue;
      }
      auto connection = std::make_shared<Connection>(std::move(socket));
      if (!Register(connection)) co_return;
      asio::co_spawn(connection->socket.get_executor(), Serve(connection),
                     [this, connection](const std::exception_ptr&) { Unregister(connection); });
    }
  }

  // Reads one request within the time limit, answers it, closes the connection.
  asio::awaitable<void> Serve(std::shared_ptr<Connection> connection) {
    if (connection->stop_requested) co_return;
    beast::flat_buffer received;
    RequestParser parser;
    parser.header_limit(static_cast<std::uint32_t>(limits_.max_header));
    parser.body_limit(limits_.max_body);

    error_code error;
    connection->waiting = true;
    connection->ArmDeadline(limits_.read_timeout);
    co_await http::async_read(connection->socket, received, parser, asio::redirect_error(kUseAwaitable, error));
    connection->DisarmDeadline();
    connection->waiting = false;

    HttpAnswer answer;
    if (error) {
      const auto refusal = RefusalFor(error, connection->TimedOut(), parser, limits_);
      if (!refusal) co_return;
      answer = Refuse(*refusal, *connection);
    } else if (RequestLineLength(parser.get()) > limits_.max_request_line) {
      answer = Refuse(http::status::uri_too_long, *connection);
    } else {
      answer = Answer(parser.get(), *connection);
    }
    auto response = ResponseFor(std::move(answer));
    connection->ArmDeadline(limits_.write_timeout);
    co_await http::async_write(connection->socket, response, asio::redirect_error(kUseAwaitable, error));
    connection->DisarmDeadline();
    connection->socket.shutdown(tcp::socket::shutdown_send, error);
  }

  // An error escaping the handler is the server's own business: the client gets status 500 and
  // nothing else, the log gets the message (the target is left out: it may carry a password).
  HttpAnswer Answer(const http::request<http::string_body>& message, const Connection& connection) {
    const std::string client = ClientAddressOf(connection.socket);
    try {
      HttpRequest request = fnParseRequest(StdView(message.method_string()), StdView(message.target()));
      request.client_address = client;
      return handler_(request);
    } catch (const std::exception& error) {
      LogQuietly("HTTP request failed: 500 Internal Server Error (" + client + "): " + error.what());
      return {500, "", "", ""};
    }
  }

  HttpAnswer Refuse(http::status status, const Connection& connection) {
    LogQuietly("HTTP request refused: " + std::to_string(static_cast<unsigned>(status)) + " " +
               std::string(http::obsolete_reason(status)) + " (" + ClientAddressOf(connection.socket) + ")");
    return {static_cast<unsigned>(status), "", "", ""};
  }

  // A line for the log when it can take one; a log that cannot be written must not end serving.
  void LogQuietly(const std::string& message) {
    try {
      log_.fnAddToLog(message);
    } catch (const std::exception&) {
    }
  }

  bool Register(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    connections_.insert(connection);
    return true;
  }

  void Unregister(const std::shared_ptr<Connection>& connection) {
    {
      std::lock_guard lock(mutex_);
      connections_.erase(connection);
    }
    asio::post(acceptor_strand_, [this] { slot_freed_.cancel(); });
  }

  std::size_t OpenConnections() {
    std::lock_guard lock(mutex_);
    return connections_.size();
  }

  bool Stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  const Handler handler_;
  TArchivoLog& log_;
  const HttpServerLimits limits_;
  asio::io_context io_context_;
  asio::strand<asio::io_context::executor_type> acceptor_strand_;
  tcp::acceptor acceptor_;
  asio::steady_timer slot_freed_;  // cancelled whenever a connection ends
  std::uint16_t port_ = 0;
  std::vector<std::thread> workers_;

  std::mutex mutex_;
  bool stopping_ = false;
  std::set<std::shared_ptr<Connection>> connections_;
};

HttpServer::HttpServer(Handler handler, TArchivoLog& log, HttpServerLimits limits)
    : impl_(std::make_unique<Impl>(std::move(handler), log, limits)) {}

HttpServer::~HttpServer() { impl_->Stop(); }

void HttpServer::fnStart(std::uint16_t port, const std::string& address) { impl_->Start(port, address); }

std::uint16_t HttpServer::Port() const { return impl_->Port(); }

void HttpServer::fnStop() { impl_->Stop(); }

}  // namespace tessary
