// TessarySvr on a PostgreSQL database reached over TCP whose host vanishes (its packets dropped, not
// refused): logons get the failure answer within the server's network bounds instead of waiting for
// the operating system's retries, without holding requests that need no database, and the server
// recovers by itself once the host is back.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/postgres_keeper.h"
#include "tests/server_program.h"
#include "tests/unix_socket_relay.h"
#include "tests/vanishing_address.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kFailedAnswer =
    "HTTP/1.1 200 OK\r\nServer: Morvessa\r\nContent-Type: text/html; charset=ISO-8859-1\r\nConnection: close\r\n"
    "Content-Length: 0\r\n\r\n";
constexpr std::string_view kDone = "OKRWBGU9497|JTI-PJ";
const std::string kLogon = "/drivebyuser.html?username=ana";
constexpr const char* kSourceAddress = "10.77.0.1";
constexpr const char* kDatabaseAddress = "10.77.0.2";
constexpr int kDatabasePort = 5432;
// What one request may take while the host is gone: the server's default connect_timeout (5 s) or
// tcp_user_timeout (5 s), one of them per request, and room for a loaded machine.
constexpr auto kBound = 10s;

// The parameters of a libpq connection string, by keyword.
std::map<std::string, std::string> ParametersOf(const std::string& conninfo) {
  std::map<std::string, std::string> parameters;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), nullptr);
  if (options == nullptr) throw std::runtime_error("unreadable conninfo");
  for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    if (option->val != nullptr) parameters[option->keyword] = option->val;
  }
  PQconninfoFree(options);
  return parameters;
}

// The answer to GET `target`, or a text saying that none came within `limit`.
std::string GetWithin(const std::string& target, std::chrono::milliseconds limit) {
  try {
    RawConnection connection(kPort);
    connection.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return connection.ReadToEnd(limit);
  } catch (const std::runtime_error& error) {
    return std::string("no answer: ") + error.what();
  }
}

class VanishedDatabaseHost : public ServerProgramTest {
 protected:
  void SetUp() override {
    // The keeper's server listens on a Unix socket only; inside the private network a relay on an
    // address of its own gives it a TCP address, whose host can then vanish.
    TESSARY_KEPT_POSTGRES_DATABASE(conninfo_);
    ServerProgramTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::map<std::string, std::string> kept = ParametersOf(conninfo_);
    test::fnAddHostAddress("lo:7", kSourceAddress);
    database_ = std::make_unique<test::VanishingAddress>("lo:8", kDatabaseAddress);
    relay_ = std::make_unique<test::UnixSocketRelay>(
        kDatabaseAddress, kDatabasePort, kept.at("host") + "/.s.PGSQL." + kept.at("port"));
    std::ofstream(dir_.path() / "server.conf") << "[server]\nstore = postgresql://" << kept.at("user") << "@"
                                               << kDatabaseAddress << ":" << kDatabasePort << "/"
                                               << kept.at("dbname") << "\n";
    std::ofstream(dir_.path() / "directory.conf") << "[directory]\nbackend=file\ndomain=EXAMPLE\nfile=directory.txt\n";
    std::ofstream(dir_.path() / "directory.txt") << "group ventas\nuser ana: ventas\n";
  }

  std::string conninfo_;
  std::unique_ptr<test::VanishingAddress> database_;
  std::unique_ptr<test::UnixSocketRelay> relay_;
};

TEST_F(VanishedDatabaseHost, LogonsGetTheFailureAnswerWithinTheBoundsAndTheServerRecovers) {
  StartProgram();
  ASSERT_EQ(fnBodyOf(fnGetRaw(kPort, "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=k&ouser=0")),
            kDone);
  const std::string rows = fnBodyOf(fnGetRaw(kPort, kLogon));
  ASSERT_NE(rows.find(";ana;ana;K;k;"), std::string::npos) << rows;

  database_->Vanish();
  // The first logon meets the kept reading connection, whose statement is never acknowledged; the
  // later ones connect anew and are never answered. The write meets the writing connection.
  const std::vector<std::string> targets = {
      kLogon, kLogon, "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=L&ruta=l&ouser=0", kLogon};
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Clock::time_point start = Clock::now();
    const std::string answer = GetWithin(targets[i], 3 * kBound);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_EQ(answer, kFailedAnswer) << "request " << i << ": " << targets[i];
    EXPECT_LT(took, kBound) << "request " << i << " (" << targets[i] << ") took " << took.count() << " ms";
  }

  // Logons at once: each waits on the database on a worker of its own, within the bound, while a
  // request that needs no database is answered meanwhile.
  std::atomic<int> logons_ended{0};
  std::vector<std::future<std::pair<std::string, std::chrono::milliseconds>>> logons;
  for (int i = 0; i < 4; ++i) {
    logons.push_back(std::async(std::launch::async, [&logons_ended] {
      const Clock::time_point start = Clock::now();
      std::string answer = GetWithin(kLogon, 3 * kBound);
      ++logons_ended;
      return std::pair{answer, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)};
    }));
  }
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(GetWithin("/index.html", 3 * kBound).starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(logons_ended.load(), 0) << "the home page waited for logons that wait on the database";
  for (auto& logon : logons) {
    const auto [answer, took] = logon.get();
    EXPECT_EQ(answer, kFailedAnswer);
    EXPECT_LT(took, kBound) << "a logon beside others took " << took.count() << " ms";
  }

  database_->Return();
  std::string again;
  for (const Clock::time_point end = Clock::now() + 20s; again != rows && Clock::now() < end;) {
    again = fnBodyOf(GetWithin(kLogon, kBound));
    if (again != rows) std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(again, rows) << "the server answers logons again once the host is back";
  EXPECT_EQ(fnBodyOf(fnGetRaw(kPort, "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=M&ruta=m&ouser=0")),
            kDone);

  std::vector<std::string> health;
  for (const std::string& line : LogMessages()) {
    if (line.starts_with("Database lost: ") || line == "Database back") health.push_back(line.substr(0, 13));
  }
  EXPECT_EQ(health, (std::vector<std::string>{"Database lost", "Database back"}));
}

}  // namespace
}  // namespace tessary
