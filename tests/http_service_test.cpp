// The whole server started in-process on a loopback port, with its real store and log in a fresh
// system folder, spoken to over sockets.
#include "server/service/service_module.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/http/http_server.h"
#include "server/store/postgres_connection.h"
#include "system/archivo_log.h"
#include "tests/file_bytes.h"
#include "tests/log_messages.h"
#include "tests/raw_http_client.h"
#include "tests/store_databases.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

// A change that succeeded answers with exactly these 18 bytes, and the "|" among them is plain
// text here, not a record separator. Tests compare whole answers, so altering one character fails
// every check built on DoneAnswer().
const std::string kDone = "OKRWBGU9497|JTI-PJ";

// Header order and spelling are part of the expectation, since callers compare the raw bytes
// received. Content-Length comes from body.size(), which counts bytes and not letters: kDone gives
// 18, an empty body 0. An empty content_type leaves the Content-Type line out altogether instead
// of sending it blank.
std::string Answer(const std::string& content_type, const std::string& body) {
  std::string answer = "HTTP/1.1 200 OK\r\nServer: Morvessa\r\n";
  if (!content_type.empty()) answer += "Content-Type: " + content_type + "\r\n";
  return answer + "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
std::string DoneAnswer() { return Answer("text/html; charset=utf-8", kDone); }
// A failed change still has status 200. Only the empty body and the ISO-8859-1 type tell it from
// DoneAnswer(), and only the presence of a Content-Type line tells it from NotServedAnswer().
std::string FailedAnswer() { return Answer("text/html; charset=ISO-8859-1", ""); }
std::string ListAnswer(const std::string& body) { return Answer("text; charset=utf-8", body); }
std::string NotServedAnswer() { return Answer("", ""); }

// Splits a list body into its records (the pieces between "|").
std::vector<std::string> Records(const std::string& body) {
  // A record counts only once its closing "|" is found, so "a;b|c;d|" gives two records and
  // "a;b|c" gives one, the tail being dropped. An empty body gives none. The "VIDIRAZ2015|" that
  // opens a drivebyuser answer would count as a record of its own.
  std::vector<std::string> records;
  std::size_t start = 0;
  for (std::size_t end; (end = body.find('|', start)) != std::string::npos; start = end + 1) {
    records.push_back(body.substr(start, end - start));
  }
  return records;
}

// Unlike Records, this keeps what follows the last separator, because fields are separated and not
// terminated. Empty fields survive: "svc;;1" gives "svc", "" and "1", so positions stay fixed when
// an account or password is blank.
std::vector<std::string> Fields(const std::string& record) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t end; (end = record.find(';', start)) != std::string::npos; start = end + 1) {
    fields.push_back(record.substr(start, end - start));
  }
  fields.push_back(record.substr(start));
  return fields;
}

// The server on each of its databases: the SQLite file, and a PostgreSQL database named by the store
// setting.
class HttpServiceTest : public ::testing::TestWithParam<StoreDatabase> {
 protected:
  // The fixture constructs service_ before SetUp runs, so the settings file and both environment
  // variables have to be in place before ServiceStart. The temporary ofstream is closed at the end
  // of its statement, which puts the store setting on disk before the server starts.
  void SetUp() override {
    if (GetParam() == StoreDatabase::kPostgres) {
      TESSARY_FRESH_POSTGRES_DATABASE(conninfo_);
      std::ofstream(dir_.path() / "server.conf") << "[server]\nstore = " << conninfo_ << "\n";
    }
    ::setenv("TESSARY_SYSTEM_DIR", dir_.dir().c_str(), 1);
    ::setenv("TESSARY_SERVER_CONF", (dir_.dir() + "server.conf").c_str(), 1);
    service_.ServiceStart();
    // Reached only when ServiceStart returned. If it throws, TearDown skips ServiceStop but still
    // clears the environment, so the next test does not inherit this folder.
    started_ = true;
  }
  void TearDown() override {
    if (started_) service_.ServiceStop();
    ::unsetenv("TESSARY_SERVER_CONF");
    ::unsetenv("TESSARY_SYSTEM_DIR");
  }

  // The line the start logs once the store is open.
  std::string OpenedLine() const {
    // dir() is joined straight to a file name, so it has to end in a separator. For PostgreSQL the
    // expected line goes through fnConninfoForLog, as the log holds that form of the connection
    // string.
    if (GetParam() == StoreDatabase::kSqlite) return "Base de datos local abierto: " + dir_.dir() + "netdrivebd.db3";
    return "Base de datos PostgreSQL abierta: " + fnConninfoForLog(conninfo_);
  }

