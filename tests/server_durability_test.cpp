// What TessarySvr keeps through hard ends and a full disk: every write it acknowledged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/file_bytes.h"
#include "tests/postgres_keeper.h"
#include "tests/prerequisite.h"
#include "tests/server_program.h"
#include "tests/store_databases.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kDoneToken = "OKRWBGU9497|JTI-PJ";

std::string StatusOf(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

// The path written by `writer`'s `n`th request: unique, so each row can be found again.
std::string PathOf(int writer, int n) { return "\\\\d\\w" + std::to_string(writer) + "-" + std::to_string(n); }

std::string AddDriveTarget(const std::string& path) {
  std::string encoded;
  for (const char c : path) encoded += c == '\\' ? std::string("%5C") : std::string(1, c);
  return "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=" + encoded + "&ouser=0";
}

// Writers that send adddrive requests one after another and note each path the server acknowledged.
class Writers {
 public:
  explicit Writers(int count, int first_n) {
    for (int w = 0; w < count; ++w) {
      threads_.emplace_back([this, w, first_n](std::stop_token stop) {
        for (int n = first_n; !stop.stop_requested(); ++n) {
          const std::string path = PathOf(w, n);
          std::string answer;
          try {
            answer = fnGetRaw(kPort, AddDriveTarget(path));
          } catch (const std::runtime_error&) {
            std::this_thread::sleep_for(5ms);  // the server is gone or not there yet
            continue;
          }
          if (fnBodyOf(answer) != kDoneToken) continue;
          const std::lock_guard lock(mutex_);
          acknowledged_.insert(path);
        }
      });
    }
  }

  std::size_t Acknowledged() {
    const std::lock_guard lock(mutex_);
    return acknowledged_.size();
  }

  // Stops the writers and gives every path acknowledged.
  std::set<std::string> Stop() {
    for (auto& thread : threads_) thread.request_stop();
    threads_.clear();  // joins
    return acknowledged_;
  }

 private:
  std::mutex mutex_;
  std::set<std::string> acknowledged_;
  std::vector<std::jthread> threads_;
};

// The stored paths of every enabled row, as getall lists them.
std::set<std::string> StoredPaths() {
  const std::string body = fnBodyOf(fnGetRaw(kPort, "/getall.html"));
  std::set<std::string> paths;
  static const std::regex kRecord(R"(\d+;0;ana;ana;K;([^;|]*);0;;;1;0(\||$))");
  for (std::sregex_iterator match(body.begin(), body.end(), kRecord), end; match != end; ++match) {
    paths.insert((*match)[1]);
  }
  return paths;
}

using ServerDurabilityTest = ServerProgramTest;

// The program on each of its databases: the SQLite file of its system folder, or a PostgreSQL database
// named by its store setting.
class ServerDurabilityOnEachStoreTest : public ServerProgramTest, public ::testing::WithParamInterface<StoreDatabase> {
 protected:
  void SetUp() override {
    if (GetParam() == StoreDatabase::kPostgres) {
      std::string conninfo;
      TESSARY_KEPT_POSTGRES_DATABASE(conninfo);
      std::ofstream(dir_.path() / "server.conf") << "[server]\nstore = " << conninfo << "\n";
    }
    ServerProgramTest::SetUp();
  }
};

INSTANTIATE_TEST_SUITE_P(Databases, ServerDurabilityOnEachStoreTest, kStoreDatabases, fnStoreDatabaseName);

TEST_P(ServerDurabilityOnEachStoreTest, EveryAcknowledgedWriteSurvivesKillsAndStops) {
  // Hard kills at random moments while four writers write, one stop by SIGTERM among them.
  const std::vector<int> endings = {SIGKILL, SIGKILL, SIGTERM, SIGKILL, SIGKILL};
  std::mt19937 random(std::random_device{}());
  std::set<std::string> acknowledged;
  for (std::size_t round = 0; round < endings.size(); ++round) {
    StartProgram();
    Writers writers(4, static_cast<int>(round) * 100000);
    for (auto waited = 0ms; writers.Acknowledged() < 40 && waited < 30s; waited += 10ms) {
      std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(0, 60)(random)));
    const int status = StopWith(endings[round]);
    const std::set<std::string> written = writers.Stop();
    ASSERT_GE(written.size(), 40u) << "round " << round << ": the writers must have written";
    if (endings[round] == SIGTERM) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    }
    acknowledged.insert(written.begin(), written.end());

    StartProgram();
    const std::set<std::string> stored = StoredPaths();
    std::size_t lost = 0;
    for (const std::string& path : acknowledged) lost += stored.contains(path) ? 0 : 1;
    EXPECT_EQ(lost, 0u) << "round " << round << ": " << lost << " of " << acknowledged.size()
                        << " acknowledged writes are gone";
    StopWith(SIGKILL);
  }
}

