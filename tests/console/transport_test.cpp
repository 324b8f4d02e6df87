// The console's transport where the real server cannot misbehave: a stub on port 2560 of the
// test's private network that hangs, answers 500, or is not there at all.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "console/core/console.h"
#include "console/core/server_api.h"
#include "tests/console/console_fixture.h"
#include "tests/console/stub_server.h"

namespace tessary::console_testing {
namespace {

using namespace std::chrono_literals;

class TransportTest : public PrivateNetworkTest {
 protected:
  // A short whole-request limit keeps the hanging case quick; the connect limit is the console's.
  TServerApi api_{[] { return std::string("127.0.0.1"); }, std::chrono::milliseconds(700)};
};

TEST_F(TransportTest, TheConsoleWaitsFiveSecondsToConnectAndThirtyInAll) {
  EXPECT_EQ(kConnectTimeout, 5000ms);
  EXPECT_EQ(kRequestTimeout, 30000ms);
}

TEST_F(TransportTest, AServerThatNeverAnswersEndsInTheErrorEntry) {
  StubServer hanging("");
  TConsole console(api_);
  const auto started = std::chrono::steady_clock::now();
  console.fnLoadUsersAndGroups(true);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(console.Messages().back().text, "Synchronize with server: ERROR!");
  EXPECT_FALSE(console.bServerConnected());
  EXPECT_FALSE(api_.fnClearStore());
}

TEST_F(TransportTest, ARefusedConnectionFailsAtOnce) {
  EXPECT_EQ(api_.fnReadAll(), std::nullopt);
  EXPECT_FALSE(api_.bServerConnected());
  EXPECT_FALSE(api_.fnDeleteObject("ana"));
}

TEST_F(TransportTest, OnlyASuccessStatusCounts) {
  {
    StubServer failing(fnHttpAnswer("500 Internal Server Error", "OKRWBGU9497|JTI-PJ"));
    EXPECT_FALSE(api_.fnDeleteDrive("1"));
    EXPECT_FALSE(api_.bServerConnected());
    EXPECT_EQ(api_.fnReadAll(), std::nullopt);
  }
  {
    StubServer done(fnHttpAnswer("200 OK", "\r\nOKRWBGU9497|JTI-PJ\r\n"));
    EXPECT_TRUE(api_.fnDeleteDrive("1"));
    EXPECT_TRUE(api_.bServerConnected());
  }
  {
    // Reached but refused: the flag says reached, the request failed.
    StubServer other(fnHttpAnswer("200 OK", "okrwbgu9497|jti-pj"));
    EXPECT_FALSE(api_.fnAddDrive({false, "ana", "K", "\\\\fs\\a", "", ""}));
    EXPECT_TRUE(api_.bServerConnected());
  }
}

TEST_F(TransportTest, BytesThatAreNoUtf8ArriveAsReplacementCharacters) {
  StubServer latin(fnHttpAnswer("200 OK", "1;0;jos\xE9;jos\xE9;K;p;0;;;1;0|"));
  const std::optional<std::string> body = api_.fnReadAll();
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(*body, "1;0;jos\xEF\xBF\xBD;jos\xEF\xBF\xBD;K;p;0;;;1;0|");
}

}  // namespace
}  // namespace tessary::console_testing
