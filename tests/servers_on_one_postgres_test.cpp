// Two TessarySvr on one PostgreSQL database (tests/two_servers.h): what one changes is in the
// other's next answer, and both ride out the database going away and coming back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/postgres_raw.h"
#include "tests/raw_http_client.h"
#include "tests/two_servers.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;
using ServersOnOnePostgres = testing::TwoServersOnOnePostgres;
using testing::kFirstServer;
using testing::kSecondServer;

// Puts two servers on one PostgreSQL database and checks that neither answers from stale data nor
// loses an acknowledged change. The first test changes rows through one server and reads them
// through the other. The second keeps logons and adds running on both servers while the database
// is stopped and started, then compares the acknowledged paths with the rows in the table. A
// failed request is still answered with status 200, so only this exact empty answer tells a
// failure from a success.
const std::string kFailedAnswer =
    "HTTP/1.1 200 OK\r\nServer: Morvessa\r\nContent-Type: text/html; charset=ISO-8859-1\r\nConnection: close\r\n"
    "Content-Length: 0\r\n\r\n";
constexpr std::string_view kDone = "OKRWBGU9497|JTI-PJ";

// The raw answer of `server` to GET `target`; throws std::runtime_error when it cannot be reached.
std::string Get(const std::string& server, const std::string& target) {
  return fnGetRaw(testing::kServerPort, target, server);
}

std::string Logon(const std::string& server) { return Get(server, "/drivebyuser.html?username=ana"); }

TEST_F(ServersOnOnePostgres, AChangeThroughOneIsInTheOthersNextLogonAnswer) {
  const std::string first = kFirstServer;
  const std::string second = kSecondServer;
  ASSERT_EQ(fnBodyOf(Get(first, "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=k&ouser=0")), kDone);
  ASSERT_EQ(fnBodyOf(Get(first, "/adddrive.html?tipo=1&username=ventas&groupname=ventas&letra=S&ruta=s&ouser=0")),
            kDone);
  const std::string both = fnBodyOf(Logon(second));
  ASSERT_NE(both.find(";ana;ana;K;k;"), std::string::npos) << both;
  ASSERT_NE(both.find(";ventas;ventas;S;s;"), std::string::npos) << both;
  // The repeat matters for what follows: once the second server holds the group's rows, the edit
  // through the first must still show in its next answer.
  ASSERT_EQ(fnBodyOf(Logon(second)), both) << "the same again, the group's rows now kept";

  // Finds the end of the own row and steps past it to the next record. In
  // "...;ana;ana;K;k;0;;;1;0|2;1;ventas;..." group_record points at the 2, and group_id is the
  // text up to the next semicolon, "2".
  const std::size_t group_record = both.find("|", both.find(";ana;ana;K;k;")) + 1;  // the own row comes first
  const std::string group_id = both.substr(group_record, both.find(';', group_record) - group_record);
  ASSERT_EQ(fnBodyOf(Get(first, "/editdrive.html?id=" + group_id +
                                      "&tipo=1&username=ventas&groupname=ventas&letra=T&ruta=t&ouser=0&enabled=1"
                                      "&deleted=0")),
            kDone);
  const std::string edited = fnBodyOf(Logon(second));
  EXPECT_NE(edited.find(";ventas;ventas;T;t;"), std::string::npos) << "a group row edited through the first: " << edited;
  // The old letter and path have to be gone as well; a list with both versions of the row would
  // pass the check above.
  EXPECT_EQ(edited.find(";S;s;"), std::string::npos) << edited;

  ASSERT_EQ(fnBodyOf(Get(first, "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=L&ruta=l&ouser=0")), kDone);
  const std::string own_added = fnBodyOf(Logon(second));
  EXPECT_NE(own_added.find(";ana;ana;L;l;"), std::string::npos) << "an own row added through the first: " << own_added;

  // The direction is reversed here, so that the first server has to notice a change made through
  // the second.
  ASSERT_EQ(fnBodyOf(Get(second, "/delobject.html?obj=ventas")), kDone);
  const std::string deleted = fnBodyOf(Logon(first));
  EXPECT_EQ(deleted.find("ventas"), std::string::npos) << "the group deleted through the second: " << deleted;
  EXPECT_EQ(deleted, fnBodyOf(Logon(second)));
}

// Logons and changes on both servers while the database goes away and comes back.
class Load {
 public:
  // Starts four threads, one for logons and one for adds on each server. `server` is captured by
  // value because the loop variable ends before the threads do.
  Load() {
    for (const std::string server : {kFirstServer, kSecondServer}) {
      threads_.emplace_back([this, server](std::stop_token stop) {
        while (!stop.stop_requested()) Note(Logon(server), false, "");
      });
      threads_.emplace_back([this, server](std::stop_token stop) {
        for (int n = 0; !stop.stop_requested(); ++n) {
          // The server's address and a counter make each path unique, so a path found in the table
          // later proves that this very add was stored.
          const std::string path = server + "-" + std::to_string(n);
          Note(Get(
                   server, "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ouser=0&ruta=" + path),
               true, path);
        }
      });
    }
  }