  // The port is asked for at each call because the service is started on port 0, which lets the
  // system choose a free one. It is known only after ServiceStart.
  std::string Get(const std::string& target) { return fnGetRaw(service_.HttpPort(), target); }
  std::vector<std::string> LogMessages() const { return fnLogMessages(dir_.path() / "netdrivebd.log"); }

  // The id of the only record of a list body.
  static std::string OnlyId(const std::string& list_body) {
    // When there is not exactly one record, the whole body is returned inside a marker text. Used
    // as an id, it makes the caller's next comparison fail with the body in view, where indexing
    // an empty list would be undefined behaviour.
    const auto records = Records(list_body);
    return records.size() == 1 ? Fields(records[0])[0] : "<not one record: " + list_body + ">";
  }

  // Members are destroyed in reverse order, so service_ goes before the folder object that its
  // store and log live in. Keep dir_ declared first.
  TempDir dir_;
  std::string conninfo_;  // PostgreSQL's
  TSrvTessarySrv service_{TSrvTessarySrv::Options{0, "127.0.0.1"}};
  bool started_ = false;
};

// Each TEST_P body runs once for every entry of kStoreDatabases, so its expected answers have to
// hold for all of them. The TEST cases further down stand outside this fixture and set their own
// environment.
INSTANTIATE_TEST_SUITE_P(Databases, HttpServiceTest, kStoreDatabases, fnStoreDatabaseName);

TEST_P(HttpServiceTest, StartLogsItsStepsInOrder) {
  const std::vector<std::string> expected = {
      "Iniciando servicio",
      OpenedLine(),
      "Servicio HTTP iniciado puerto " + std::to_string(service_.HttpPort()),
  };
  // Messages outside the expected three are ignored, so the start may log more without failing
  // this test. The filter keeps log order and repeats, so a swapped, missing or doubled step shows
  // as a difference.
  std::vector<std::string> steps;
  for (const std::string& message : LogMessages()) {
    if (std::find(expected.begin(), expected.end(), message) != expected.end()) steps.push_back(message);
  }
  EXPECT_EQ(steps, expected) << "all three, in this order";
}

// One row is followed through its life: added, listed, edited, deleted. Each phase ends on an
// empty getall, so the next starts from a known store, and the order of the requests matters.
TEST_P(HttpServiceTest, EveryEndpointAnswersByteForByte) {
  EXPECT_EQ(Get("/"), Answer("text/html; charset=ISO-8859-1", ""));
  EXPECT_EQ(Get("/index.html"), Answer("text/html; charset=ISO-8859-1", ""));
  EXPECT_EQ(Get("/getall.html"), ListAnswer(""));
  // With no drives for the user the body is entirely empty; the "VIDIRAZ2015|" prefix comes only
  // with records, as the same request shows once a row exists.
  EXPECT_EQ(Get("/drivebyuser.html?username=ana"), ListAnswer(""));

  EXPECT_EQ(Get("/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=%5C%5Cfs01%5Cana&ouser=1"
                "&ousername=svc&ouserpass=secreto"),
            DoneAnswer());
  const std::string id = OnlyId(fnBodyOf(Get("/getall.html")));
  // The path matches whatever its letter case. getall gives the password in clear, while
  // drivebyuser below leaves that field empty for the same row: "svc;secreto;1;0" against
  // "svc;;1;0".
  EXPECT_EQ(Get("/GetAll.html"), ListAnswer(id + ";0;ana;ana;K;\\\\fs01\\ana;1;svc;secreto;1;0|"));
  EXPECT_EQ(Get("/drivebyuser.html?username=ana"), ListAnswer("VIDIRAZ2015|" + id + ";0;ana;ana;K;\\\\fs01\\ana;1;svc;;1;0|"));

  // The edit sends ouser=0 and no account or password, and the stored ones do not linger: the list
  // then shows "0;;;1;0" where it had "1;svc;secreto;1;0".
  EXPECT_EQ(Get("/editdrive.html?id=" + id +
                "&tipo=0&username=ana&groupname=ana&letra=L&ruta=%5C%5Cfs02%5Cana&ouser=0&enabled=1&deleted=0"),
            DoneAnswer());
  EXPECT_EQ(Get("/getall.html"), ListAnswer(id + ";0;ana;ana;L;\\\\fs02\\ana;0;;;1;0|"));

  // "uno" is no number, so the deletion fails. The reason goes to the log and not to the client;
  // rfind with position 0 tests that the newest line begins with the endpoint's name.
  EXPECT_EQ(Get("/deldrive.html?id=uno"), FailedAnswer());
  EXPECT_EQ(LogMessages().back().rfind("deldrive.html ", 0), 0u) << LogMessages().back();
  EXPECT_EQ(Get("/deldrive.html?id=" + id), DoneAnswer());
  EXPECT_EQ(Get("/getall.html"), ListAnswer(""));

  EXPECT_EQ(Get("/adddrive.html?tipo=1&username=ventas&groupname=ventas&letra=S&ruta=r&ouser=0"), DoneAnswer());
  EXPECT_EQ(Get("/delobject.html?obj=ventas"), DoneAnswer());
  EXPECT_EQ(Get("/getall.html"), ListAnswer(""));

  EXPECT_EQ(Get("/adddrive.html?tipo=1&username=ventas&groupname=ventas&letra=S&ruta=r&ouser=0"), DoneAnswer());
  EXPECT_EQ(Get("/cleardb.html"), DoneAnswer());
  EXPECT_EQ(Get("/getall.html"), ListAnswer(""));

  // A near miss of a known path is not served: neither a shortened extension nor a trailing slash
  // is forgiven. These answers carry no Content-Type.
  EXPECT_EQ(Get("/getall.htm"), NotServedAnswer());
  EXPECT_EQ(Get("/getall.html/"), NotServedAnswer());
}

