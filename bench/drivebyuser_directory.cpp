// drivebyuser with the groups of a real directory: the file backend and a real slapd, over a store
// of 100,000 rows. Each user of the directory has one own row and sits in 5 groups of 5 rows each, so
// every answer carries 26 records. Measures the resolution in-process (store and directory, no HTTP):
// requests per second and latency percentiles at several numbers of threads.
//
// usage: drivebyuser_directory [seconds per run, default 3]

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "directory/file_directory.h"
#include "directory/ldap_directory.h"
#include "server/store/assignment_store.h"
#include "server/http/drive_resolution.h"
#include "system/archivo_log.h"
#include "tests/directory/slapd_server.h"
#include "tests/directory/test_directories.h"

namespace tessary::bench {
namespace {

constexpr int kUsers = 1000;
constexpr int kGroups = 1000;
constexpr int kGroupsPerUser = 5;
constexpr int kRowsPerGroup = 5;
constexpr int kTotalRows = 100000;

std::string UserName(int i) { return "bu" + std::to_string(10000 + i).substr(1); }
std::string GroupName(int i) { return "Bench Group " + std::to_string(10000 + i).substr(1); }
int GroupOf(int user, int k) { return (user + k * (kGroups / kGroupsPerUser)) % kGroups; }

// Fills the store's file in one transaction: own rows, group rows, and rows of names nobody asks for.
void FillStore(const std::string& database_path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(database_path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open the store");
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO tlbNetDrive (ndtype, ndusername, ndgroupname, ndletter, ndpath, ndcususr, "
                     "ndenabled, nddeleted) VALUES (?1, ?2, ?2, ?3, ?4, 0, 1, 0)",
                     -1, &insert, nullptr);
  int rows = 0;
  const auto add = [&](int type, const std::string& name, const std::string& letter) {
    sqlite3_bind_int(insert, 1, type);
    sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, letter.c_str(), -1, SQLITE_TRANSIENT);
    const std::string path = "\\\\files\\" + name + "\\" + letter;
    sqlite3_bind_text(insert, 4, path.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
    ++rows;
  };
  for (int user = 0; user < kUsers; ++user) add(0, UserName(user), "K");
  for (int group = 0; group < kGroups; ++group) {
    std::string lower = GroupName(group);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    for (int row = 0; row < kRowsPerGroup; ++row) add(1, lower, std::string(1, static_cast<char>('P' + row)));
  }
  for (int other = 0; rows < kTotalRows; ++other) add(other % 2, "other" + std::to_string(other), "Z");
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

std::string DirectoryFile() {
  std::ostringstream file;
  for (int group = 0; group < kGroups; ++group) file << "group " << GroupName(group) << "\n";
  for (int user = 0; user < kUsers; ++user) {
    file << "user " << UserName(user) << ":";
    for (int k = 0; k < kGroupsPerUser; ++k) file << (k ? ", " : " ") << GroupName(GroupOf(user, k));
    file << "\n";
  }
  return file.str();
}

// The same accounts for slapd, AD-shaped; memberOf is written by the server's overlay.
std::string DirectoryLdif() {
  std::ostringstream ldif;
  ldif << "dn: dc=corp,dc=example\nobjectClass: dcObject\nobjectClass: organization\no: corp\ndc: corp\n\n";
  const auto sid = [](int rid) { return test::Base64(test::CorpSid(static_cast<unsigned>(rid))); };
  for (int user = 0; user < kUsers; ++user) {
    ldif << "dn: cn=" << UserName(user) << ",dc=corp,dc=example\nobjectClass: user\nobjectClass: securityPrincipal\n"
         << "cn: " << UserName(user) << "\nsn: x\nsAMAccountName: " << UserName(user) << "\nobjectSid:: " << sid(5000 + user)
         << "\n\n";
  }
  for (int group = 0; group < kGroups; ++group) {
    ldif << "dn: cn=" << GroupName(group) << ",dc=corp,dc=example\nobjectClass: group\nobjectClass: securityPrincipal\n"
         << "cn: " << GroupName(group) << "\nsAMAccountName: " << GroupName(group) << "\ngroupType: -2147483646\n"
         << "objectSid:: " << sid(9000 + group) << "\n";
    for (int user = 0; user < kUsers; ++user) {
      for (int k = 0; k < kGroupsPerUser; ++k) {
        if (GroupOf(user, k) == group) ldif << "member: cn=" << UserName(user) << ",dc=corp,dc=example\n";
      }
    }
    ldif << "\n";
  }
  return ldif.str();
}

void Run(const char* label, AssignmentStore& store, Directory& directory, int threads, double seconds) {
  std::vector<std::vector<double>> latencies(threads);
  std::atomic<bool> wrong{false};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = t; std::chrono::steady_clock::now() < deadline; i += threads) {
        const auto start = std::chrono::steady_clock::now();
        const std::string body = fnDrivesByUser(store, &directory, "corp", UserName(i % kUsers));
        latencies[t].push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (std::count(body.begin(), body.end(), '|') != 1 + 1 + kGroupsPerUser * kRowsPerGroup) wrong = true;
      }
    });
  }
  for (auto& worker : workers) worker.join();
  std::vector<double> all;
  for (const auto& part : latencies) all.insert(all.end(), part.begin(), part.end());
  std::sort(all.begin(), all.end());
  const auto at = [&](double q) { return all[static_cast<std::size_t>(q * static_cast<double>(all.size() - 1))]; };
  std::printf("%-6s threads %2d: %8.0f req/s  p50 %7.0f us  p90 %7.0f us  p99 %7.0f us  max %7.0f us%s\n", label,
              threads, static_cast<double>(all.size()) / seconds, at(0.5), at(0.9), at(0.99), all.back(),
              wrong ? "  WRONG ANSWERS" : "");
}

int Main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  char folder_template[] = "/tmp/tessary-bench-XXXXXX";
  const std::string folder = std::string(::mkdtemp(folder_template)) + "/";
  TArchivoLog log(folder + "netdrivebd.log");
  AssignmentStore store(folder, log);
  store.fnActivarAlmacenamiento();
  FillStore(store.DatabasePath());
  std::ofstream(folder + "directory.txt") << DirectoryFile();

  std::printf("store: %d rows; directory: %d users in %d groups each, %d groups of %d rows\n", kTotalRows, kUsers,
              kGroupsPerUser, kGroups, kRowsPerGroup);
  FileDirectory file_directory(folder + "directory.txt", "CORP");
  for (const int threads : {1, 4, 16}) Run("file", store, file_directory, threads, seconds);

  test::SlapdServer slapd;
  slapd.Add(DirectoryLdif());
  LdapSettings settings;
  settings.uri = slapd.Uri();
  settings.base_dn = "dc=corp,dc=example";
  settings.page_size = test::SlapdServer::kSizeLimit;  // the test server refuses larger pages
  LdapDirectory ldap_directory(settings, "CORP");
  for (const int threads : {1, 4, 16}) Run("slapd", store, ldap_directory, threads, seconds);

  std::filesystem::remove_all(folder);
  return 0;
}

}  // namespace
}  // namespace tessary::bench

int main(int argc, char** argv) { return tessary::bench::Main(argc, argv); }
