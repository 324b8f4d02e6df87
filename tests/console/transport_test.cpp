// The console's real transport where the real server cannot misbehave: a stub on port 2560 of the
// test's private network that hangs, answers 500, or is not there at all.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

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
  TServerApi api_{[] { return std::string("127.0.0.1"); }, std::make_unique<THttpTransport>(700ms)};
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
  ASSERT_EQ(console.Messages().size(), 2u);
  EXPECT_EQ(console.Messages()[0].text, "Synchronize with server: ERROR!");
  EXPECT_EQ(console.Messages()[1].text.rfind("The server did not answer in time", 0), 0u) << console.Messages()[1].text;
  EXPECT_FALSE(console.bServerConnected());
  EXPECT_EQ(api_.fnClearStore().fault, RequestFault::kTimedOut);
}

TEST_F(TransportTest, ARefusedConnectionFailsAtOnceAndSaysSo) {
  const RequestResult read = api_.fnReadAll();
  EXPECT_EQ(read.fault, RequestFault::kUnreachable);
  EXPECT_NE(fnFaultText(read).find("refused"), std::string::npos) << fnFaultText(read);
  EXPECT_FALSE(api_.bServerConnected());
  EXPECT_EQ(api_.fnDeleteObject("ana").fault, RequestFault::kUnreachable);
}

TEST_F(TransportTest, TheStatusAndBodyComeThrough) {
  {
    StubServer failing(fnHttpAnswer("500 Internal Server Error", "OKRWBGU9497|JTI-PJ"));
    const RequestResult result = api_.fnDeleteDrive("1");
    EXPECT_EQ(result.fault, RequestFault::kServerError);
    EXPECT_EQ(result.status, 500u);
    EXPECT_FALSE(api_.bServerConnected());
  }
  {
    StubServer done(fnHttpAnswer("200 OK", "\r\nOKRWBGU9497|JTI-PJ\r\n"));
    EXPECT_TRUE(api_.fnDeleteDrive("1").fniDone());
    EXPECT_TRUE(api_.bServerConnected());
  }
}

// The request to a server that never answers ends when cancelled, not at its time-out.
TEST_F(TransportTest, ACancelledRequestEndsAtOnce) {
  TServerApi patient([] { return std::string("127.0.0.1"); }, std::make_unique<THttpTransport>(kRequestTimeout));
  {
    StubServer hanging("");
    std::thread canceller([&patient] {
      std::this_thread::sleep_for(300ms);
      patient.fnCancelRequests();
    });
    const RequestResult result = patient.fnReadAll();
    canceller.join();
    EXPECT_EQ(result.fault, RequestFault::kCancelled);
  }
  StubServer done(fnHttpAnswer("200 OK", "OKRWBGU9497|JTI-PJ"));
  EXPECT_EQ(patient.fnClearStore().fault, RequestFault::kCancelled) << "sent while cancelled";
  patient.fnAllowRequests();
  EXPECT_TRUE(patient.fnClearStore().fniDone());
}

}  // namespace
}  // namespace tessary::console_testing