TEST_P(HttpServiceTest, EverySuccessfulChangeIsLoggedWithItsClientAndValuesButNoPassword) {
  // The value is distinctive so that the search of the log's raw bytes at the end cannot match by
  // chance. That search covers the whole file, not just the change lines collected before it.
  const std::string password = "Zq7-clave-secreta";
  ASSERT_EQ(Get("/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=%5C%5Cfs01%5Cana&ouser=1"
                "&ousername=svc&ouserpass=" + password),
            DoneAnswer());
  const std::string id = OnlyId(fnBodyOf(Get("/getall.html")));
  ASSERT_EQ(Get("/editdrive.html?id=" + id + "&tipo=0&username=ana&groupname=ana&letra=L&ruta=%5C%5Cfs02%5Cana"
                "&ouser=1&ousername=svc&ouserpass=" + password + "&enabled=1&deleted=0"),
            DoneAnswer());
  // This edit gives no account, so its log line must read ousername="" and ouserpass=none. A
  // password that was sent appears as ouserpass=given, never by its value.
  ASSERT_EQ(Get("/editdrive.html?id=" + id + "&tipo=0&username=ana&groupname=ana&letra=L&ruta=x&ouser=0"
                "&enabled=0&deleted=0"),
            DoneAnswer());
  ASSERT_EQ(Get("/deldrive.html?id=uno"), FailedAnswer()) << "a failed change is no change";
  ASSERT_EQ(Get("/deldrive.html?id=" + id), DoneAnswer());
  // The name carries a line break followed by text shaped like a log entry. The log must keep the
  // break as %0D%0A, the quote as %22 and the percent sign as %25, so one request stays one line
  // and cannot imitate a second. The "+" signs do decode to blanks.
  ASSERT_EQ(Get("/delobject.html?obj=ana%0D%0A01/01/26+00:00:00+-+Change+by+10.0.0.1:%22%25"), DoneAnswer());
  ASSERT_EQ(Get("/cleardb.html"), DoneAnswer());
  // These two only read, so neither may add a "Change by" line. The exact comparison of the list
  // below would show one.
  Get("/getall.html");
  Get("/drivebyuser.html?username=ana");

  std::vector<std::string> changes;
  for (const std::string& message : LogMessages()) {
    if (message.find("Change by") != std::string::npos) changes.push_back(message);
  }
  const std::string by = "Change by 127.0.0.1: ";
  EXPECT_EQ(changes, (std::vector<std::string>{
                         by + "adddrive.html tipo=\"0\" username=\"ana\" groupname=\"ana\" letra=\"K\" "
                              "ruta=\"\\\\fs01\\ana\" ouser=\"1\" ousername=\"svc\" ouserpass=given",
                         by + "editdrive.html id=\"" + id + "\" tipo=\"0\" username=\"ana\" groupname=\"ana\" "
                              "letra=\"L\" ruta=\"\\\\fs02\\ana\" ouser=\"1\" ousername=\"svc\" ouserpass=given "
                              "enabled=\"1\" deleted=\"0\"",
                         by + "editdrive.html id=\"" + id + "\" tipo=\"0\" username=\"ana\" groupname=\"ana\" "
                              "letra=\"L\" ruta=\"x\" ouser=\"0\" ousername=\"\" ouserpass=none enabled=\"0\" "
                              "deleted=\"0\"",
                         by + "deldrive.html id=\"" + id + "\"",
                         by + "delobject.html obj=\"ana%0D%0A01/01/26 00:00:00 - Change by 10.0.0.1:%22%25\"",
                         by + "cleardb.html",
                     }));
  EXPECT_EQ(ReadFileBytes(dir_.path() / "netdrivebd.log").find(password), std::string::npos);
}

