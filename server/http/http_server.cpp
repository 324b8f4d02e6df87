#include "server/http/http_server.h"

// <utility> first: Boost.Asio's coroutine support in C++20 mode needs it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <exception>
#include <list>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/http/connection_admission.h"
#include "server/http/stream_writer.h"
#include "server/http/would_block.h"
#include "system/archivo_log.h"

namespace tessary {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Clock = asio::steady_timer::clock_type;

constexpr auto kUseAwaitable = asio::use_awaitable;
constexpr const char* kServerName = "Morvessa";
constexpr std::size_t kReadChunk = 4096;

// One accepted connection. Its socket and the fields marked "loop" are used on the thread of the
// connection's event loop only.
// The deadline is our own timer rather than beast::tcp_stream::expires_after: that one closes the
// socket when it passes, and a request that took too long must still be answered 408.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket accepted, std::string client_address)
      : socket(std::move(accepted)), address(std::move(client_address)), deadline_(socket.get_executor()) {}

  // From now on, the operation pending on the socket is cancelled once `at` has come, and TimedOut()
  // tells so.
  void ArmDeadline(Clock::time_point at) {
    timed_out_ = false;
    deadline_.expires_at(at);
    deadline_.async_wait([weak = weak_from_this()](const error_code&) {
      const auto self = weak.lock();
      // A deadline moved on since this wait began is not the one that passed.
      if (!self || self->deadline_.expiry() > Clock::now()) return;
      self->timed_out_ = true;
      error_code ignored;
      self->socket.cancel(ignored);
    });
  }

  void DisarmDeadline() { deadline_.expires_at(Clock::time_point::max()); }
  bool TimedOut() const { return timed_out_; }

  tcp::socket socket;
  const std::string address;  // the client's, as ClientAddressOf gives it
  const Clock::time_point accepted_at = Clock::now();

  bool waiting = false;         // loop: waiting for the client's request
  bool stop_requested = false;  // loop: the server is stopping: do not start or keep waiting
  bool dropped = false;         // loop: dropped to make room for another; end without answering

  ConnectionAdmission::Id id = 0;  // its slot, once admitted

 private:
  asio::steady_timer deadline_;
  bool timed_out_ = false;
};

std::string_view StdView(beast::string_view text) { return {text.data(), text.size()}; }

// The peer's address as the log and the access rules read it: an IPv4 client of a dual-stack socket
// in its IPv4 form.
std::string ClientAddressOf(const tcp::endpoint& peer) {
  const auto address = peer.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
  }
  return address.to_string();
}

// The status line and headers of `answer`, whose body is `body_length` bytes long: written as one
// piece of text, which costs a fraction of a general header serializer for these few fixed fields.
std::string HeadOf(const HttpAnswer& answer, std::uint64_t body_length) {
  const auto status = static_cast<http::status>(answer.status);
  std::string head;
  head.reserve(160);
  head.append("HTTP/1.1 ").append(std::to_string(answer.status)).append(" ");
  const beast::string_view reason = http::obsolete_reason(status);
  head.append(reason.data(), reason.size()).append("\r\nServer: ").append(kServerName).append("\r\n");
  if (!answer.media_type.empty()) {
    head.append("Content-Type: ");
    answer.AppendContentType(head);
    head.append("\r\n");
  }
  if (!answer.www_authenticate.empty()) {
    head.append("WWW-Authenticate: ").append(answer.www_authenticate).append("\r\n");
  }
  head.append("Connection: close\r\nContent-Length: ").append(std::to_string(body_length)).append("\r\n\r\n");
  return head;
}

using RequestParser = http::request_parser<http::string_body>;

// The length of the request line as sent: method, target, version and the blanks between.
std::size_t RequestLineLength(const http::request<http::string_body>& message) {
  return message.method_string().size() + 1 + message.target().size() + 1 + std::string_view("HTTP/1.1").size();
}

