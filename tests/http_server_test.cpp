#include "server/http/http_server.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "system/archivo_log.h"
#include "tests/gate.h"
#include "tests/log_messages.h"
#include "tests/prerequisite.h"
#include "tests/raw_http_client.h"
#include "tests/server_answer.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

// A handler that holds every request at `gate` until it opens.
HttpAnswer Pass(Gate& gate, const HttpRequest& request) {
  gate.Pass();
  return {200, "text", "utf-8", "passed " + request.path};
}

// The listener with a handler that echoes what it was given, on a loopback port.
class HttpServerTest : public ::testing::Test {
 protected:
  ~HttpServerTest() override { gate_.Open(); }  // no request may stay held when the server stops

  void Start(HttpServerLimits limits, HttpServer::Handler handler = Echo, HttpServer::Classifier classify = {}) {
    server_ = std::make_unique<HttpServer>(std::move(handler), log_, limits, std::move(classify));
    server_->fnStart(0, "127.0.0.1");
  }

  static HttpAnswer Echo(const HttpRequest& request, const RequestClass&) {
    return {200, "text", "utf-8", request.method + " " + request.path + " " + request.parameters.fnValue("v")};
  }

  std::uint16_t Port() const { return server_->Port(); }
  std::vector<std::string> LogMessages() const { return fnLogMessages(dir_.path() / "log.txt"); }

  TempDir dir_;
  TArchivoLog log_{dir_.dir() + "log.txt"};
  Gate gate_;
  std::unique_ptr<HttpServer> server_;
};