// A log that cannot be written (a full disk, here a folder in its place) loses its lines and nothing
// else: every request is answered as it would be. (An error that does escape the handler answers 500
// without its message; http_server_test.cpp checks that.)
TEST_P(HttpServiceTest, ALogThatCannotBeWrittenChangesNoAnswer) {
  const std::filesystem::path log_file = dir_.path() / "netdrivebd.log";
  std::filesystem::remove(log_file);
  // A folder under the log's own name makes opening it for writing fail whatever the account's
  // rights are, which removing write permission would not do for root.
  std::filesystem::create_directory(log_file);
  const std::string failed =
      "HTTP/1.1 200 OK\r\nServer: Morvessa\r\nContent-Type: text/html; charset=ISO-8859-1\r\nConnection: close\r\n"
      "Content-Length: 0\r\n\r\n";
  const std::string done =
      "HTTP/1.1 200 OK\r\nServer: Morvessa\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
      "Content-Length: 18\r\n\r\nOKRWBGU9497|JTI-PJ";
  EXPECT_EQ(Get("/deldrive.html?id=uno"), failed) << "a failed change, whose log line is lost";
  EXPECT_EQ(Get("/cleardb.html"), done) << "a change made, whose audit line is lost";
  std::filesystem::remove(log_file);
}

TEST_P(HttpServiceTest, OtherMethodsGetAnEmptyAnswerAndChangeNothing) {
  // Sent with GET this target would add a row. The empty getall at the end therefore proves that
  // none of the methods reached the handler's work, not merely that their answers were empty.
  const std::string add = "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=r&ouser=0";
  const std::string requests[] = {
      "POST " + add + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n",
      "POST " + add + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: 6\r\n\r\ntipo=0",
      "HEAD " + add + " HTTP/1.1\r\nHost: x\r\n\r\n",
      "PUT " + add + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n",
      "BREW " + add + " HTTP/1.1\r\nHost: x\r\n\r\n",
  };
  for (const std::string& request : requests) {
    SCOPED_TRACE(request);
    EXPECT_EQ(fnExchange(service_.HttpPort(), request), NotServedAnswer());
  }
  EXPECT_EQ(Get("/getall.html"), ListAnswer(""));
}

TEST_P(HttpServiceTest, ConcurrentWritersLoseNoAcknowledgedRow) {
  constexpr int kWriters = 8;
  constexpr int kAddsEach = 50;
  // Sized before the threads start, so each writer appends only to its own inner vector and no
  // lock is needed. The main thread reads them after every join.
  std::vector<std::vector<std::string>> acknowledged(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([this, w, &acknowledged] {
      for (int i = 0; i < kAddsEach; ++i) {
        // The path is unique to writer and turn, and is what the check looks for later. Writer 3
        // at turn 7 expects "\\fs\w3-7" and sends it escaped as "%5C%5Cfs%5Cw3-7". It is noted
        // only after the done answer arrived.
        const std::string path = "\\\\fs\\w" + std::to_string(w) + "-" + std::to_string(i);
        const std::string answer = Get("/adddrive.html?tipo=0&username=w" + std::to_string(w) +
                                       "&groupname=g&letra=K&ouser=0&ruta=%5C%5Cfs%5Cw" + std::to_string(w) + "-" +
                                       std::to_string(i));
        if (answer == DoneAnswer()) acknowledged[w].push_back(path);
      }
    });
  }
  for (auto& writer : writers) writer.join();

  std::set<std::string> ids;
  std::set<std::string> stored_paths;
  for (const std::string& record : Records(fnBodyOf(Get("/getall.html")))) {
    const auto fields = Fields(record);
    // A full record has 11 fields. The check comes before fields[5], the path, is read, since
    // indexing a shorter vector would be undefined. insert().second is false when an id was
    // already seen.
    ASSERT_EQ(fields.size(), 11u) << record;
    EXPECT_TRUE(ids.insert(fields[0]).second) << "id given twice: " << fields[0];
    stored_paths.insert(fields[5]);
  }
  for (int w = 0; w < kWriters; ++w) {
    // All 8 × 50 = 400 adds must be accepted as well as kept. Without this check, a server that
    // refused every write would pass, having lost nothing it acknowledged.
    EXPECT_EQ(acknowledged[w].size(), static_cast<std::size_t>(kAddsEach)) << "writer " << w << " was refused";
    for (const std::string& path : acknowledged[w]) EXPECT_TRUE(stored_paths.count(path)) << path << " lost";
  }
}

