// TessarySvr run as the service it is: started as a child process on a fresh system folder, told
// to stop with a signal, watched through its log and the systemd notification socket. Each test
// moves into a network of its own first, where the program's fixed port 2560 is free; where that
// is impossible the tests use the machine's network and skip when something holds the port.

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/child_process.h"
#include "tests/file_bytes.h"
#include "tests/port_holder.h"
#include "tests/log_messages.h"
#include "tests/prerequisite.h"
#include "tests/private_network.h"
#include "tests/raw_http_client.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint16_t kServicePort = 2560;

// The receiving end of sd_notify: a datagram socket whose path goes into $NOTIFY_SOCKET.
class NotifySocket {
 public:
  explicit NotifySocket(fs::path path) : path_(std::move(path)) {
    socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot bind " + path_.string());
    }
  }
  ~NotifySocket() { ::close(socket_); }
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;

  const fs::path& Path() const { return path_; }

  // The next notification, or nullopt when none comes within `limit`.
  std::optional<std::string> Next(std::chrono::milliseconds limit = 20s) {
    pollfd ready{socket_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) != 1) return std::nullopt;
    char buffer[512];
    const ssize_t size = ::recv(socket_, buffer, sizeof buffer, 0);
    if (size < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(size));
  }

 private:
  fs::path path_;
  int socket_ = -1;
};

class ServiceRun : public ::testing::Test {
 protected:
  void SetUp() override {
    private_network_ = EnterPrivateNetwork().empty();
    notify_ = std::make_unique<NotifySocket>(dir_.path() / "notify");
  }

  // True when the machine's network is used and the port is taken there.
  bool PortUnavailable() const { return !private_network_ && !PortHolder(kServicePort).Held(); }

  std::string SystemDir() const { return dir_.dir() + "system/"; }
  fs::path LogFile() const { return fs::path(SystemDir()) / "netdrivebd.log"; }
  std::vector<std::string> LogMessages() const { return fnLogMessages(LogFile()); }

  // Starts TessarySvr without switches; `directory_settings` empty: no directory settings file.
  std::unique_ptr<ChildProcess> Start(const std::string& directory_settings = "") {
    const fs::path settings = dir_.path() / "directory.conf";
    if (!directory_settings.empty()) WriteFileBytes(settings, directory_settings);
    return std::make_unique<ChildProcess>(TESSARY_SVR_PATH, std::vector<std::string>{},
                                          std::map<std::string, std::string>{
                                              {"TESSARY_SYSTEM_DIR", SystemDir()},
                                              {"TESSARY_DIRECTORY_CONF", settings.string()},
                                              {"NOTIFY_SOCKET", notify_->Path().string()},
                                          },
                                          dir_.path() / "stderr.txt");
  }

  TempDir dir_;
  bool private_network_ = false;
  std::unique_ptr<NotifySocket> notify_;
};

TEST_F(ServiceRun, StartLinesInOrderOnAFreshSystemFolder) {
  if (PortUnavailable()) TESSARY_PREREQUISITE_MISSING("port 2560 is in use");
  ASSERT_FALSE(fs::exists(SystemDir()));
  auto service = Start("[directory]\r\nbackend=file\r\nfile=directory.txt\r\ndomain = CoNtOsO\r\n");
  ASSERT_EQ(notify_->Next(), "READY=1") << service->Stderr();

  const std::string header_start = "//" + std::string(76, '-') + "//\r\nArchivo log creado ";
  EXPECT_EQ(ReadFileBytes(LogFile()).substr(0, header_start.size()), header_start);
  EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                               "Iniciando servicio",
                               "Dominio: contoso",
                               "Windows: " + SystemDir(),
                               "Base de datos local abierto: " + SystemDir() + "netdrivebd.db3",
                               "Servicio HTTP iniciado puerto 2560",
                           }));
  EXPECT_TRUE(fs::is_regular_file(fs::path(SystemDir()) / "netdrivebd.db3"));
  EXPECT_EQ(fnBodyOf(fnGetRaw(kServicePort, "/getall.html")), "");

  service->Signal(SIGTERM);
  EXPECT_EQ(notify_->Next(), "STOPPING=1");
  EXPECT_EQ(service->Wait(), 0) << service->Stderr();
  EXPECT_EQ(service->Stderr(), "") << "under systemd the start and stop lines are the log's alone";
}

TEST_F(ServiceRun, WithoutDomainTheDomainLineIsEmpty) {
  if (PortUnavailable()) TESSARY_PREREQUISITE_MISSING("port 2560 is in use");
  auto service = Start();
  ASSERT_EQ(notify_->Next(), "READY=1") << service->Stderr();
  const std::vector<std::string> messages = LogMessages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[1], "Dominio: ");
  service->Signal(SIGINT);
  EXPECT_EQ(service->Wait(), 0) << service->Stderr();
}

