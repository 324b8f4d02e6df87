// The server's store setting, through the service as it starts: the SQLite file by default, the
// PostgreSQL database it names, never the file in place of a database it cannot use.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server/service/service_module.h"
#include "server/store/postgres_connection.h"
#include "tests/log_messages.h"
#include "tests/postgres_server.h"
#include "tests/prerequisite.h"
#include "tests/raw_http_client.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

// Runs the service inside the test process with different store settings and compares what
// clients, the log and the disk then show. Serve writes the settings, starts the service, collects
// the raw answers and stops it, so the checks work on a finished run. One test holds PostgreSQL to
// the answers of the SQLite file, and the other shows that an unusable setting makes requests fail
// instead of falling back to that file.
const std::string kFailedAnswer =
    "HTTP/1.1 200 OK\r\nServer: Morvessa\r\nContent-Type: text/html; charset=ISO-8859-1\r\nConnection: close\r\n"
    "Content-Length: 0\r\n\r\n";

// The service on `dir` with the settings file holding `settings`, started for `requests` and
// stopped; the raw answers in order.
std::vector<std::string> Serve(const TempDir& dir, const std::string& settings,
                               const std::vector<std::string>& requests) {
  std::ofstream(dir.path() / "server.conf") << settings;
  ::setenv("TESSARY_SYSTEM_DIR", dir.dir().c_str(), 1);
  ::setenv("TESSARY_SERVER_CONF", (dir.dir() + "server.conf").c_str(), 1);
  std::vector<std::string> answers;
  {
    // Port 0 lets the system choose a free port, which HttpPort() gives after the start. The block
    // destroys the service before the environment variables it was started with are removed.
    TSrvTessarySrv service(TSrvTessarySrv::Options{0, "127.0.0.1"});
    service.ServiceStart();
    for (const std::string& target : requests) answers.push_back(fnGetRaw(service.HttpPort(), target));
    service.ServiceStop();
  }
  ::unsetenv("TESSARY_SYSTEM_DIR");
  ::unsetenv("TESSARY_SERVER_CONF");
  return answers;
}

// Looks for a part of a line, so callers can leave out text that varies, such as the connection
// details.
bool Logged(const TempDir& dir, const std::string& part) {
  const auto messages = fnLogMessages(dir.path() / "netdrivebd.log");
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& message) { return message.find(part) != std::string::npos; });
}

TEST(ServiceStoreSetting, PostgresGivesTheSqliteFilesAnswersByteForByte) {
  test::PostgresServer* server = nullptr;
  ASSERT_NO_THROW(server = test::fnSharedPostgres());
  // A null server means PostgreSQL is not installed, whereas a throw above means that it could not
  // be used and fails the test.
  if (server == nullptr) TESSARY_PREREQUISITE_MISSING("PostgreSQL (initdb, pg_ctl) is not installed");
  const std::string conninfo = server->NewDatabase();
  // The ids 2 and 1 rely on both stores starting empty and numbering the two adds in order. The
  // list is read before and after the delete, so the effect of each change is compared too.
  const std::vector<std::string> requests = {
      "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=%5C%5Cfs%5Ck&ouser=1&ousername=svc"
      "&ouserpass=cl%20ave",
      "/adddrive.html?tipo=1&username=ventas&groupname=ventas&letra=S&ruta=%5C%5Cfs%5Cs%C3%B1&ouser=0",
      "/editdrive.html?id=2&tipo=1&username=ventas&groupname=ventas&letra=T&ruta=%5C%5Cfs%5Ct&ouser=0&enabled=1"
      "&deleted=0",
      "/drivebyuser.html?username=ana",
      "/getall.html",
      "/deldrive.html?id=1",
      "/getall.html",
  };
  const TempDir sqlite_dir;
  const TempDir postgres_dir;
  const std::vector<std::string> sqlite = Serve(sqlite_dir, "[server]\n", requests);
  const std::vector<std::string> postgres = Serve(postgres_dir, "[server]\nstore = " + conninfo + "\n", requests);
  // The loop indexes both vectors by request, so their sizes have to agree first.
  ASSERT_EQ(postgres.size(), sqlite.size());
  for (std::size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(postgres[i], sqlite[i]) << requests[i];
  // Index 4 is the first /getall.html, before row 1 and its password are deleted; cl%20ave was
  // decoded to "cl ave".
  EXPECT_NE(sqlite[4].find(";svc;cl ave;"), std::string::npos) << "getall opens the password: " << sqlite[4];

  EXPECT_TRUE(std::filesystem::exists(sqlite_dir.dir() + "netdrivebd.db3"));
  EXPECT_FALSE(std::filesystem::exists(postgres_dir.dir() + "netdrivebd.db3")) << "no SQLite file beside PostgreSQL";
  EXPECT_TRUE(Logged(postgres_dir, "Base de datos PostgreSQL abierta: ")) << "the database named in the log";
  PostgresConnection raw(conninfo);
  // Two adds and one delete leave a single row, read here over a connection of the test's own
  // after the service has stopped.
  EXPECT_EQ(raw.fnQuery("SELECT ndletter FROM tlbNetDrive").Rows(), 1) << "the rows are in the database";
}

TEST(ServiceStoreSetting, AnUnusableSettingIsLoggedWithoutItsValueAndNothingIsStored) {
  const TempDir dir;
  // One read and one write, since both must give the failure answer when there is no usable store.
  const std::vector<std::string> answers = Serve(
      dir, "[server]\nstore = mysql://u:secreto@db/tessary\n",
      {"/drivebyuser.html?username=ana", "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=r&ouser=0"});
  EXPECT_EQ(answers, (std::vector<std::string>{kFailedAnswer, kFailedAnswer}));
  EXPECT_TRUE(Logged(dir, "EStoreError error raised, con mensaje : " + dir.dir() +
                              "server.conf [server] store: The store setting is neither empty"));
  // The rejected value can hold a password, so the log may name the file and the setting but not
  // repeat the value.
  EXPECT_FALSE(Logged(dir, "secreto"));
  EXPECT_FALSE(std::filesystem::exists(dir.dir() + "netdrivebd.db3")) << "never the SQLite file in its place";
}

}  // namespace
}  // namespace tessary