TEST_P(HttpServiceTest, HostileInputLeavesTheServerServing) {
  const std::uint16_t port = service_.HttpPort();
  // Both connections live until the test ends: one never sends a byte, the other stops inside its
  // first header. The requests further down must be answered while these two are still held open.
  RawConnection silent(port);
  RawConnection half(port);
  half.Send("GET /adddrive.html?tipo=0&username=half&groupname=half&letra=K&ruta=r&ouser=0 HTTP/1.1\r\nHo");

  {
    RawConnection huge(port);
    huge.Send("GET /adddrive.html?tipo=0&username=huge&ruta=" + std::string(100 * 1024, 'x') + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(huge.ReadToEnd().substr(0, 26), "HTTP/1.1 414 URI Too Long\r");
  }
  {
    RawConnection garbage(port);
    std::string bytes;
    // 7919 is odd, so i * 7919 % 256 runs through all 256 byte values before repeating: 0, 239,
    // 222 and so on. The 4096 bytes hold each value 16 times, and are the same on every run.
    for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 7919) % 256));
    garbage.Send(bytes);
    EXPECT_EQ(garbage.ReadToEnd().substr(0, 25), "HTTP/1.1 400 Bad Request\r");
  }
  // Broken escapes are kept as written (a letter is one letter whatever else comes).
  EXPECT_EQ(Get("/adddrive.html?tipo=0&username=bro%ken&groupname=%u12&letra=K&ruta=%5&ouser=0&ousername=%uD800"),
            DoneAnswer());
  const std::string id = OnlyId(fnBodyOf(Get("/getall.html")));
  // "%ke", "%u12" and a lone "%5" come back unchanged. "%uD800" is well formed but names half a
  // surrogate pair, which has no UTF-8 form, so it becomes U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(Get("/getall.html"), ListAnswer(id + ";0;bro%ken;%u12;K;%5;0;\xEF\xBF\xBD;;1;0|"));

  // With the silent and the half-sent connection still open, requests are answered at once.
  EXPECT_EQ(Get("/"), Answer("text/html; charset=ISO-8859-1", ""));
  EXPECT_EQ(Get("/drivebyuser.html?username=half"), ListAnswer("")) << "half a request adds nothing";
}