bool HasLineEnd(const beast::flat_buffer& buffer) {
  const std::string_view received(static_cast<const char*>(buffer.data().data()), buffer.size());
  return received.find('\n') != std::string_view::npos;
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

// `count` event loops, each run by one thread (work is posted to them from other threads too).
std::vector<std::unique_ptr<asio::io_context>> MakeLoops(std::size_t count) {
  std::vector<std::unique_ptr<asio::io_context>> loops;
  for (std::size_t i = 0; i < count; ++i) loops.push_back(std::make_unique<asio::io_context>(1));
  return loops;
}

// Cuts a connection so that the client sees a failed transfer: a reset, not an orderly close.
void Cut(tcp::socket& socket) {
  error_code ignored;
  socket.set_option(asio::socket_base::linger(true, 0), ignored);
  socket.close(ignored);
}

// What a client has done on its connection so far, seen without reading (the socket must be
// non-blocking: a look never waits).
enum class ClientState { kNothingSent, kSent, kLeft /* closed or reset */ };

ClientState ClientStateOf(tcp::socket& socket) {
  char first;
  error_code error;
  const std::size_t peeked = socket.receive(asio::buffer(&first, 1), tcp::socket::message_peek, error);
  if (fnWouldBlock(error)) return ClientState::kNothingSent;
  return error || peeked == 0 ? ClientState::kLeft : ClientState::kSent;
}

}  // namespace

class HttpServer::Impl {
 public:
  Impl(Handler handler, TArchivoLog& log, HttpServerLimits limits, Classifier classify)
      : handler_(std::move(handler)),
        classify_(std::move(classify)),
        log_(log),
        limits_(limits),
        loops_(MakeLoops(std::max<std::size_t>(limits.io_threads, 1))),
        acceptor_(*loops_.front()),
        slot_freed_(*loops_.front()),
        held_due_(*loops_.front()),
        admission_(limits.max_connections, limits.max_connections_per_address) {
    for (const auto& loop : loops_) keep_running_.emplace_back(loop->get_executor());
  }

  void Start(std::uint16_t port, const std::string& address) {
    Listen(port, address);
    pool_.emplace(limits_.worker_threads, limits_.max_waiting_requests, limits_.max_logon_requests,
                  limits_.max_bulk_requests);
    // As many threads as bulk requests may run: each has at most one piece of its answer in the making.
    bulk_pool_.emplace(std::max<std::size_t>(limits_.max_bulk_requests, 1), limits_.max_waiting_requests,
                       limits_.max_logon_requests, limits_.max_bulk_requests, PoolPriority::kLowered);
    asio::co_spawn(acceptor_.get_executor(), AcceptLoop(), asio::detached);
    io_threads_.reserve(loops_.size());
    for (const auto& loop : loops_) io_threads_.emplace_back([&context = *loop] { context.run(); });
  }