TEST_F(ServiceRun, StopWhileRequestsRunLogsParandoServicioLast) {
  if (PortUnavailable()) TESSARY_PREREQUISITE_MISSING("port 2560 is in use");
  auto service = Start();
  ASSERT_EQ(notify_->Next(), "READY=1") << service->Stderr();

  // Clients keep adding rows while the stop runs; the log gets nothing after "Parando servicio",
  // and every acknowledged row is in the store.
  std::atomic<bool> stop_clients = false;
  std::atomic<int> acknowledged = 0;
  std::vector<std::thread> clients;
  for (int client = 0; client < 4; ++client) {
    clients.emplace_back([&, client] {
      for (int i = 0; !stop_clients; ++i) {
        try {
          const std::string target = "/adddrive.html?tipo=0&username=u" + std::to_string(client) +
                                      "&groupname=&letra=K&ruta=%5C%5Cfs%5C" + std::to_string(i) + "&ouser=0";
          if (fnBodyOf(fnGetRaw(kServicePort, target)) == "OKRWBGU9497|JTI-PJ") ++acknowledged;
        } catch (const std::exception&) {
          // refused once the listener is off
        }
      }
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (acknowledged < 40 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  const bool busy = acknowledged >= 40;
  service->Signal(SIGTERM);
  EXPECT_EQ(notify_->Next(), "STOPPING=1");
  EXPECT_EQ(service->Wait(), 0) << service->Stderr();
  stop_clients = true;
  for (std::thread& client : clients) client.join();
  ASSERT_TRUE(busy) << "the clients never got their rows acknowledged";

  const std::vector<std::string> messages = LogMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Parando servicio");
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Parando servicio"), 1);

  // A second run sees every acknowledged row.
  auto again = Start();
  ASSERT_EQ(notify_->Next(), "READY=1") << again->Stderr();
  const std::string listed = fnBodyOf(fnGetRaw(kServicePort, "/getall.html"));
  EXPECT_GE(std::count(listed.begin(), listed.end(), '|'), acknowledged.load());
  again->Signal(SIGTERM);
  EXPECT_EQ(again->Wait(), 0);
}

TEST_F(ServiceRun, PortTakenFailsTheStartAfterTheLogSaysWhy) {
  PortHolder holder(kServicePort);
  if (!holder.Held()) TESSARY_PREREQUISITE_MISSING("port 2560 is in use");
  auto service = Start();
  EXPECT_EQ(service->Wait(), 1) << "systemd sees the start fail";
  EXPECT_EQ(notify_->Next(200ms), std::nullopt) << "a failed start is never ready";
  const std::string reason = "Could not listen on port 2560: Address already in use";
  EXPECT_EQ(service->Stderr(), "Service failed on start: " + reason + "\n");

  const std::vector<std::string> messages = LogMessages();
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[3], "Base de datos local abierto: " + SystemDir() + "netdrivebd.db3");
  EXPECT_EQ(messages[4], "EHttpListenError error raised, con mensaje : " + reason);
}

TEST_F(ServiceRun, StoreFailureIsLoggedAndTheServiceRunsOn) {
  if (PortUnavailable()) TESSARY_PREREQUISITE_MISSING("port 2560 is in use");
  fs::create_directories(fs::path(SystemDir()) / "netdrivebd.db3");  // a folder where the database belongs
  auto service = Start();
  ASSERT_EQ(notify_->Next(), "READY=1") << service->Stderr();

  const std::vector<std::string> messages = LogMessages();
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_NE(messages[3].find(" error raised, con mensaje : "), std::string::npos) << messages[3];
  EXPECT_EQ(messages[4], "Servicio HTTP iniciado puerto 2560");
  EXPECT_EQ(fnBodyOf(fnGetRaw(kServicePort, "/")), "") << "HTTP answers without the store";

  service->Signal(SIGTERM);
  EXPECT_EQ(service->Wait(), 0);
  EXPECT_EQ(LogMessages().back(), "Parando servicio");
}

// The log is not what the service exists for: one that cannot be written costs its lines, said
// once on standard error (the journal), never the start.
TEST_F(ServiceRun, UnwritableLogCostsItsLinesNotTheStart) {
  if (PortUnavailable()) TESSARY_PREREQUISITE_MISSING("port 2560 is in use");
  fs::create_directories(LogFile());  // a folder where the log file belongs
  auto service = Start();
  ASSERT_EQ(notify_->Next(), "READY=1") << service->Stderr();
  EXPECT_TRUE(fs::is_regular_file(fs::path(SystemDir()) / "netdrivebd.db3"));
  EXPECT_EQ(fnBodyOf(fnGetRaw(kServicePort, "/")), "") << "HTTP answers";

  service->Signal(SIGTERM);
  EXPECT_EQ(notify_->Next(), "STOPPING=1");
  EXPECT_EQ(service->Wait(), 0);
  const std::string error = service->Stderr();
  EXPECT_EQ(error.rfind("The log cannot be written, its lines are lost until it can: ", 0), 0u) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << "one line: " << error;
}

}  // namespace
}  // namespace tessary