// The key file moved away between two starts: the server makes no key in its place, says in the log
// what is wrong and how to mend it, and fails only what needs a password until the key is back.
// A logon report from any client, kept per user and machine (the latest), listed for administrators.
TEST_P(HttpServiceTest, LogonReportsAreKeptPerUserAndMachineAndListedForAdministrators) {
  // This report holds two drives, K and L, by repeating the letra, ruta, result and code group.
  // The later report for PC01 holds only K, so L must vanish from the list: a report replaces the
  // earlier one whole and is not merged into it.
  const std::string first = "/logonreport.html?username=%20Ana%20&machine=PC01&letra=K&ruta=%5C%5Cfs01%5Cana"
                            "&result=connected&code=0&letra=L&ruta=%5C%5Cdown%5Cl&result=unreachable&code=0";
  EXPECT_EQ(Get(first), DoneAnswer());
  EXPECT_EQ(Get("/logonreport.html?username=ana&machine=PC02&letra=M&ruta=%5C%5Cfs01%5Cm&result=refused&code=67"),
            DoneAnswer());
  EXPECT_EQ(Get("/logonreport.html?username=ana&machine=PC01&letra=K&ruta=%5C%5Cfs01%5Cana&result=connected&code=0"),
            DoneAnswer());

  const std::string body = fnBodyOf(Get("/logonreports.html"));
  const auto records = Records(body);
  ASSERT_EQ(records.size(), 2u) << body;
  std::set<std::string> rows;
  for (const std::string& record : records) {
    const auto fields = Fields(record);
    ASSERT_EQ(fields.size(), 7u) << record;
    // The third field is a time in Unix seconds, so it can only be bounded, not matched. It is
    // left out of the rows compared below, and the set makes that comparison independent of list
    // order.
    EXPECT_GT(std::stoll(fields[2]), 1'700'000'000) << "the server's time of receipt";
    rows.insert(fields[0] + ";" + fields[1] + ";" + fields[3] + ";" + fields[4] + ";" + fields[5] + ";" + fields[6]);
  }
  EXPECT_EQ(rows, (std::set<std::string>{"ana;PC01;K;connected;0;\\\\fs01\\ana", "ana;PC02;M;refused;67;\\\\fs01\\m"}))
      << "the user's name trimmed and lower-cased; the second report for PC01 replaced the first";
}

// Values the rules refuse leave nothing stored; the answer is Failed and the log names the value.
TEST_P(HttpServiceTest, LogonReportsWithRefusedValuesStoreNothing) {
  // In turn: an empty user, the list's own separators ";" and "|" in a name, a letter of two
  // characters, a "|" and a line feed in a path, an unknown result, a path without the rest of its
  // group, and a machine name of 1025 characters. A separator let through would split one record
  // into several when listed.
  const std::string refused[] = {
      "username=&machine=pc01",
      "username=ana&machine=pc%3B01",
      "username=ana%7Croot&machine=pc01",
      "username=ana&machine=pc01&letra=KK&ruta=x&result=connected&code=0",
      "username=ana&machine=pc01&letra=K&ruta=%5C%5Cfs%7C9&result=connected&code=0",
      "username=ana&machine=pc01&letra=K&ruta=%0A&result=connected&code=0",
      "username=ana&machine=pc01&letra=K&ruta=x&result=gone&code=0",
      "username=ana&machine=pc01&ruta=x",
      "username=ana&machine=" + std::string(1025, 'm'),
  };
  for (const std::string& query : refused) {
    EXPECT_EQ(Get("/logonreport.html?" + query), FailedAnswer()) << query;
    EXPECT_EQ(LogMessages().back().rfind("logonreport.html ", 0), 0u) << LogMessages().back();
  }
  EXPECT_EQ(Get("/logonreports.html"), ListAnswer(""));
}

// Each address has a share of reports a minute; beyond it the answer is 429 and nothing is stored.
TEST_P(HttpServiceTest, AnAddressBeyondItsShareOfReportsIsRefused) {
  int stored = 0;
  std::string answer;
  for (int i = 0; i < 100; ++i) {
    // Each turn reports a new user, so every accepted report adds a record of its own and the
    // final count can equal `stored`. With one user the reports would replace each other. The loop
    // stops at the first other answer, which stays in `answer` for the checks.
    answer = Get("/logonreport.html?username=u" + std::to_string(i) + "&machine=pc01");
    if (answer != DoneAnswer()) break;
    ++stored;
  }
  EXPECT_GT(stored, 0);
  EXPECT_LT(stored, 100) << "no limit";
  EXPECT_EQ(answer.rfind("HTTP/1.1 429 ", 0), 0u) << answer;
  EXPECT_EQ(fnBodyOf(answer), "");
  EXPECT_EQ(LogMessages().back(), "HTTP request refused: 429 /logonreport.html (127.0.0.1)");
  EXPECT_EQ(Records(fnBodyOf(Get("/logonreports.html"))).size(), static_cast<std::size_t>(stored));
}

// Three starts share one folder: the first seals a password, the second runs with the key file
// moved away, the third has it back. Each service is stopped before the file is renamed, so each
// start finds the folder in a settled state.
TEST(HttpServiceStartTest, AMovedKeyFileFailsOnlyWhatNeedsAPasswordUntilItIsBack) {
  TempDir dir;
  ::setenv("TESSARY_SYSTEM_DIR", dir.dir().c_str(), 1);
  ::setenv("TESSARY_SERVER_CONF", (dir.dir() + "server.conf").c_str(), 1);
  const std::string own = "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=%5C%5Cfs%5Ck&ouser=1"
                          "&ousername=svc&ouserpass=secreto";
  std::string stored;
  {
    TSrvTessarySrv service(TSrvTessarySrv::Options{0, "127.0.0.1"});
    service.ServiceStart();
    ASSERT_EQ(fnGetRaw(service.HttpPort(), own), DoneAnswer());
    stored = fnBodyOf(fnGetRaw(service.HttpPort(), "/getall.html"));
    service.ServiceStop();
  }
  const std::filesystem::path key_file = dir.path() / "netdrivebd.key";
  const std::filesystem::path moved = dir.path() / "moved-away.key";
  std::filesystem::rename(key_file, moved);
  {
    TSrvTessarySrv service(TSrvTessarySrv::Options{0, "127.0.0.1"});
    service.ServiceStart();
    const std::uint16_t port = service.HttpPort();
    const auto messages = fnLogMessages(dir.path() / "netdrivebd.log");
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "The key file " + key_file.string() + " is missing. The store holds 1 sealed passwords, kept "
                        "as they are; no new key was made. Restore " + key_file.string() + " from a backup (owner "
                        "the service's user, mode 0600) and restart the service. Until then getall and the changes "
                        "that give a password fail; everything else works."),
              messages.end());
    EXPECT_EQ(fnGetRaw(port, "/getall.html"),
              "HTTP/1.1 500 Internal Server Error\r\nServer: Morvessa\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    // Giving a password needs the key to seal it, so this add fails, while the same add with
    // ouser=0 succeeds further down. drivebyuser works too, because its password field is always
    // left empty.
    EXPECT_EQ(fnGetRaw(port, "/adddrive.html?tipo=0&username=eva&groupname=eva&letra=L&ruta=r&ouser=1&ousername=svc"
                             "&ouserpass=otra"),
              FailedAnswer());
    const std::string id = stored.substr(0, stored.find(';'));
    EXPECT_EQ(fnGetRaw(port, "/drivebyuser.html?username=ana"),
              ListAnswer("VIDIRAZ2015|" + id + ";0;ana;ana;K;\\\\fs\\k;1;svc;;1;0|"));
    EXPECT_EQ(fnGetRaw(port, "/adddrive.html?tipo=0&username=eva&groupname=eva&letra=L&ruta=r&ouser=0"), DoneAnswer());
    // Removing eva's row does more than try delobject: it brings the store back to ana's single
    // row, which the third start needs for its list to equal `stored` exactly.
    EXPECT_EQ(fnGetRaw(port, "/delobject.html?obj=eva"), DoneAnswer());
    EXPECT_FALSE(std::filesystem::exists(key_file)) << "no key made in its place";
    service.ServiceStop();
  }
  std::filesystem::rename(moved, key_file);
  {
    TSrvTessarySrv service(TSrvTessarySrv::Options{0, "127.0.0.1"});
    service.ServiceStart();
    EXPECT_EQ(fnBodyOf(fnGetRaw(service.HttpPort(), "/getall.html")), stored);
    // Equality alone would also hold if both lists lacked the password, so this confirms that the
    // first one did contain it in clear.
    EXPECT_NE(stored.find(";svc;secreto;"), std::string::npos) << stored;
    service.ServiceStop();
  }
  ::unsetenv("TESSARY_SERVER_CONF");
  ::unsetenv("TESSARY_SYSTEM_DIR");
}

