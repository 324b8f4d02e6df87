// The client's download against servers that accept and then hold the request.
#include "client/http_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "silent_server.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

// A header promising more body than ever comes, and the start of a valid drive list: taken as it
// stands, it would cost the user every drive but K:.
constexpr char kAnswerCutShort[] =
    "HTTP/1.1 200 OK\r\nContent-Type: text\r\nContent-Length: 500\r\n\r\n"
    "VIDIRAZ2015|1;0;ana;ana;K;\\\\files\\k;0;;;1;0|";

TEST(HttpDownload, ServerThatHoldsTheRequestGivesNothingOnceTheTimeRunsOut) {
  for (const char* opening : {"", "HTTP/1.1 200 OK\r\n", kAnswerCutShort}) {
    testing::TSilentServer server(0, opening);
    const TDownloadTimeouts timeouts{1s, 2s};
    const auto started = std::chrono::steady_clock::now();

    const std::string body =
        fnHttpsDownload("http://127.0.0.1:" + std::to_string(server.Port()) + "/drivebyuser.html", timeouts);

    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(body, "") << opening;
    // It is the whole-request limit that ended the wait, not an early failure.
    EXPECT_GE(waited, timeouts.whole) << opening;
  }
}

}  // namespace
}  // namespace tessary
