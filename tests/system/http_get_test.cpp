/*
 * Runs fnHttpGet against real loopback sockets and checks what it reports for answered, refused,
 * silent and cut-off connections. Each test builds a LoopbackServer as the far end; one that
 * answers does so from its own thread while the test waits in fnHttpGet. The captured request is
 * shared by both threads, so it is read through TakeRequest, which joins the server's thread
 * first.
 */
#include "system/http_get.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace tessary {
namespace {

using namespace std::chrono_literals;

// A listener on a free loopback port. With a reply it answers one connection: reads the request
// head, writes `reply` as raw bytes and closes. Without one it never accepts: the connection is
// made by the system and then waits.
class LoopbackServer {
 public:
  // `answer` alone decides whether a thread starts: an empty reply with `answer` left true still
  // accepts a connection and closes it without sending a byte.
  explicit LoopbackServer(std::string reply = {}, bool answer = true) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still 0, so bind picks a free one and getsockname writes it back into `address`.
    // Listening starts before the constructor returns, so a client may connect before the thread
    // reaches accept4.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback listener";
    }
    port_ = ntohs(address.sin_port);
    if (answer) thread_ = std::thread([this, reply = std::move(reply)] { Answer(reply); });
  }
  ~LoopbackServer() {
    // An answering server must get a connection, because this join waits for accept4 to return.
    // The listener is closed only once no thread uses it.
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string Url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port_) + target; }

  // The request head it read, once its answer is written.
  std::string TakeRequest() {
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  void Answer(const std::string& reply) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    char buffer[1024];
    // The whole text so far is searched, since the blank line may be split over two reads. Closing
    // a socket with unread input can reset the connection and lose the reply, so the head is read
    // first.
    while (request_.find("\r\n\r\n") == std::string::npos) {
      const ssize_t count = ::read(connection, buffer, sizeof buffer);
      if (count <= 0) break;
      request_.append(buffer, static_cast<std::size_t>(count));
    }
    const ssize_t written = ::write(connection, reply.data(), reply.size());
    (void)written;
    ::close(connection);
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::string request_;
  std::thread thread_;
};

// An error status is still an answer: 500 and 404 give kAnswered and an empty error just as 200
// does.
TEST(HttpGet, GivesStatusAndBodyOfAnyAnswer) {
  struct Case {
    std::string reply;
    unsigned status;
    std::string body;
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", 200, "hello"},
      {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 500, ""},
      {"HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n\xC3\xA9|x", 404, "\xC3\xA9|x"},  // body up to the close
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    LoopbackServer server(c.reply);
    const HttpGetResult result = fnHttpGet(server.Url("/getall.html"), {"TessaryTest", 2s, 5s});
    EXPECT_EQ(result.outcome, HttpGetResult::Outcome::kAnswered);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, c.body);
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.request_sent);
  }
}

TEST(HttpGet, SendsTheTargetAndUserAgent) {
  LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  const HttpGetResult result = fnHttpGet(server.Url("/drivebyuser.html?username=ana%20m"), {"TessaryCli", 2s, 5s});
  EXPECT_EQ(result.outcome, HttpGetResult::Outcome::kAnswered);
  const std::string request = server.TakeRequest();
  // The %20 must arrive as written, neither decoded nor encoded again.
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /drivebyuser.html?username=ana%20m HTTP/1.1");
  EXPECT_NE(request.find("\r\nUser-Agent: TessaryCli\r\n"), std::string::npos) << request;
}

TEST(HttpGet, RefusedConnectionIsUnreachable) {
  std::string url;
  {
    // Made only to learn a port number that was free a moment ago.
    LoopbackServer closed(std::string(), false);
    url = closed.Url("/");
  }  // nothing listens on the port any more
  const HttpGetResult result = fnHttpGet(url, {"TessaryTest", 2s, 5s});
  EXPECT_EQ(result.outcome, HttpGetResult::Outcome::kUnreachable);
  EXPECT_EQ(result.status, 0u);
  EXPECT_NE(result.error, "");
  EXPECT_FALSE(result.request_sent) << "nothing can have been sent without a connection";
}

TEST(HttpGet, ServerThatNeverAnswersTimesOut) {
  LoopbackServer silent(std::string(), false);
  // The listen backlog lets the connection complete without an accept, so the 300 ms limit is the
  // one that runs out.
  const HttpGetResult result = fnHttpGet(silent.Url("/"), {"TessaryTest", 2s, 300ms});
  EXPECT_EQ(result.outcome, HttpGetResult::Outcome::kTimedOut);
  EXPECT_NE(result.error, "");
  // The system took the connection and the request: the server may yet act on it.
  EXPECT_TRUE(result.request_sent);
}

TEST(HttpGet, AnswerCutShortIsBroken) {
  // The head promises 100 bytes and 4 arrive before the close; those 4 are still handed over as
  // the body.
  LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart");
  const HttpGetResult result = fnHttpGet(server.Url("/"), {"TessaryTest", 2s, 5s});
  EXPECT_EQ(result.outcome, HttpGetResult::Outcome::kBroken);
  EXPECT_EQ(result.body, "part");
  EXPECT_NE(result.error, "");
  EXPECT_TRUE(result.request_sent);
}

}  // namespace
}  // namespace tessary