// The server's files hold the passwords' key, their sealed values and who changed what: none of it
// is for the machine's other accounts, whatever the umask the service was started with.
TEST(HttpServiceStartTest, TheServersFilesAreReadableByItsOwnAccountOnly) {
  TempDir dir;
  ::setenv("TESSARY_SYSTEM_DIR", dir.dir().c_str(), 1);
  ::setenv("TESSARY_SERVER_CONF", (dir.dir() + "server.conf").c_str(), 1);
  // With a umask of 0 the system takes no permission bits away, so a file gets exactly the mode it
  // was created with. The 0600 found below must then be the server's own doing.
  const mode_t umask_before = ::umask(0);
  TSrvTessarySrv service(TSrvTessarySrv::Options{0, "127.0.0.1"});
  service.ServiceStart();
  EXPECT_EQ(fnGetRaw(service.HttpPort(), "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=r&ouser=1"
                                         "&ousername=svc&ouserpass=secreto"),
            DoneAnswer());
  // Checked before ServiceStop, because SQLite normally removes the -wal and -shm files when the
  // last connection closes. The mask 07777 includes the set-id and sticky bits, so those must be
  // clear as well.
  for (const char* name : {"netdrivebd.db3", "netdrivebd.db3-wal", "netdrivebd.db3-shm", "netdrivebd.log",
                           "netdrivebd.key"}) {
    struct stat file {};
    ASSERT_EQ(::stat((dir.dir() + name).c_str(), &file), 0) << name;
    EXPECT_EQ(file.st_mode & 07777, 0600u) << name;
  }
  service.ServiceStop();
  ::umask(umask_before);
  ::unsetenv("TESSARY_SERVER_CONF");
  ::unsetenv("TESSARY_SYSTEM_DIR");
}

