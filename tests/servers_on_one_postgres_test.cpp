// Two TessarySvr processes on one PostgreSQL database, each in a network namespace of its own inside
// the test's private network (both listen on the fixed port): what one changes is in the other's next
// answer, and both ride out the database going away and coming back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/log_messages.h"
#include "tests/postgres_keeper.h"
#include "tests/postgres_raw.h"
#include "tests/prerequisite.h"
#include "tests/private_network.h"
#include "tests/raw_http_client.h"
#include "tests/server_program.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

const std::string kFailedAnswer =
    "HTTP/1.1 200 OK\r\nServer: Morvessa\r\nContent-Type: text/html; charset=ISO-8859-1\r\nConnection: close\r\n"
    "Content-Length: 0\r\n\r\n";
constexpr std::string_view kDone = "OKRWBGU9497|JTI-PJ";

// One TessarySvr on the store `conninfo`, with a directory file in which ana is in the group ventas,
// in a network namespace of its own. Requests reach it from a thread that joins that namespace.
class ServerInOwnNetwork {
 public:
  explicit ServerInOwnNetwork(const std::string& conninfo) {
    std::ofstream(dir_.path() / "server.conf") << "[server]\nstore = " << conninfo << "\n";
    std::ofstream(dir_.path() / "directory.conf") << "[directory]\nbackend=file\ndomain=EXAMPLE\nfile=directory.txt\n";
    std::ofstream(dir_.path() / "directory.txt") << "group ventas\nuser ana: ventas\n";
    const std::string folder = "TESSARY_SYSTEM_DIR=" + dir_.dir();
    const std::string settings = "TESSARY_SERVER_CONF=" + dir_.dir() + "server.conf";
    const std::string directory = "TESSARY_DIRECTORY_CONF=" + dir_.dir() + "directory.conf";
    const std::string stderr_file = dir_.dir() + "stderr.txt";
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      const int error_output = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (error_output < 0 || ::dup2(error_output, STDERR_FILENO) < 0) ::_exit(126);
      if (::unshare(CLONE_NEWNET) != 0 || !SwitchLoopbackOn().empty()) ::_exit(125);
      char* const argv[] = {const_cast<char*>(TESSARY_SERVER_PROGRAM), nullptr};
      char* const envp[] = {const_cast<char*>(folder.c_str()), const_cast<char*>(settings.c_str()),
                            const_cast<char*>(directory.c_str()), nullptr};
      ::execve(TESSARY_SERVER_PROGRAM, argv, envp);
      ::_exit(127);
    }
  }
  ~ServerInOwnNetwork() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ServerInOwnNetwork(const ServerInOwnNetwork&) = delete;
  ServerInOwnNetwork& operator=(const ServerInOwnNetwork&) = delete;

  // The raw answer to GET `target`; throws std::runtime_error when the server cannot be reached.
  std::string Get(const std::string& target) const {
    std::string answer;
    std::exception_ptr error;
    std::thread([&] {
      try {
        const int ns = ::open(("/proc/" + std::to_string(pid_) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
        const bool joined = ns >= 0 && ::setns(ns, CLONE_NEWNET) == 0;
        if (ns >= 0) ::close(ns);
        if (!joined) throw std::runtime_error("cannot join the server's network");
        answer = fnGetRaw(kPort, target);
      } catch (...) {
        error = std::current_exception();
      }
    }).join();
    if (error) std::rethrow_exception(error);
    return answer;
  }

  // Waits until it answers; false after 20 s.
  bool WaitUntilListening() const {
    for (auto waited = 0ms; waited < 20s; waited += 20ms) {
      try {
        Get("/index.html");
        return true;
      } catch (const std::runtime_error&) {
        std::this_thread::sleep_for(20ms);
      }
    }
    return false;
  }

  std::vector<std::string> LogMessages() const { return fnLogMessages(dir_.path() / "netdrivebd.log"); }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
};

class ServersOnOnePostgres : public ::testing::Test {
 protected:
  void SetUp() override {
    // The keeper first: it must stay outside the namespaces the test moves into.
    keeper_ = &test::PostgresKeeper::Shared();
    TESSARY_KEPT_POSTGRES_DATABASE(conninfo_);
    const std::string refused = EnterPrivateNetwork();
    if (!refused.empty()) TESSARY_PREREQUISITE_MISSING("no private network namespace here (" + refused + ")");
    for (auto& server : servers_) {
      server = std::make_unique<ServerInOwnNetwork>(conninfo_);
      ASSERT_TRUE(server->WaitUntilListening()) << "a server never listened";
    }
  }

  test::PostgresKeeper* keeper_ = nullptr;
  std::string conninfo_;
  std::unique_ptr<ServerInOwnNetwork> servers_[2];
};

std::string Logon(const ServerInOwnNetwork& server) { return server.Get("/drivebyuser.html?username=ana"); }

TEST_F(ServersOnOnePostgres, AChangeThroughOneIsInTheOthersNextLogonAnswer) {
  ServerInOwnNetwork& first = *servers_[0];
  ServerInOwnNetwork& second = *servers_[1];
  ASSERT_EQ(fnBodyOf(first.Get("/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=k&ouser=0")), kDone);
  ASSERT_EQ(fnBodyOf(first.Get("/adddrive.html?tipo=1&username=ventas&groupname=ventas&letra=S&ruta=s&ouser=0")),
            kDone);
  const std::string both = fnBodyOf(Logon(second));
  ASSERT_NE(both.find(";ana;ana;K;k;"), std::string::npos) << both;
  ASSERT_NE(both.find(";ventas;ventas;S;s;"), std::string::npos) << both;
  ASSERT_EQ(fnBodyOf(Logon(second)), both) << "the same again, the group's rows now kept";

  const std::size_t group_record = both.find("|", both.find(";ana;ana;K;k;")) + 1;  // the own row comes first
  const std::string group_id = both.substr(group_record, both.find(';', group_record) - group_record);
  ASSERT_EQ(fnBodyOf(first.Get("/editdrive.html?id=" + group_id +
                               "&tipo=1&username=ventas&groupname=ventas&letra=T&ruta=t&ouser=0&enabled=1&deleted=0")),
            kDone);
  const std::string edited = fnBodyOf(Logon(second));
  EXPECT_NE(edited.find(";ventas;ventas;T;t;"), std::string::npos) << "a group row edited through the first: " << edited;
  EXPECT_EQ(edited.find(";S;s;"), std::string::npos) << edited;

  ASSERT_EQ(fnBodyOf(first.Get("/adddrive.html?tipo=0&username=ana&groupname=ana&letra=L&ruta=l&ouser=0")), kDone);
  const std::string own_added = fnBodyOf(Logon(second));
  EXPECT_NE(own_added.find(";ana;ana;L;l;"), std::string::npos) << "an own row added through the first: " << own_added;

  ASSERT_EQ(fnBodyOf(second.Get("/delobject.html?obj=ventas")), kDone);
  const std::string deleted = fnBodyOf(Logon(first));
  EXPECT_EQ(deleted.find("ventas"), std::string::npos) << "the group deleted through the second: " << deleted;
  EXPECT_EQ(deleted, fnBodyOf(Logon(second)));
}

// Logons and changes on both servers while the database goes away and comes back.
class Load {
 public:
  explicit Load(ServerInOwnNetwork* const (&servers)[2]) {
    for (int s = 0; s < 2; ++s) {
      ServerInOwnNetwork& server = *servers[s];
      threads_.emplace_back([this, &server](std::stop_token stop) {
        while (!stop.stop_requested()) Note(Logon(server), false, "");
      });
      threads_.emplace_back([this, &server, s](std::stop_token stop) {
        for (int n = 0; !stop.stop_requested(); ++n) {
          const std::string path = "w" + std::to_string(s) + "-" + std::to_string(n);
          Note(server.Get("/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ouser=0&ruta=" + path), true,
               path);
        }
      });
    }
  }

  // Stops the load and gives the paths whose adds were acknowledged.
  std::set<std::string> Stop() {
    for (auto& thread : threads_) thread.request_stop();
    threads_.clear();
    return acknowledged_;
  }

  std::atomic<int> failed{0};     // the failure answer
  std::atomic<int> answered{0};   // a list or a done
  std::atomic<int> other{0};      // anything else: never
  std::atomic<int> since_failure{0};  // answers other than failures after the last failure

 private:
  void Note(const std::string& answer, bool write, const std::string& path) {
    if (answer == kFailedAnswer) {
      ++failed;
      since_failure = 0;
      return;
    }
    const std::string body = fnBodyOf(answer);
    const bool good = answer.starts_with("HTTP/1.1 200 OK\r\n") && (write ? body == kDone : body.starts_with("VIDIRAZ2015|"));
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
  std::vector<std::jthread> threads_;
};

TEST_F(ServersOnOnePostgres, TheDatabaseGoneAndBackUnderLoad) {
  ASSERT_EQ(fnBodyOf(servers_[0]->Get("/adddrive.html?tipo=1&username=ventas&groupname=ventas&letra=S&ruta=s&ouser=0")),
            kDone);
  ServerInOwnNetwork* const servers[2] = {servers_[0].get(), servers_[1].get()};
  Load load(servers);
  std::this_thread::sleep_for(700ms);
  ASSERT_GT(load.answered.load(), 0);
  keeper_->Stop();
  std::this_thread::sleep_for(1500ms);
  EXPECT_GT(load.failed.load(), 0) << "requests while the database is away get the failure answer";
  keeper_->Start();
  for (auto waited = 0ms; load.since_failure < 100 && waited < 20s; waited += 20ms) std::this_thread::sleep_for(20ms);
  const std::set<std::string> acknowledged = load.Stop();
  EXPECT_GE(load.since_failure.load(), 100) << "both servers answer again";
  EXPECT_EQ(load.other.load(), 0) << "every answer is a list, done, or the failure answer";
  for (const ServerInOwnNetwork* server : servers) {
    EXPECT_NE(fnBodyOf(Logon(*server)).find(";ventas;ventas;S;s;"), std::string::npos) << "the group row again";
  }

  std::set<std::string> stored;
  for (const RawRow& row : PostgresRawQuery(conninfo_, "SELECT ndpath FROM tlbNetDrive")) {
    stored.insert(row.at(0).value_or(""));
  }
  std::size_t lost = 0;
  for (const std::string& path : acknowledged) lost += stored.contains(path) ? 0 : 1;
  EXPECT_EQ(lost, 0u) << lost << " of " << acknowledged.size() << " acknowledged changes are gone";
  EXPECT_GT(acknowledged.size(), 0u);

  for (const ServerInOwnNetwork* server : servers) {
    std::vector<std::string> health;
    for (const std::string& line : server->LogMessages()) {
      if (line.starts_with("Database lost: ") || line == "Database back") health.push_back(line.substr(0, 13));
    }
    EXPECT_EQ(health, (std::vector<std::string>{"Database lost", "Database back"}));
  }
}

}  // namespace
}  // namespace tessary
