// Fills a new store with the benchmark's 100,000 assignments (bench_accounts.h) through the store's
// own API, so the rows are exactly what the server writes (passwords sealed), and optionally writes
// the matching directory file.
//
// Usage: tessary_seed_store <system folder> [<directory file to write>]
// The system folder must hold no store yet. Seeding is quickest in a folder on a memory file system;
// the finished database and key can then be copied elsewhere.
#include <cstddef>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "bench/bench_accounts.h"
#include "server/store/assignment_store.h"
#include "system/archivo_log.h"

namespace tessary::bench {
namespace {

constexpr const char* kLetters = "JKLMNOPQRSTUVWXYZ";

// Assignment `index` of `owner`, as the console writes it: the name in both name columns; every
// seventh one connects with an account of its own.
AssignmentValues fnAssignment(const std::string& owner, bool is_group, std::size_t index) {
  const bool own_account = index % 7 == 0;
  return AssignmentValues{
      .ndtype = is_group ? "1" : "0",
      .ndusername = owner,
      .ndgroupname = owner,
      .ndletter = std::string(1, kLetters[index % 17]),
      .ndpath = "\\\\fs" + std::to_string(index % 8 + 1) + "\\" + owner + "-" + std::to_string(index),
      .ndcususr = own_account ? "1" : "0",
      .ndcususer = own_account ? "svc-" + owner : "",
      .ndcuspass = own_account ? "Pw-" + owner + "-" + std::to_string(index) : "",
      .ndenabled = {},  // an insert takes the column defaults
      .nddeleted = {},
  };
}

void fnSeedStore(const std::string& system_dir) {
  TArchivoLog log(system_dir + "netdrivebd.log");
  AssignmentStore store(system_dir, log);
  store.fnActivarAlmacenamiento();
  if (!store.fnListActive().empty()) throw std::runtime_error("the store in " + system_dir + " is not empty");
  std::size_t row = 0;
  for (std::size_t user = 1; user <= kUsers; ++user) {
    for (std::size_t i = 0; i < kRowsPerUser; ++i) store.fnAddAssignment(fnAssignment(fnUserName(user), false, row++));
  }
  for (std::size_t group = 1; group <= kGroups; ++group) {
    for (std::size_t i = 0; i < kRowsPerGroup; ++i) {
      store.fnAddAssignment(fnAssignment(fnGroupName(group), true, row++));
    }
  }
}

void fnWriteDirectoryFile(const std::string& path) {
  std::ofstream file(path, std::ios::trunc);
  for (std::size_t group = 1; group <= kDirectoryGroups; ++group) file << "group " << fnGroupName(group) << '\n';
  for (std::size_t user = 1; user <= kDirectoryUsers; ++user) {
    file << "user " << fnUserName(user) << ':';
    const char* separator = " ";
    for (const std::size_t group : fnGroupsOfUser(user)) {
      file << separator << fnGroupName(group);
      separator = ", ";
    }
    file << '\n';
  }
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace
}  // namespace tessary::bench

int main(int argc, char* argv[]) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: tessary_seed_store <system folder> [<directory file to write>]\n";
    return 2;
  }
  try {
    std::string system_dir = argv[1];
    if (!system_dir.ends_with('/')) system_dir += '/';
    tessary::bench::fnSeedStore(system_dir);
    if (argc == 3) tessary::bench::fnWriteDirectoryFile(argv[2]);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "tessary_seed_store: " << error.what() << '\n';
    return 1;
  }
}