// The reports' retention from the settings: a value that is no number of days is logged and the
// default kept; the reports still work.
TEST(HttpServiceStartTest, ReportRetentionThatIsNoNumberOfDaysIsLoggedAndTheDefaultKept) {
  // 0 and 3651 lie just outside the accepted range of 1 to 3650. The others are a word, a negative
  // number and one far too large. Each value gets a fresh folder, so its message cannot come from
  // an earlier turn.
  for (const std::string value : {"0", "3651", "ten", "-5", "99999"}) {
    TempDir dir;
    WriteFileBytes(dir.path() / "server.conf", "[server]\nlogon_report_days = " + value + "\n");
    ::setenv("TESSARY_SYSTEM_DIR", dir.dir().c_str(), 1);
    ::setenv("TESSARY_SERVER_CONF", (dir.dir() + "server.conf").c_str(), 1);
    TSrvTessarySrv service(TSrvTessarySrv::Options{0, "127.0.0.1"});
    service.ServiceStart();
    const auto messages = fnLogMessages(dir.path() / "netdrivebd.log");
    const std::string expected = dir.dir() + "server.conf [server] logon_report_days: \"" + value +
                                 "\" is not a number of days from 1 to 3650; logon reports are kept 30 days";
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [&](const std::string& line) { return line.find(expected) != std::string::npos; }))
        << value;
    EXPECT_EQ(fnGetRaw(service.HttpPort(), "/logonreport.html?username=ana&machine=pc01"), DoneAnswer()) << value;
    service.ServiceStop();
    ::unsetenv("TESSARY_SERVER_CONF");
    ::unsetenv("TESSARY_SYSTEM_DIR");
  }
}

TEST(HttpServiceStartTest, StoreThatCannotBeReadGivesFailureAnswers) {
  TempDir dir;
  // The bytes lack SQLite's file header, so the file exists but is no database. The start must
  // still succeed. getall then reports the fault as a 500, while the other two requests give the
  // usual failed answer with status 200.
  WriteFileBytes(dir.path() / "netdrivebd.db3", std::string(4096, 'x'));
  ::setenv("TESSARY_SYSTEM_DIR", dir.dir().c_str(), 1);
  TSrvTessarySrv service(TSrvTessarySrv::Options{0, "127.0.0.1"});
  service.ServiceStart();
  const std::uint16_t port = service.HttpPort();
  EXPECT_EQ(fnGetRaw(port, "/getall.html"),
            "HTTP/1.1 500 Internal Server Error\r\nServer: Morvessa\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(fnGetRaw(port, "/drivebyuser.html?username=ana"), FailedAnswer());
  EXPECT_EQ(fnGetRaw(port, "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=r&ouser=0"), FailedAnswer());
  EXPECT_EQ(fnGetRaw(port, "/"), Answer("text/html; charset=ISO-8859-1", "")) << "served without the store";
  service.ServiceStop();
  ::unsetenv("TESSARY_SYSTEM_DIR");
}

TEST(HttpServiceStartTest, TakenPortIsLoggedAndFailsTheStart) {
  TempDir dir;
  ::setenv("TESSARY_SYSTEM_DIR", dir.dir().c_str(), 1);
  TArchivoLog holder_log(dir.dir() + "holder.log");
  // A second listener takes a port chosen by the system and keeps it to the end of the test, so
  // the service is certain to find it in use. It logs to a file of its own, leaving netdrivebd.log
  // to the service.
  HttpServer holder([](const HttpRequest&, const RequestClass&) { return HttpAnswer{}; }, holder_log);
  holder.fnStart(0, "127.0.0.1");

  TSrvTessarySrv service(TSrvTessarySrv::Options{holder.Port(), "127.0.0.1"});
  EXPECT_THROW(service.ServiceStart(), EHttpListenError);
  // After a failed start no port is reported. ServiceStop is not called, as nothing was started.
  EXPECT_EQ(service.HttpPort(), 0);
  ::unsetenv("TESSARY_SYSTEM_DIR");

  const auto messages = fnLogMessages(dir.path() / "netdrivebd.log");
  const std::string port_taken = "EHttpListenError error raised, con mensaje : Could not listen on port " +
                                 std::to_string(holder.Port()) + ": Address already in use";
  // back() on an empty vector is undefined, so the test ends here if nothing was logged. The last
  // line must be the listening error, with the port number and the system's reason.
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), port_taken) << "logged before the start gives up";
}

}  // namespace
}  // namespace tessary