// A small tmpfs at `folder`, in a mount namespace of this process's own: a disk that can be filled
// without touching the machine's. Unmounted when the object goes.
class SmallDisk {
 public:
  SmallDisk(std::filesystem::path folder, const std::string& size) : folder_(std::move(folder)) {
    std::filesystem::create_directory(folder_);
    if (::unshare(CLONE_NEWNS) != 0) {
      why_not_ = std::string("unshare: ") + std::strerror(errno);
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
               ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
      why_not_ = std::string("mount: ") + std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (why_not_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Empty when the disk is there, else why not.
  const std::string& WhyNot() const { return why_not_; }
  std::string SystemDir() const { return folder_.string() + "/"; }
  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::string why_not_;
};

// Fills the file system of `file` to its last byte; returns how many bytes it took.
std::uintmax_t FillDisk(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const std::string block(4096, 'f');
  std::uintmax_t written = 0;
  for (std::size_t size = block.size(); size > 0; size /= 2) {
    ssize_t n;
    while ((n = ::write(fd, block.data(), size)) > 0) written += static_cast<std::uintmax_t>(n);
  }
  ::close(fd);
  return written;
}

TEST_F(ServerDurabilityTest, DiskThatFillsUpNeitherStopsTheServerNorChangesItsAnswers) {
  const SmallDisk small_disk(dir_.path() / "disk", "4m");
  if (!small_disk.WhyNot().empty()) {
    TESSARY_PREREQUISITE_MISSING("no private mount namespace here (" + small_disk.WhyNot() + ")");
  }
  const std::filesystem::path& disk = small_disk.path();
  StartProgram(small_disk.SystemDir());
  ASSERT_EQ(fnBodyOf(fnGetRaw(kPort, AddDriveTarget("\\\\d\\before"))), kDoneToken);

  ASSERT_GT(FillDisk(disk / "filler"), 0u);
  std::set<std::string> acknowledged = {"\\\\d\\before"};
  int refused_writes = 0;
  // Enough lines to need more room than the log's last allocated page still has.
  for (int n = 0; n < 100; ++n) {
    const std::string path = "\\\\d\\full" + std::to_string(n);
    const std::string answer = fnGetRaw(kPort, AddDriveTarget(path));
    // A write the disk cannot take fails as any failed write does; the log's trouble shows nowhere.
    EXPECT_EQ(StatusOf(answer), "HTTP/1.1 200 OK") << answer;
    if (fnBodyOf(answer) == kDoneToken) {
      acknowledged.insert(path);
    } else {
      ++refused_writes;
    }
    EXPECT_EQ(StatusOf(fnExchange(kPort, "NONSENSE\r\n\r\n")), "HTTP/1.1 400 Bad Request");
  }
  EXPECT_GT(refused_writes, 0) << "the disk must have been full for the store too";
  const std::string listed = fnBodyOf(fnGetRaw(kPort, "/drivebyuser.html?username=ana"));
  EXPECT_NE(listed.find(";\\\\d\\before;"), std::string::npos) << listed;
  ASSERT_TRUE(Running());

  // Room again: writes are taken, nothing acknowledged went missing, and the log holds whole lines.
  std::filesystem::remove(disk / "filler");
  ASSERT_EQ(fnBodyOf(fnGetRaw(kPort, AddDriveTarget("\\\\d\\after"))), kDoneToken);
  acknowledged.insert("\\\\d\\after");
  EXPECT_EQ(StopWith(SIGTERM), 0);
  StartProgram(small_disk.SystemDir());
  const std::set<std::string> stored = StoredPaths();
  for (const std::string& path : acknowledged) EXPECT_TRUE(stored.contains(path)) << path;

  const std::string log = ReadFileBytes(disk / "netdrivebd.log");
  ASSERT_TRUE(log.ends_with("\r\n"));
  static const std::regex kWholeLine(R"((//-{76}//|Archivo log creado .*|\d\d/\d\d/\d\d \d\d:\d\d:\d\d - .*|))");
  for (std::size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = log.substr(start, end - start);
    EXPECT_TRUE(std::regex_match(line, kWholeLine)) << line;
  }
}

// The log is not what the service exists for: on a full disk it fails neither a stop nor the next
// start, and what was acknowledged before is still there once there is room.
TEST_F(ServerDurabilityTest, AFullDiskFailsNeitherTheStopNorTheNextStart) {
  const SmallDisk small_disk(dir_.path() / "disk", "2m");
  if (!small_disk.WhyNot().empty()) {
    TESSARY_PREREQUISITE_MISSING("no private mount namespace here (" + small_disk.WhyNot() + ")");
  }
  StartProgram(small_disk.SystemDir());
  ASSERT_EQ(fnBodyOf(fnGetRaw(kPort, AddDriveTarget("\\\\d\\before"))), kDoneToken);
  ASSERT_GT(FillDisk(small_disk.path() / "filler"), 0u);

  EXPECT_EQ(StopWith(SIGTERM), 0) << "stop on a full disk";
  StartProgram(small_disk.SystemDir());
  EXPECT_EQ(StatusOf(fnGetRaw(kPort, "/index.html")), "HTTP/1.1 200 OK") << "start on a full disk";
  EXPECT_EQ(StopWith(SIGTERM), 0) << "second stop on a full disk";

  std::filesystem::remove(small_disk.path() / "filler");
  StartProgram(small_disk.SystemDir());
  EXPECT_TRUE(StoredPaths().contains("\\\\d\\before"));
  EXPECT_EQ(StopWith(SIGTERM), 0);
  const auto messages = fnLogMessages(small_disk.path() / "netdrivebd.log");
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Parando servicio") << "the log takes lines again once there is room";
}

}  // namespace
}  // namespace tessary