TEST_F(HttpServerTest, AnswersOneRequestPerConnectionAndCloses) {
  Start({});
  RawConnection connection(Port());
  // A second request on the same connection is never read: the first answer closes it.
  connection.Send(
      "GET /Echo.html?v=a%20b HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n"
      "GET /second HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(connection.ReadToEnd(), Answer("200 OK", "text; charset=utf-8", "get /echo.html a b"));
  EXPECT_EQ(fnExchange(Port(), "GET /x HTTP/1.0\r\n\r\n"), Answer("200 OK", "text; charset=utf-8", "get /x "));
}

TEST_F(HttpServerTest, AnswersWithoutMediaTypeWhenTheHandlerNamesNone) {
  Start({}, [](const HttpRequest&, const RequestClass&) { return HttpAnswer{}; });
  EXPECT_EQ(fnGetRaw(Port(), "/"), Answer("200 OK", "", ""));
  EXPECT_EQ(fnExchange(Port(), "HEAD / HTTP/1.1\r\nHost: x\r\n\r\n"), Answer("200 OK", "", ""));
}

// What went wrong inside is for the log, not for whoever asked.
TEST_F(HttpServerTest, ErrorEscapingTheHandlerAnswers500WithAnEmptyBodyAndLogsItsMessage) {
  Start({}, [](const HttpRequest&, const RequestClass&) -> HttpAnswer {
    throw std::runtime_error("Unable to close /var/lib/tessary/netdrivebd.log: No space left on device");
  });
  EXPECT_EQ(fnGetRaw(Port(), "/getall.html?ouserpass=secreto"), Answer("500 Internal Server Error", "", ""));
  EXPECT_EQ(LogMessages().back(), "HTTP request failed: 500 Internal Server Error (127.0.0.1): Unable to close "
                                  "/var/lib/tessary/netdrivebd.log: No space left on device");
}

TEST_F(HttpServerTest, ReadsTheBodyOfOtherMethodsAndAnswersThem) {
  Start({});
  EXPECT_EQ(fnExchange(Port(), "POST /adddrive.html?v=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\ntipo=0&x=1"),
            Answer("200 OK", "text; charset=utf-8", "post /adddrive.html 1"));
  EXPECT_EQ(fnExchange(Port(), "POST /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"),
            Answer("200 OK", "text; charset=utf-8", "post /c "));
}

struct RefusalCase {
  std::string name;
  std::string request;
  std::string status_line;
};

TEST_F(HttpServerTest, RefusesOversizedAndMalformedRequestsWithALogLine) {
  HttpServerLimits limits;
  limits.max_request_line = 1024;
  limits.max_header = 4096;
  limits.max_body = 2048;
  Start(limits);
  const RefusalCase cases[] = {
      {"long request line", "GET /?v=" + std::string(2000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "414 URI Too Long"},
      {"line beyond the header limit", "GET /?v=" + std::string(100'000, 'a') + " HTTP/1.1\r\n\r\n", "414 URI Too Long"},
      {"large header", "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(5000, 'b') + "\r\n\r\n",
       "431 Request Header Fields Too Large"},
      {"large body", "POST / HTTP/1.1\r\nContent-Length: 3000\r\n\r\n" + std::string(3000, 'c'), "413 Payload Too Large"},
      {"garbage", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), "400 Bad Request"},
      {"no version", "GET /\r\n\r\n", "400 Bad Request"},
      {"bad header line", "GET / HTTP/1.1\r\nno colon here\r\n\r\n", "400 Bad Request"},
      {"bad length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "400 Bad Request"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(Port());
    connection.Send(c.request);  // the server may close before taking all of it
    EXPECT_EQ(connection.ReadToEnd(), Answer(c.status_line, "", ""));
    EXPECT_EQ(LogMessages().back(), "HTTP request refused: " + c.status_line + " (127.0.0.1)");
    EXPECT_EQ(fnGetRaw(Port(), "/ok"), Answer("200 OK", "text; charset=utf-8", "get /ok ")) << "still serving";
  }
}

TEST_F(HttpServerTest, SilentAndHalfRequestsTimeOutWithoutHoldingOthersUp) {
  HttpServerLimits limits;
  limits.worker_threads = 1;
  limits.read_timeout = 1500ms;
  Start(limits);
  RawConnection silent(Port());
  RawConnection half(Port());
  half.Send("GET /getall.html HTTP/1.1\r\nHost: ");
  // Served while both wait, even with one worker thread.
  EXPECT_EQ(fnGetRaw(Port(), "/ok"), Answer("200 OK", "text; charset=utf-8", "get /ok "));
  EXPECT_EQ(silent.ReadToEnd(), Answer("408 Request Timeout", "", ""));
  EXPECT_EQ(half.ReadToEnd(), Answer("408 Request Timeout", "", ""));
  EXPECT_EQ(LogMessages().back(), "HTTP request refused: 408 Request Timeout (127.0.0.1)");
}

TEST_F(HttpServerTest, ClientLeavingEarlyIsNotAnswered) {
  Start({});
  {
    RawConnection gone(Port());
    gone.Send("GET /half");
  }
  {
    RawConnection never_spoke(Port());
  }
  EXPECT_EQ(fnGetRaw(Port(), "/ok"), Answer("200 OK", "text; charset=utf-8", "get /ok "));
  server_->fnStop();  // every connection has ended
  EXPECT_TRUE(LogMessages().empty());
}

TEST_F(HttpServerTest, ConnectionsBeyondTheCapWaitUntilOneEnds) {
  HttpServerLimits limits;
  limits.max_connections = 2;
  Start(limits, [this](const HttpRequest& request, const RequestClass&) { return Pass(gate_, request); });
  RawConnection first(Port());
  RawConnection second(Port());
  first.Send("GET /1 HTTP/1.1\r\n\r\n");
  second.Send("GET /2 HTTP/1.1\r\n\r\n");
  gate_.AwaitWaiting(2);
  // The third connection sits in the listen backlog: its request reaches no handler yet.
  auto third = std::async(std::launch::async, [this] { return fnGetRaw(Port(), "/3"); });
  EXPECT_EQ(third.wait_for(300ms), std::future_status::timeout);
  gate_.Open();
  EXPECT_EQ(first.ReadToEnd(), Answer("200 OK", "text; charset=utf-8", "passed /1"));
  first.Close();
  EXPECT_EQ(second.ReadToEnd(), Answer("200 OK", "text; charset=utf-8", "passed /2"));
  second.Close();
  EXPECT_EQ(third.get(), Answer("200 OK", "text; charset=utf-8", "passed /3"));
}

TEST_F(HttpServerTest, StopLetsRunningRequestsFinishAndDropsWaitingConnections) {
  Start({}, [this](const HttpRequest& request, const RequestClass&) { return Pass(gate_, request); });
  RawConnection running(Port());
  running.Send("GET /running HTTP/1.1\r\n\r\n");
  RawConnection waiting(Port());
  gate_.AwaitWaiting(1);

  auto stopped = std::async(std::launch::async, [this] { server_->fnStop(); });
  EXPECT_TRUE(waiting.ClosedSilently()) << "a request not yet sent is not waited for";
  EXPECT_EQ(stopped.wait_for(300ms), std::future_status::timeout) << "the running request holds the stop";
  gate_.Open();
  stopped.get();
  EXPECT_EQ(running.ReadToEnd(), Answer("200 OK", "text; charset=utf-8", "passed /running"));
  EXPECT_THROW(RawConnection{Port()}, std::runtime_error) << "nothing listens after the stop";
  server_->fnStop();  // a second stop is harmless
}

TEST_F(HttpServerTest, StartingOnATakenPortThrows) {
  Start({});
  HttpServer second(Echo, log_);
  try {
    second.fnStart(Port(), "127.0.0.1");
    FAIL() << "the port is taken";
  } catch (const EHttpListenError& error) {
    EXPECT_NE(std::string(error.what()).find("port " + std::to_string(Port())), std::string::npos) << error.what();
  }
  EXPECT_THROW(HttpServer(Echo, log_).fnStart(0, "not-an-address"), EHttpListenError);
}

TEST_F(HttpServerTest, ListensOnIpv6Loopback) {
  server_ = std::make_unique<HttpServer>(Echo, log_);
  try {
    server_->fnStart(0, "::1");
  } catch (const EHttpListenError& error) {
    TESSARY_PREREQUISITE_MISSING(std::string("no IPv6 loopback here: ") + error.what());
  }
  RawConnection connection(Port(), "::1");
  connection.Send("GET /v6 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(connection.ReadToEnd(), Answer("200 OK", "text; charset=utf-8", "get /v6 "));
}

// A body given in pieces; after `fail_after` pieces it throws instead.
class PiecesStream : public AnswerStream {
 public:
  PiecesStream(std::vector<std::string> pieces, std::size_t fail_after)
      : pieces_(std::move(pieces)), fail_after_(fail_after) {}
  bool fnNextPiece(std::string& piece) override {
    if (next_ == fail_after_) throw std::runtime_error("store gone");
    if (next_ == pieces_.size()) return false;
    piece = pieces_[next_++];
    return true;
  }

 private:
  std::vector<std::string> pieces_;
  std::size_t fail_after_;
  std::size_t next_ = 0;
};

HttpAnswer StreamedAnswer(std::vector<std::string> pieces, std::uint64_t announced, std::size_t fail_after = SIZE_MAX) {
  HttpAnswer answer{200, "text", "utf-8", ""};
  answer.stream = std::make_shared<PiecesStream>(std::move(pieces), fail_after);
  answer.stream_length = announced;
  return answer;
}

TEST_F(HttpServerTest, StreamedAnswerGoesOutLikeAWholeOne) {
  const std::string big(300'000, 'x');
  Start({}, [&](const HttpRequest&, const RequestClass&) { return StreamedAnswer({"ab", big, "c|"}, big.size() + 4); });
  EXPECT_EQ(fnGetRaw(Port(), "/getall.html"), Answer("200 OK", "text; charset=utf-8", "ab" + big + "c|"));
}

// A client that stops reading is let go once the socket has taken nothing more for the write limit,
// whether the answer is whole or streamed, and however much of it the socket took at once. Its
// receive buffer is fixed: grown by the system (up to tens of megabytes), it could take in the whole
// answer unread. Only that it is let go is asserted, not when: the streamed answer's writer gives way
// to everything else on a busy machine. Without the limit this client would hold its connection for
// ever.
TEST_F(HttpServerTest, ClientThatStopsReadingIsLetGoAfterTheWriteLimit) {
  const std::string big(16 * 1024 * 1024, 'x');
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "whole");
    HttpServerLimits limits;
    limits.write_timeout = 300ms;
    Start(limits, [&](const HttpRequest& request, const RequestClass&) {
      if (request.path != "/getall.html") return HttpAnswer{200, "text", "utf-8", "ok"};
      if (streamed) return StreamedAnswer({big}, big.size());
      return HttpAnswer{200, "text", "utf-8", big};
    });
    RawConnection stalled(Port(), "127.0.0.1", "", 64 * 1024);
    stalled.Send("GET /getall.html HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(stalled.AwaitResetUnread(60s)) << "cut while the client read nothing";
    EXPECT_EQ(fnGetRaw(Port(), "/ok").substr(0, 15), "HTTP/1.1 200 OK") << "still serving";
  }
}

struct CutCase {
  std::string name;
  std::vector<std::string> pieces;
  std::uint64_t announced;
  std::size_t fail_after;
};

TEST_F(HttpServerTest, StreamThatCannotBeCompletedCutsTheConnection) {
  const CutCase cases[] = {
      {"fails after the first piece", {"first|", "second|"}, 13, 1},
      {"ends short of its length", {"first|"}, 13, SIZE_MAX},
      {"runs past its length", {"first|", "second|"}, 8, SIZE_MAX},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start({}, [&](const HttpRequest&, const RequestClass&) {
      return StreamedAnswer(c.pieces, c.announced, c.fail_after);
    });
    RawConnection connection(Port());
    connection.Send("GET /getall.html HTTP/1.1\r\n\r\n");
    const std::string received = connection.ReadToEnd();
    EXPECT_TRUE(connection.WasReset()) << "a reset, not an orderly end";
    EXPECT_NE(received.find("Content-Length: " + std::to_string(c.announced) + "\r\n"), std::string::npos) << received;
    EXPECT_EQ(fnBodyOf(received), "first|") << "what was made before the failure, never more than announced";
    EXPECT_EQ(fnGetRaw(Port(), "/ok").substr(0, 15), "HTTP/1.1 200 OK") << "still serving";
  }
}

TEST_F(HttpServerTest, RequestsBeyondTheWaitingBoundGetTheirBusyAnswerAtOnce) {
  HttpServerLimits limits;
  limits.worker_threads = 1;
  limits.max_waiting_requests = 1;
  Start(
      limits, [this](const HttpRequest& request, const RequestClass&) { return Pass(gate_, request); },
      [](const HttpRequest&) { return RequestClass{RequestLane::kLogon, HttpAnswer{200, "text/html", "ISO-8859-1", ""}}; });
  RawConnection running(Port());
  running.Send("GET /running HTTP/1.1\r\n\r\n");
  gate_.AwaitWaiting(1);
  RawConnection waiting(Port());
  waiting.Send("GET /waiting HTTP/1.1\r\n\r\n");
  std::this_thread::sleep_for(300ms);  // read and queued before the next one comes
  // The lane now holds one request: the next is refused without waiting for the gate.
  auto refused = std::async(std::launch::async, [this] { return fnGetRaw(Port(), "/refused"); });
  ASSERT_EQ(refused.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(refused.get(), Answer("200 OK", "text/html; charset=ISO-8859-1", ""));
  EXPECT_EQ(LogMessages().back(), "HTTP request refused: too many requests waiting (127.0.0.1)");
  gate_.Open();
  EXPECT_EQ(running.ReadToEnd(), Answer("200 OK", "text; charset=utf-8", "passed /running"));
  EXPECT_EQ(waiting.ReadToEnd(), Answer("200 OK", "text; charset=utf-8", "passed /waiting"));
}

// Work the classifier says cannot wait on anything runs at once on the I/O threads, never behind
// the workers: the one worker is held and its lane full, yet such a request is answered.
TEST_F(HttpServerTest, RequestsThatCannotWaitAreAnsweredWhileEveryWorkerIsHeld) {
  HttpServerLimits limits;
  limits.worker_threads = 1;
  limits.max_waiting_requests = 1;
  Start(
      limits,
      [this](const HttpRequest& request, const RequestClass&) {
        if (request.path == "/held") gate_.Pass();
        return HttpAnswer{200, "text", "utf-8", "answered " + request.path};
      },
      [](const HttpRequest& request) {
        return RequestClass{RequestLane::kLogon, HttpAnswer{200, "text/html", "ISO-8859-1", ""}, request.path == "/held"};
      });
  RawConnection running(Port());
  running.Send("GET /held HTTP/1.1\r\n\r\n");
  gate_.AwaitWaiting(1);
  RawConnection waiting(Port());
  waiting.Send("GET /held HTTP/1.1\r\n\r\n");
  std::this_thread::sleep_for(300ms);  // read and queued: the lane is full
  EXPECT_EQ(fnGetRaw(Port(), "/at-once"), Answer("200 OK", "text; charset=utf-8", "answered /at-once"));
  EXPECT_EQ(fnGetRaw(Port(), "/held"), Answer("200 OK", "text/html; charset=ISO-8859-1", "")) << "the lane is full";
  gate_.Open();
  EXPECT_EQ(running.ReadToEnd(), Answer("200 OK", "text; charset=utf-8", "answered /held"));
  EXPECT_EQ(waiting.ReadToEnd(), Answer("200 OK", "text; charset=utf-8", "answered /held"));
}

TEST_F(HttpServerTest, LogonLookupsGoAheadOfWaitingRequests) {
  HttpServerLimits limits;
  limits.worker_threads = 1;
  std::mutex order_mutex;
  std::vector<std::string> order;
  Start(
      limits,
      [&](const HttpRequest& request, const RequestClass&) {
        if (request.path == "/first") gate_.Pass();
        std::lock_guard lock(order_mutex);
        order.push_back(request.path);
        return HttpAnswer{};
      },
      [](const HttpRequest& request) {
        return RequestClass{request.path == "/logon" ? RequestLane::kLogon : RequestLane::kOther, {}};
      });
  RawConnection first(Port());
  first.Send("GET /first HTTP/1.1\r\n\r\n");
  gate_.AwaitWaiting(1);
  RawConnection other(Port());
  other.Send("GET /other HTTP/1.1\r\n\r\n");
  std::this_thread::sleep_for(200ms);  // queued before the logon lookup
  RawConnection logon(Port());
  logon.Send("GET /logon HTTP/1.1\r\n\r\n");
  std::this_thread::sleep_for(200ms);
  gate_.Open();
  for (RawConnection* connection : {&first, &other, &logon}) connection->ReadToEnd();
  EXPECT_EQ(order, (std::vector<std::string>{"/first", "/logon", "/other"}));
}

TEST_F(HttpServerTest, SilenceBeyondTheRequestLineLimitIsRefusedLongBeforeTheRequestLimit) {
  HttpServerLimits limits;
  limits.request_line_timeout = 300ms;
  limits.read_timeout = 60s;
  Start(limits);
  RawConnection silent(Port());
  RawConnection one_byte(Port());
  one_byte.Send("G");
  RawConnection slow_headers(Port());
  slow_headers.Send("GET /slow HTTP/1.1\r\n");
  EXPECT_EQ(silent.ReadToEnd(5s), Answer("408 Request Timeout", "", ""));
  EXPECT_EQ(one_byte.ReadToEnd(5s), Answer("408 Request Timeout", "", ""));
  // A request line that came in time leaves the rest of the request the whole limit.
  std::this_thread::sleep_for(400ms);
  slow_headers.Send("Host: x\r\n\r\n");
  EXPECT_EQ(slow_headers.ReadToEnd(), Answer("200 OK", "text; charset=utf-8", "get /slow "));
}

struct HoldingCase {
  std::string name;
  std::size_t max_connections;
  std::size_t share;
  int held;  // idle connections the other address opens first
};

TEST_F(HttpServerTest, ClientHoldingIdleConnectionsCannotKeepAnotherAddressOut) {
  const HoldingCase cases[] = {
      {"held beyond its share", 64, 4, 20},
      {"every slot held", 8, 8, 8},
  };
  for (const HoldingCase& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServerLimits limits;
    limits.max_connections = c.max_connections;
    limits.max_connections_per_address = c.share;
    Start(limits);
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < c.held; ++i) held.push_back(std::make_unique<RawConnection>(Port(), "127.0.0.1", "127.0.0.2"));
    RawConnection logon(Port(), "127.0.0.1", "127.0.0.3");
    logon.Send("GET /drivebyuser.html?v=ana HTTP/1.1\r\n\r\n");
    EXPECT_EQ(logon.ReadToEnd(), Answer("200 OK", "text; charset=utf-8", "get /drivebyuser.html ana"));
    if (static_cast<std::size_t>(c.held) > c.share) {
      EXPECT_TRUE(held.back()->ClosedSilently()) << "beyond the share";
    } else {
      EXPECT_TRUE(held.front()->ClosedSilently()) << "the oldest idle one makes room";
    }
  }
}

// Cut at once, a client reconnecting as fast as it is cut would keep the listen backlog full, and
// everybody else's connections would wait behind its own to be accepted.
TEST_F(HttpServerTest, ConnectionsBeyondTheShareAreHeldUnreadForTheRequestLineLimitThenCut) {
  HttpServerLimits limits;
  limits.max_connections_per_address = 1;
  limits.request_line_timeout = 500ms;
  Start(limits);
  RawConnection within(Port(), "127.0.0.1", "127.0.0.2");
  RawConnection beyond(Port(), "127.0.0.1", "127.0.0.2");
  beyond.Send("GET /beyond HTTP/1.1\r\n\r\n");
  EXPECT_FALSE(beyond.AwaitReadable(250ms)) << "held, neither answered nor cut yet";
  EXPECT_EQ(fnExchange(Port(), "GET /other HTTP/1.1\r\n\r\n"), Answer("200 OK", "text; charset=utf-8", "get /other "));
  EXPECT_TRUE(beyond.ClosedSilently(10s));
  EXPECT_TRUE(beyond.WasReset());
  const auto log = LogMessages();
  EXPECT_EQ(std::count(log.begin(), log.end(), "HTTP connections refused: 127.0.0.2 holds its share of 1 connections"), 1);
}

TEST_F(HttpServerTest, BeyondTheNumberHeldTheOldestHeldConnectionIsCutAtOnce) {
  HttpServerLimits limits;
  limits.max_connections_per_address = 1;
  limits.max_held_connections = 2;
  limits.request_line_timeout = 60s;
  Start(limits);
  RawConnection within(Port(), "127.0.0.1", "127.0.0.2");
  std::vector<std::unique_ptr<RawConnection>> beyond;
  for (int i = 0; i < 3; ++i) beyond.push_back(std::make_unique<RawConnection>(Port(), "127.0.0.1", "127.0.0.2"));
  EXPECT_TRUE(beyond[0]->ClosedSilently(10s)) << "the oldest made room";
  EXPECT_FALSE(beyond[1]->AwaitReadable(300ms)) << "still held";
  EXPECT_FALSE(beyond[2]->AwaitReadable(300ms)) << "still held";
}

// The process's open descriptors, not counting the one that lists them.
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator())) - 1;
}

// A client that opens and closes connections as fast as it can must not fill the held list, or the
// process's descriptors, with connections that it has already given up.
TEST_F(HttpServerTest, AHeldConnectionThatItsClientClosesGivesItsPlaceUpAtOnce) {
  HttpServerLimits limits;
  limits.max_connections_per_address = 1;
  limits.request_line_timeout = 60s;
  Start(limits);
  RawConnection within(Port(), "127.0.0.1", "127.0.0.2");
  const std::size_t before = OpenDescriptors();
  std::vector<std::unique_ptr<RawConnection>> beyond;
  for (int i = 0; i < 20; ++i) beyond.push_back(std::make_unique<RawConnection>(Port(), "127.0.0.1", "127.0.0.2"));
  auto wait_until = std::chrono::steady_clock::now() + 10s;
  while (OpenDescriptors() < before + 2 * beyond.size() && std::chrono::steady_clock::now() < wait_until) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_GE(OpenDescriptors(), before + 2 * beyond.size()) << "every connection held";
  beyond.clear();
  wait_until = std::chrono::steady_clock::now() + 10s;
  while (OpenDescriptors() > before && std::chrono::steady_clock::now() < wait_until) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(OpenDescriptors(), before) << "held until their 60 s had passed";
  EXPECT_EQ(fnExchange(Port(), "GET /other HTTP/1.1\r\n\r\n"), Answer("200 OK", "text; charset=utf-8", "get /other "));
}

// A client that connects and closes before it is accepted (churn meant to fill the backlog) takes no
// slot: an idle client, whose slot a newcomer holding none would otherwise take, keeps it.
TEST_F(HttpServerTest, ClientsThatCloseBeforeTheyAreAcceptedDisplaceNobody) {
  HttpServerLimits limits;
  limits.max_connections = 2;
  Start(
      limits,
      [](const HttpRequest& request, const RequestClass&) {
        if (request.path == "/stall") std::this_thread::sleep_for(500ms);  // holds the one I/O loop
        return HttpAnswer{200, "text", "utf-8", "answered " + request.path};
      },
      [](const HttpRequest& request) {
        return RequestClass{RequestLane::kLogon, HttpAnswer{200, "text/html", "ISO-8859-1", ""}, request.path != "/stall"};
      });
  RawConnection stall(Port());
  stall.Send("GET /stall HTTP/1.1\r\n\r\n");
  std::this_thread::sleep_for(100ms);  // the loop is in the handler: what follows waits in the backlog
  RawConnection idle(Port(), "127.0.0.1", "127.0.0.2");
  idle.Send("GET /idle");  // the start of a request line: idle until the line ends
  for (int i = 10; i < 18; ++i) RawConnection(Port(), "127.0.0.1", "127.0.0." + std::to_string(i)).Close();
  EXPECT_EQ(stall.ReadToEnd(), Answer("200 OK", "text; charset=utf-8", "answered /stall"));
  std::this_thread::sleep_for(200ms);  // the closed ones accepted meanwhile
  idle.Send(" HTTP/1.1\r\n\r\n");
  EXPECT_EQ(idle.ReadToEnd(), Answer("200 OK", "text; charset=utf-8", "answered /idle")) << "kept its slot";
}

// Held connections are the first to go when the process runs out of descriptors: a client that
// holds enough of them must not leave the server unable to accept anybody else.
TEST_F(HttpServerTest, OutOfDescriptorsTheHeldConnectionsMakeRoomForANewClient) {
  HttpServerLimits limits;
  limits.max_connections_per_address = 1;
  limits.request_line_timeout = 60s;
  Start(limits);
  const std::size_t before = OpenDescriptors();
  RawConnection within(Port(), "127.0.0.1", "127.0.0.2");
  std::vector<std::unique_ptr<RawConnection>> beyond;
  for (int i = 0; i < 8; ++i) beyond.push_back(std::make_unique<RawConnection>(Port(), "127.0.0.1", "127.0.0.2"));
  // Each connection is two descriptors here, the client's and the server's: wait until the
  // server holds all of them, then leave room for one more client socket and nothing else.
  const std::size_t expected_descriptors = before + 2 * (beyond.size() + 1);
  const auto wait_until = std::chrono::steady_clock::now() + 10s;
  while (OpenDescriptors() < expected_descriptors && std::chrono::steady_clock::now() < wait_until) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_GE(OpenDescriptors(), expected_descriptors) << "every connection accepted";
  rlimit original{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
  rlimit lowered = original;
  lowered.rlim_cur = OpenDescriptors() + 1;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::string answer;
  {
    RawConnection logon(Port(), "127.0.0.1", "127.0.0.3");
    logon.Send("GET /logon HTTP/1.1\r\n\r\n");
    answer = logon.ReadToEnd(5s);
  }
  ::setrlimit(RLIMIT_NOFILE, &original);
  EXPECT_EQ(answer, Answer("200 OK", "text; charset=utf-8", "get /logon "));
  EXPECT_TRUE(beyond.front()->ClosedSilently(10s)) << "the oldest held connection made room";
}

}  // namespace
}  // namespace tessary