  std::uint16_t Port() const { return port_; }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
      for (const auto& [id, connection] : connections_) {
        asio::post(connection->socket.get_executor(), [connection] {
          connection->stop_requested = true;
          error_code ignored;
          if (connection->waiting) connection->socket.cancel(ignored);
        });
      }
    }
    asio::post(acceptor_.get_executor(), [this] {
      error_code ignored;
      acceptor_.close(ignored);
      slot_freed_.cancel();
      held_due_.cancel();
      while (!held_.empty()) CutOldestHeld();
      keep_running_.clear();  // no connection comes any more
    });
    // The I/O threads end once every connection has; running requests still have the pools.
    for (auto& thread : io_threads_) thread.join();
    io_threads_.clear();
    if (pool_) pool_->fnStop();
    if (bulk_pool_) bulk_pool_->fnStop();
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
    if (acceptor_.non_blocking(true, error)) return false;  // see AcceptLoop
    return true;
  }

  // Takes every connection waiting in the backlog before it waits again: a client that reconnects as
  // fast as it is refused then costs one wake-up for many connections. Gives the thread up now and
  // then, so that a flood of connections cannot hold it.
  asio::awaitable<void> AcceptLoop() {
    constexpr int kAcceptsBeforeYielding = 64;
    for (int accepted = 0;; ++accepted) {
      // With every slot running a request, leave further clients in the listen backlog until one ends.
      while (!HasRoom()) {
        error_code ignored;
        slot_freed_.expires_at(Clock::time_point::max());
        co_await slot_freed_.async_wait(asio::redirect_error(kUseAwaitable, ignored));
      }
      if (accepted % kAcceptsBeforeYielding == kAcceptsBeforeYielding - 1) {
        co_await asio::post(acceptor_.get_executor(), kUseAwaitable);
      }
      error_code error;
      tcp::socket socket(*loops_[next_loop_]);
      tcp::endpoint peer;
      if (acceptor_.is_open()) acceptor_.accept(socket, peer, error);
      if (fnWouldBlock(error)) {
        // The backlog is empty: wait for the next connection (an accept, not a wait for readiness,
        // which Windows' completion ports do not offer for a listening socket).
        error.clear();
        co_await acceptor_.async_accept(socket, peer, asio::redirect_error(kUseAwaitable, error));
      }
      if (error == asio::error::operation_aborted || !acceptor_.is_open()) co_return;
      if (error && !held_.empty()) {
        // Out of descriptors or memory, most likely: the connections held beyond a share go first.
        CutOldestHeld();
        continue;
      }
      if (error) {
        // Out of descriptors or memory for a moment: let running requests free some.
        LogQuietly("HTTP accept failed: " + error.message());
        asio::steady_timer pause(acceptor_.get_executor(), std::chrono::milliseconds(100));
        co_await pause.async_wait(asio::redirect_error(kUseAwaitable, error));
        continue;
      }
      // From here on every operation on the connection is tried at once and waits only when it must
      // (see ReadRequest); in blocking mode a look or a write could hold the loop.
      error_code mode_error;
      if (socket.non_blocking(true, mode_error)) continue;
      // A client that connects and closes at once (as fast as it can, to fill the backlog) costs no
      // more than this look and a reset, which leaves no closing state behind: it neither takes a
      // slot nor makes another client give one up.
      if (ClientStateOf(socket) == ClientState::kLeft) {
        Cut(socket);
        continue;
      }
      const std::string address = ClientAddressOf(peer);
      std::shared_ptr<Connection> connection;
      switch (Admit(socket, address, connection)) {
        case Admission::kStopping:
          co_return;
        case Admission::kOverShare:
        case Admission::kBeyondFairShare:
          Hold(std::move(socket));
          break;
        case Admission::kOverShareFirst:
          // Once per time the address reaches its share, not per connection: a client that
          // reconnects at once would otherwise write a line for every attempt.
          LogQuietly("HTTP connections refused: " + address + " holds its share of " +
                     std::to_string(limits_.max_connections_per_address) + " connections");
          Hold(std::move(socket));
          break;
        case Admission::kAdmitted: {
          next_loop_ = (next_loop_ + 1) % loops_.size();
          asio::co_spawn(connection->socket.get_executor(), Serve(connection),
                         [this, connection](const std::exception_ptr&) { Unregister(connection); });
          break;
        }
      }
    }
  }

  // A connection beyond its address's share, from when it is held until it is cut.
  struct HeldConnection {
    HeldConnection(tcp::socket accepted, Clock::time_point cut_at) : socket(std::move(accepted)), due(cut_at) {}
    tcp::socket socket;
    Clock::time_point due;
    std::list<std::shared_ptr<HeldConnection>>::iterator position;  // in held_, until gone
    bool gone = false;  // cut, or ended by its client: no longer in held_
  };

  // Keeps a connection beyond its address's share open, unread, for the request line's limit, then
  // cuts it. Cut at once, a client that reconnects as fast as it is cut would keep the listen
  // backlog full of its connections, and every other client's connection would wait behind them
  // to be accepted. At most max_held_connections are held: beyond that the oldest is cut at once.
  // Accepting loop only.
  void Hold(tcp::socket socket) {
    if (held_.size() >= limits_.max_held_connections) CutOldestHeld();
    auto held = std::make_shared<HeldConnection>(std::move(socket), Clock::now() + limits_.request_line_timeout);
    held->position = held_.insert(held_.end(), held);
    WatchHeld(held);
    if (held_.size() == 1) CutHeldWhenDue();
  }

  // A held connection that its client closes or resets gives its place up at once, rather than
  // filling the held list (and the process's descriptors) with connections nobody waits on. What a
  // client sends is left unread: its connection then stays until it is due.
  void WatchHeld(const std::shared_ptr<HeldConnection>& held) {
    held->socket.async_wait(tcp::socket::wait_read, [this, held](const error_code& error) {
      if (error || held->gone) return;
      switch (ClientStateOf(held->socket)) {
        case ClientState::kNothingSent:
          return WatchHeld(held);
        case ClientState::kLeft:
          return Forget(*held);
        case ClientState::kSent:
          return;
      }
    });
  }

  void CutOldestHeld() {
    Cut(held_.front()->socket);
    Forget(*held_.front());
  }

  void Forget(HeldConnection& held) {
    held.gone = true;
    error_code ignored;
    held.socket.close(ignored);
    held_.erase(held.position);
  }

  void CutHeldWhenDue() {
    held_due_.expires_at(held_.front()->due);
    held_due_.async_wait([this](const error_code& error) {
      if (error) return;  // stopping, or a newer wait took over
      const Clock::time_point now = Clock::now();
      while (!held_.empty() && held_.front()->due <= now) CutOldestHeld();
      if (!held_.empty()) CutHeldWhenDue();
    });
  }

  // Reads one request within the time limits, answers it, closes the connection.
  asio::awaitable<void> Serve(std::shared_ptr<Connection> connection) {
    if (connection->stop_requested || connection->dropped) co_return;
    beast::flat_buffer received;
    RequestParser parser;
    parser.header_limit(static_cast<std::uint32_t>(limits_.max_header));
    parser.body_limit(limits_.max_body);

    error_code error;
    co_await ReadRequest(*connection, received, parser, error);
    if (!MarkRequestRead(*connection) || connection->dropped) co_return;

    HttpAnswer answer;
    std::optional<BulkRunning> bulk;
    if (error) {
      const auto refusal = RefusalFor(error, connection->TimedOut(), parser, limits_);
      if (!refusal) co_return;
      answer = Refuse(*refusal, *connection);
    } else if (RequestLineLength(parser.get()) > limits_.max_request_line) {
      answer = Refuse(http::status::uri_too_long, *connection);
    } else {
      const HttpRequest request = Parse(parser.get(), *connection);
      const RequestClass request_class = classify_ ? classify_(request) : RequestClass{};
      if (!request_class.may_wait) {
        answer = Handle(request, request_class);
      } else if (co_await RunOnPool(*connection, request_class.lane,
                                    [&] { answer = Handle(request, request_class); })) {
        if (request_class.lane == RequestLane::kBulk) bulk.emplace(*bulk_pool_);
      } else {
        LogQuietly("HTTP request refused: too many requests waiting (" + connection->address + ")");
        answer = request_class.busy_answer;
      }
    }
    if (answer.stream) {
      co_await SendStreamed(*connection, answer);
    } else {
      const std::string head = HeadOf(answer, answer.body.size());
      const std::array<asio::const_buffer, 2> whole{asio::buffer(head), asio::buffer(answer.body)};
      co_await Write(*connection, whole, error);
      // Unsent, the rest would stay queued in the kernel after close, for a client that may never
      // read it; and the client would see an orderly end. A reset tells it, and frees both.
      if (error) {
        Cut(connection->socket);
        co_return;
      }
    }
    connection->socket.shutdown(tcp::socket::shutdown_send, error);
  }

  // Reads the request into `parser`. A request that has arrived whole by the time it is looked at
  // (the usual case: one packet, sent right after connecting) is read at once, with no timer;
  // otherwise the request line must end within the shorter limit and the whole request within the
  // longer one, both counted from accept.
  asio::awaitable<void> ReadRequest(Connection& connection, beast::flat_buffer& received, RequestParser& parser,
                                    error_code& error) {
    http::read(connection.socket, received, parser, error);
    if (!fnWouldBlock(error)) co_return;
    error.clear();
    const Clock::time_point request_deadline = connection.accepted_at + limits_.read_timeout;
    connection.waiting = true;
    connection.ArmDeadline(std::min(connection.accepted_at + limits_.request_line_timeout, request_deadline));
    // The parser takes the request line out of the buffer as soon as the line is whole.
    const bool line_read = !parser.get().target().empty();
    if (!line_read) co_await ReadRequestLine(connection, received, error);
    if (!error) {
      connection.ArmDeadline(request_deadline);
      co_await http::async_read(connection.socket, received, parser, asio::redirect_error(kUseAwaitable, error));
    }
    connection.DisarmDeadline();
    connection.waiting = false;
  }

  // Writes `buffers` whole: at once when the socket takes them all (a short answer always fits),
  // with no timer; what is left then goes within the write limit.
  template <class ConstBuffers>
  asio::awaitable<void> Write(Connection& connection, const ConstBuffers& buffers, error_code& error) {
    beast::buffers_suffix<ConstBuffers> rest(buffers);
    rest.consume(asio::write(connection.socket, buffers, error));
    if (!fnWouldBlock(error)) co_return;
    error.clear();
    connection.ArmDeadline(Clock::now() + limits_.write_timeout);
    co_await asio::async_write(connection.socket, rest, asio::redirect_error(kUseAwaitable, error));
    connection.DisarmDeadline();
  }

  // Reads until the request line has ended (or the header limit is reached, which the parser then
  // refuses), so that a client must show within the shorter limit that it is sending a request.
  asio::awaitable<void> ReadRequestLine(Connection& connection, beast::flat_buffer& buffer, error_code& error) {
    while (!HasLineEnd(buffer) && buffer.size() < limits_.max_header) {
      const std::size_t room = std::min(kReadChunk, limits_.max_header - buffer.size());
      const std::size_t read = co_await connection.socket.async_read_some(
          buffer.prepare(room), asio::redirect_error(kUseAwaitable, error));
      buffer.commit(read);
      if (error) co_return;
    }
  }

  // Sends a streamed answer, then lets the pool free the stream: it may hold store resources.
  asio::awaitable<void> SendStreamed(Connection& connection, HttpAnswer& answer) {
    co_await SendPieces(connection, answer);
    co_await RunOnPool(connection, RequestLane::kStream, [&] { answer.stream.reset(); });
  }

  // Sends the headers, then the body as the pool makes and writes it (StreamWriter); meanwhile the
  // loop only waits, within the write limit each time, for the socket to take more. A piece that
  // cannot be made, a body that differs from its announced length or a client that stops reading
  // cuts the connection.
  asio::awaitable<void> SendPieces(Connection& connection, const HttpAnswer& answer) {
    const std::string head = HeadOf(answer, answer.stream_length);
    error_code error;
    co_await Write(connection, asio::buffer(head), error);
    if (error) co_return;
    // The socket is non-blocking (see AcceptLoop), as the writer needs.
    StreamWriter writer(connection.socket, *answer.stream, answer.stream_length);
    StreamWriter::Progress progress = StreamWriter::Progress::kFailed;
    while (co_await RunOnPool(connection, RequestLane::kStream, [&] { progress = writer.fnWriteMore(); })) {
      if (progress == StreamWriter::Progress::kDone) co_return;
      if (progress == StreamWriter::Progress::kFailed) break;
      connection.ArmDeadline(Clock::now() + limits_.write_timeout);
      co_await connection.socket.async_wait(tcp::socket::wait_write, asio::redirect_error(kUseAwaitable, error));
      connection.DisarmDeadline();
      if (error) break;
    }
    Cut(connection.socket);
  }

  // Runs `work` on the pool for `lane` and resumes on the connection's loop once it has run; false
  // when the lane was full and `work` did not run. Whole-store lists and their pieces run on the
  // bulk pool, whose threads give way to the rest.
  asio::awaitable<bool> RunOnPool(Connection& connection, RequestLane lane, std::function<void()> work) {
    RequestPool& pool = lane == RequestLane::kBulk || lane == RequestLane::kStream ? *bulk_pool_ : *pool_;
    return asio::async_initiate<decltype(kUseAwaitable), void(bool)>(
        [&pool, lane, &connection](auto resume, std::function<void()> pool_work) {
          // The pool holds the coroutine; the loop must stay counted as having work meanwhile.
          auto resumed = std::make_shared<decltype(resume)>(std::move(resume));
          auto loop = asio::prefer(connection.socket.get_executor(), asio::execution::outstanding_work.tracked);
          const bool queued = pool.fnSubmit(lane, [resumed, loop, pool_work = std::move(pool_work)] {
            pool_work();
            asio::post(loop, [resumed] { (*resumed)(true); });
          });
          if (!queued) asio::post(loop, [resumed] { (*resumed)(false); });
        },
        kUseAwaitable, std::move(work));
  }

  HttpRequest Parse(const http::request<http::string_body>& message, const Connection& connection) {
    HttpRequest request = fnParseRequest(StdView(message.method_string()), StdView(message.target()));
    request.client_address = connection.address;
    const auto [first, last] = message.equal_range(http::field::authorization);
    for (auto field = first; field != last; ++field) {
      if (!request.authorization.empty()) request.authorization.append(", ");
      request.authorization.append(StdView(field->value()));
    }
    return request;
  }

  // An error escaping the handler is the server's own business: the client gets status 500 and
  // nothing else, the log gets the message (the target is left out: it may carry a password).
  HttpAnswer Handle(const HttpRequest& request, const RequestClass& request_class) {
    try {
      return handler_(request, request_class);
    } catch (const std::exception& error) {
      LogQuietly("HTTP request failed: 500 Internal Server Error (" + request.client_address + "): " + error.what());
      return {500, "", "", ""};
    }
  }

  HttpAnswer Refuse(http::status status, const Connection& connection) {
    // One client can send a flood of these: equal lines in a row are counted, not each written.
    LogQuietly("HTTP request refused: " + std::to_string(static_cast<unsigned>(status)) + " " +
               std::string(http::obsolete_reason(status)) + " (" + connection.address + ")",
               TLogRepeats::kFold);
    return {static_cast<unsigned>(status), "", "", ""};
  }

  // A line for the log when it can take one; a log that cannot be written must not end serving.
  void LogQuietly(const std::string& message, TLogRepeats repeats = TLogRepeats::kWriteEach) {
    log_.fnTryAddToLog(message, repeats);
  }

  // A bulk request that has run holds its place in the pool until its answer has gone.
  struct BulkRunning {
    explicit BulkRunning(RequestPool& running_in) : pool(running_in) {}
    ~BulkRunning() { pool.fnEndBulk(); }
    BulkRunning(const BulkRunning&) = delete;
    BulkRunning& operator=(const BulkRunning&) = delete;
    RequestPool& pool;
  };

  // The connection slots. -------------------------------------------------------------------------

  enum class Admission { kAdmitted, kOverShareFirst, kOverShare, kBeyondFairShare, kStopping };

  // Whether a new connection can be taken: a free slot, or one held by an idle connection. When
  // not, the next connection to end wakes the accepting loop.
  bool HasRoom() {
    std::lock_guard lock(mutex_);
    const bool room = stopping_ || admission_.HasRoom();
    awaiting_room_ = !room;
    return room;
  }

  // Takes a slot for `socket`, connected from `address`, dropping an idle connection when all are
  // taken (see ConnectionAdmission for which); when admitted, `admitted` is the connection that now holds
  // the socket.
  Admission Admit(tcp::socket& socket, const std::string& address, std::shared_ptr<Connection>& admitted) {
    std::lock_guard lock(mutex_);
    if (stopping_) return Admission::kStopping;
    const ConnectionAdmission::Decision decision = admission_.Admit(address);
    switch (decision.verdict) {
      case ConnectionAdmission::Verdict::kOverShareFirst: return Admission::kOverShareFirst;
      case ConnectionAdmission::Verdict::kOverShare: return Admission::kOverShare;
      case ConnectionAdmission::Verdict::kBeyondFairShare: return Admission::kBeyondFairShare;
      case ConnectionAdmission::Verdict::kAdmitted: break;
    }
    if (decision.dropped) Drop(*decision.dropped);
    admitted = std::make_shared<Connection>(std::move(socket), address);
    admitted->id = decision.admitted;
    connections_.emplace(admitted->id, admitted);
    return Admission::kAdmitted;
  }

  // Under mutex_: ends a connection that has lost its slot to a newcomer, without an answer.
  void Drop(ConnectionAdmission::Id id) {
    const std::shared_ptr<Connection> dropped = connections_.at(id);
    asio::post(dropped->socket.get_executor(), [dropped] {
      dropped->dropped = true;
      error_code ignored;
      if (dropped->waiting) dropped->socket.cancel(ignored);
    });
  }

  // The connection's request has arrived; false when it was dropped meanwhile.
  bool MarkRequestRead(Connection& connection) {
    std::lock_guard lock(mutex_);
    return admission_.MarkRequestRead(connection.id);
  }

  void Unregister(const std::shared_ptr<Connection>& connection) {
    bool wake_accepting = false;
    {
      std::lock_guard lock(mutex_);
      admission_.Release(connection->id);
      connections_.erase(connection->id);
      wake_accepting = std::exchange(awaiting_room_, false);
    }
    // Only then: a wake-up for every connection would cost each one a hand-over between threads.
    if (wake_accepting) asio::post(acceptor_.get_executor(), [this] { slot_freed_.cancel(); });
  }

  const Handler handler_;
  const Classifier classify_;
  TArchivoLog& log_;
  const HttpServerLimits limits_;
  std::optional<RequestPool> pool_;       // outlives the I/O side, whose requests it runs
  std::optional<RequestPool> bulk_pool_;  // the same, for whole-store lists and the pieces of their answers
  // One event loop per I/O thread. A connection stays on one loop, so its socket, timer and coroutine
  // are only ever used by that loop's thread and need no strand (whose executors cost an allocation
  // each time they are copied). The first loop also accepts.
  std::vector<std::unique_ptr<asio::io_context>> loops_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_running_;  // until accepting ends
  tcp::acceptor acceptor_;
  asio::steady_timer slot_freed_;  // cancelled when a connection ends while accepting waits for room
  std::size_t next_loop_ = 0;      // where the next connection goes; used by the accepting loop only
  // Connections beyond their address's share, in the order held, until cut (see Hold). Accepting loop only.
  std::list<std::shared_ptr<HeldConnection>> held_;
  asio::steady_timer held_due_;  // for the first of held_
  std::uint16_t port_ = 0;
  std::vector<std::thread> io_threads_;

  std::mutex mutex_;  // guards the members below and the connections' slot fields
  bool stopping_ = false;
  bool awaiting_room_ = false;  // the accepting loop waits for a slot to free
  ConnectionAdmission admission_;
  std::unordered_map<ConnectionAdmission::Id, std::shared_ptr<Connection>> connections_;  // until they end
};

HttpServer::HttpServer(Handler handler, TArchivoLog& log, HttpServerLimits limits, Classifier classify)
    : impl_(std::make_unique<Impl>(std::move(handler), log, limits, std::move(classify))) {}

HttpServer::~HttpServer() { impl_->Stop(); }

void HttpServer::fnStart(std::uint16_t port, const std::string& address) { impl_->Start(port, address); }

std::uint16_t HttpServer::Port() const { return impl_->Port(); }

void HttpServer::fnStop() { impl_->Stop(); }

}  // namespace tessary