  // Stops the load and gives the paths whose adds were acknowledged.
  std::set<std::string> Stop() {
    // All threads are asked to stop before clear() joins them one by one, so none keeps loading
    // while another is awaited. After the joins, acknowledged_ no longer has a writer and is read
    // without the mutex.
    for (auto& thread : threads_) thread.request_stop();
    threads_.clear();
    return acknowledged_;
  }

  std::atomic<int> failed{0};         // the failure answer
  std::atomic<int> answered{0};       // a list or a done
  std::atomic<int> other{0};          // anything else: never
  std::atomic<int> since_failure{0};  // answers other than failures after the last failure

 private:
  // Runs on all four threads at once: the counters are atomic, and the set is guarded by the
  // mutex. The failure answer is compared first because it also begins with a 200 status line.
  void Note(const std::string& answer, bool write, const std::string& path) {
    if (answer == kFailedAnswer) {
      ++failed;
      since_failure = 0;
      return;
    }
    const std::string body = fnBodyOf(answer);
    // An add must return exactly the done text, while a logon's list varies and is known by its
    // beginning.
    const bool good =
        answer.starts_with("HTTP/1.1 200 OK\r\n") && (write ? body == kDone : body.starts_with("VIDIRAZ2015|"));
    if (!good) {
      ++other;
      return;
    }
    ++answered;
    ++since_failure;
    if (write) {
      const std::lock_guard lock(mutex_);
      acknowledged_.insert(path);
    }
  }

  std::mutex mutex_;
  std::set<std::string> acknowledged_;
  // Declared last, so it is destroyed first: the jthreads stop and join while the mutex, the set
  // and the counters they use still exist.
  std::vector<std::jthread> threads_;
};

TEST_F(ServersOnOnePostgres, TheDatabaseGoneAndBackUnderLoad) {
  ASSERT_EQ(fnBodyOf(Get(kFirstServer, "/adddrive.html?tipo=1&username=ventas&groupname=ventas&letra=S&ruta=s&ouser=0")),
            kDone);
  Load load;
  std::this_thread::sleep_for(700ms);
  ASSERT_GT(load.answered.load(), 0);
  keeper_->Stop();
  std::this_thread::sleep_for(1500ms);
  EXPECT_GT(load.failed.load(), 0) << "requests while the database is away get the failure answer";
  keeper_->Start();
  // Waits for 100 good answers after the latest failure, for about 20 s at most. A server that
  // still fails keeps setting the count back to 0.
  for (auto waited = 0ms; load.since_failure < 100 && waited < 20s; waited += 20ms) std::this_thread::sleep_for(20ms);
  const std::set<std::string> acknowledged = load.Stop();
  EXPECT_GE(load.since_failure.load(), 100) << "both servers answer again";
  EXPECT_EQ(load.other.load(), 0) << "every answer is a list, done, or the failure answer";
  for (const std::string server : {kFirstServer, kSecondServer}) {
    EXPECT_NE(fnBodyOf(Logon(server)).find(";ventas;ventas;S;s;"), std::string::npos) << "the group row again";
  }

  std::set<std::string> stored;
  // Reads the table directly, so the check does not depend on what either server answers.
  for (const RawRow& row : PostgresRawQuery(conninfo_, "SELECT ndpath FROM tlbNetDrive")) {
    stored.insert(row.at(0).value_or(""));
  }
  std::size_t lost = 0;
  // Checks one direction only. A path stored without an acknowledgement is no loss, since the
  // answer may have failed after the row was written.
  for (const std::string& path : acknowledged) lost += stored.contains(path) ? 0 : 1;
  EXPECT_EQ(lost, 0u) << lost << " of " << acknowledged.size() << " acknowledged changes are gone";
  EXPECT_GT(acknowledged.size(), 0u);

  for (const testing::TServerProcess* server : {first_.get(), second_.get()}) {
    std::vector<std::string> health;
    for (const std::string& line : server->LogMessages()) {
      // Both texts are 13 characters long, so the cut drops the varying reason after "Database
      // lost: " and leaves "Database back" whole. The comparison below then demands one loss and
      // one return for each server, however many requests failed in between.
      if (line.starts_with("Database lost: ") || line == "Database back") health.push_back(line.substr(0, 13));
    }
    EXPECT_EQ(health, (std::vector<std::string>{"Database lost", "Database back"}));
  }
}

}  // namespace
}  // namespace tessary
