#include "tests/postgres_server.h"

#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "server/store/postgres_connection.h"
#include "tests/directory/test_processes.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAccount = "tessary";  // the cluster's superuser
constexpr int kPort = 5432;                  // names the socket file; no TCP is opened

bool HasPrograms(const fs::path& folder) {
  return fs::exists(folder / "initdb") && fs::exists(folder / "pg_ctl");
}

// Hands the folder to the unprivileged account the server runs as when the tests run as root.
void GiveToServerAccount(const std::string& folder) {
  if (::geteuid() != 0) return;
  const passwd* user = ::getpwnam("nobody");
  const group* group_entry = ::getgrnam("nogroup");
  if (!user || !group_entry) throw std::runtime_error("no account nobody:nogroup");
  if (::chown(folder.c_str(), user->pw_uid, group_entry->gr_gid) != 0) throw std::runtime_error("chown " + folder);
}

}  // namespace

std::string PostgresServer::ProgramFolder() {
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest = path;
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find(':'), rest.size());
      const fs::path folder(std::string(rest.substr(0, end)));
      if (!folder.empty() && HasPrograms(folder)) return folder.string() + "/";
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  std::vector<std::pair<int, fs::path>> versions;
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", missing)) {
    const std::string name = entry.path().filename().string();
    const bool version = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    if (version && HasPrograms(entry.path() / "bin")) {
      versions.emplace_back(std::stoi(name), entry.path() / "bin");
    }
  }
  if (versions.empty()) return "";
  return std::max_element(versions.begin(), versions.end())->second.string() + "/";
}

PostgresServer::PostgresServer() : programs_(ProgramFolder()) {
  if (programs_.empty()) throw std::runtime_error("PostgreSQL's initdb and pg_ctl are not installed");
  char folder_template[] = "/tmp/tessary-pg-XXXXXX";
  if (!::mkdtemp(folder_template)) throw std::runtime_error("cannot make a temporary folder");
  folder_ = folder_template;
  // Others may pass through to the socket (the cluster's data stays private): a test's programs in a
  // user namespace of their own are "others" to the server's account.
  ::chmod(folder_.c_str(), 0711);
  try {
    GiveToServerAccount(folder_);
    Run("initdb", {programs_ + "initdb", "--pgdata=" + folder_ + "/data", "--username=" + std::string(kAccount),
                   "--auth=trust", "--encoding=UTF8", "--locale=C.UTF-8", "--no-sync"});
    Start();
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    throw;
  }
}

PostgresServer::~PostgresServer() {
  try {
    Stop();
  } catch (const std::exception&) {
    // Nothing more to do at the end of the tests; the folder goes all the same.
  }
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

void PostgresServer::Run(const std::string& what, std::vector<std::string> arguments) const {
  if (::geteuid() == 0) arguments.insert(arguments.begin(), {"runuser", "-u", "nobody", "--"});
  const std::string log_file = folder_ + "/" + what + ".log";
  if (RunProgram(arguments, log_file) != 0) throw std::runtime_error(what + " failed: " + ReadFile(log_file));
}

void PostgresServer::Start() {
  // No TCP, the socket in the folder, durable commits as a site's server keeps them.
  const std::string options = "-c listen_addresses='' -c unix_socket_directories='" + folder_ +
                              "' -c port=" + std::to_string(kPort) + " -c fsync=on";
  Run("pg_ctl", {programs_ + "pg_ctl", "start", "--wait", "--pgdata=" + folder_ + "/data",
                 "--log=" + folder_ + "/server.log", "--options=" + options});
}

void PostgresServer::Stop() {
  Run("pg_ctl", {programs_ + "pg_ctl", "stop", "--wait", "--mode=fast", "--pgdata=" + folder_ + "/data"});
}

std::string PostgresServer::Conninfo(const std::string& name) const {
  return "postgresql:///" + name + "?host=" + folder_ + "&port=" + std::to_string(kPort) + "&user=" + kAccount;
}

std::string PostgresServer::NewDatabase() {
  const std::string name = "store" + std::to_string(++databases_);
  PostgresConnection(Conninfo("postgres")).fnExecute("CREATE DATABASE " + name);
  return Conninfo(name);
}

PostgresServer* fnSharedPostgres() {
  static const std::unique_ptr<PostgresServer> server =
      PostgresServer::ProgramFolder().empty() ? nullptr : std::make_unique<PostgresServer>();
  return server.get();
}

}  // namespace tessary::test
