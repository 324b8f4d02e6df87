// The request handler behind the real listener on a real store, where the listener's scheduling
// and streaming meet the store and the directory: a large getall streamed, a store fault, a
// directory that hangs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "directory/directory.h"
#include "protocol/record_text.h"
#include "server/http/http_handler.h"
#include "server/http/http_server.h"
#include "tests/gate.h"
#include "tests/raw_http_client.h"
#include "tests/server_answer.h"
#include "tests/sqlite_raw.h"
#include "tests/store_fixture.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

const std::string kFailedAnswer = Answer("200 OK", "text/html; charset=ISO-8859-1", "");

// A directory whose every user is in the group "staff", once the gate is open; until then it hangs.
class HangingDirectory : public Directory {
 public:
  std::vector<std::string> ListUserGroups(std::string_view, std::string_view) override {
    gate.Pass();
    return {"staff"};
  }
  std::vector<std::string> ListDomainObjects(std::string_view, DirectoryClass) override { return {}; }
  void ReadDomainInfo(tInfo&) override {}

  Gate gate;
};

class HttpServiceLoadTest : public StoreFixture {
 protected:
  ~HttpServiceLoadTest() override {
    directory_.gate.Open();
    server_.reset();
  }

  void Start(HttpServerLimits limits = {}, Directory* directory = nullptr) {
    context_.emplace(HandlerContext{store_, log_, directory, "corp"});
    server_ = std::make_unique<HttpServer>(
        [this](const HttpRequest& request, const RequestClass& request_class) {
          return fnServeRequest(request, request_class, *context_);
        },
        log_, limits,
        [this](const HttpRequest& request) { return fnClassifyRequest(request, *context_); });
    server_->fnStart(0, "127.0.0.1");
  }
  std::string Get(const std::string& target) { return fnGetRaw(server_->Port(), target); }

  // `count` rows written straight into the file in one statement: names, blanks around paths,
  // own accounts with plain passwords on every seventh, every tenth switched off.
  void SeedRows(int count) {
    RawQuery(store_.DatabasePath(),
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
                 ") INSERT INTO tlbNetDrive (ndtype, ndusername, ndgroupname, ndletter, ndpath, ndcususr, ndcususer, "
                 "ndcuspass, ndenabled) SELECT i % 2, 'user' || i, 'group' || (i % 50), 'K', ' \\\\fs\\share' || i || "
                 "'  ', i % 7 = 0, CASE WHEN i % 7 = 0 THEN 'svc' || i END, CASE WHEN i % 7 = 0 THEN 'pw ' || i END, "
                 "i % 10 != 0 FROM n");
  }

  HangingDirectory directory_;
  std::optional<HandlerContext> context_;
  std::unique_ptr<HttpServer> server_;
};

TEST_F(HttpServiceLoadTest, GetAllOfALargeStoreIsStreamedByteForByteAsTheWholeList) {
  SeedRows(20'000);
  AssignmentValues sealed = UserRow("ana", "L", "\\\\fs\\ana");
  sealed.ndcususr = "1";
  sealed.ndcususer = " svc-ana ";
  sealed.ndcuspass = " secreto ";
  AddRow(sealed);
  // The list as built whole: every active row as a full record.
  std::string expected;
  for (const DriveAssignment& row : store_.fnListActive()) expected += fnFullRecordText(row);
  ASSERT_GT(expected.size(), 8 * 64 * 1024u) << "spans many pieces";
  ASSERT_NE(expected.find(";svc-ana; secreto ;1;0|"), std::string::npos) << "passwords opened";

  Start();
  EXPECT_EQ(Get("/getall.html"), Answer("200 OK", "text; charset=utf-8", expected));
}

TEST_F(HttpServiceLoadTest, StoreFaultBeforeTheFirstByteAnswers500WithAnEmptyBody) {
  SeedRows(5'000);
  // A password that no longer opens, far into the list: found before anything is sent.
  RawQuery(store_.DatabasePath(), "UPDATE tlbNetDrive SET ndcuspass = 'enc1:AAAA' WHERE netdriveid = 4901");
  Start();
  EXPECT_EQ(Get("/getall.html"), Answer("500 Internal Server Error", "", ""));
  EXPECT_EQ(LastLogMessage().rfind("ERROR!! ", 0), 0u) << LastLogMessage();
}

TEST_F(HttpServiceLoadTest, StoreFaultAfterTheFirstByteCutsTheConnection) {
  SeedRows(400'000);  // a body far larger than the socket buffers: the server waits for the client
  Start();
  RawConnection connection(server_->Port());
  connection.Send("GET /getall.html HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(connection.AwaitReadable()) << "the answer has begun";
  // The files go while the rest of the list is still to be read from them.
  for (const char* suffix : {"", "-wal"}) std::filesystem::resize_file(store_.DatabasePath() + suffix, 0);

  const std::string received = connection.ReadToEnd(60s);
  EXPECT_TRUE(connection.WasReset()) << "a reset, not an orderly end";
  const std::size_t length_at = received.find("Content-Length: ");
  ASSERT_NE(length_at, std::string::npos) << received.substr(0, 200);
  EXPECT_EQ(received.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_LT(fnBodyOf(received).size(), std::stoull(received.substr(length_at + 16))) << "short of its length";
  EXPECT_EQ(LastLogMessage().rfind("ERROR!! ", 0), 0u) << LastLogMessage();
}

TEST_F(HttpServiceLoadTest, HangingDirectoryLeavesAcceptingAndOtherEndpointsAloneAndRefusesBeyondTheBound) {
  SeedRows(100);
  HttpServerLimits limits;
  limits.worker_threads = 4;
  limits.max_logon_requests = 2;
  limits.max_waiting_requests = 2;
  Start(limits, &directory_);
  std::vector<std::unique_ptr<RawConnection>> logons;
  const auto send_logon = [&] {
    logons.push_back(std::make_unique<RawConnection>(server_->Port()));
    logons.back()->Send("GET /drivebyuser.html?username=user2 HTTP/1.1\r\n\r\n");
  };
  send_logon();
  send_logon();
  directory_.gate.AwaitWaiting(2);  // two running,
  send_logon();
  send_logon();
  std::this_thread::sleep_for(500ms);  // and two read and waiting

  auto refused = std::async(std::launch::async, [this] { return Get("/drivebyuser.html?username=user2"); });
  ASSERT_EQ(refused.wait_for(10s), std::future_status::ready) << "refused at once, not queued";
  EXPECT_EQ(refused.get(), kFailedAnswer);
  EXPECT_EQ(Get("/adddrive.html?tipo=0&username=bea&groupname=bea&letra=K&ruta=r&ouser=0"),
            Answer("200 OK", "text/html; charset=utf-8", "OKRWBGU9497|JTI-PJ"));
  EXPECT_NE(Get("/getall.html").find("HTTP/1.1 200 OK"), std::string::npos);

  directory_.gate.Open();
  for (const auto& logon : logons) {
    const std::string body = fnBodyOf(logon->ReadToEnd());
    EXPECT_EQ(body.rfind("VIDIRAZ2015|2;0;user2;group2;K;\\\\fs\\share2;0;;;1;0|", 0), 0u) << body;
  }
}

}  // namespace
}  // namespace tessary
