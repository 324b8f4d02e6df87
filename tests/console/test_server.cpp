/*
 * Runs the real server as a child process and talks to it over plain sockets and its database
 * file. fnEnterTestNetwork has to succeed first, so that port 2560 is the test's own. A server
 * object starts its child on a temporary folder, which survives fnStop and fnStart, so a restart
 * finds the same store.
 */
#include "tests/console/test_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "protocol/url_text.h"
#include "tests/private_network.h"
#include "tests/raw_http_client.h"
#include "tests/sqlite_raw.h"
#include "text/split_string.h"

namespace tessary::console_testing {

using namespace std::chrono_literals;

constexpr std::uint16_t kPort = 2560;

const std::string& fnEnterTestNetwork() {
  // A function-local static: the network is entered on the first call, and later calls return that
  // same result.
  static const std::string refused = EnterPrivateNetwork();
  return refused;
}

bool fniMustNotSkip() { return std::getenv("CI") != nullptr; }

TTestServer::TTestServer(std::string directory_conf) : directory_conf_(std::move(directory_conf)) { fnStart(); }

TTestServer::~TTestServer() { fnStop(); }

void TTestServer::fnStart() {
  // Both strings are built before the fork, so the child only has to call execve or _exit.
  const std::string system_dir = "TESSARY_SYSTEM_DIR=" + dir_.dir();
  const std::string directory_conf = "TESSARY_DIRECTORY_CONF=" + directory_conf_;
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    char* const argv[] = {const_cast<char*>(TESSARY_SERVER_PROGRAM), nullptr};
    // This is the child's whole environment; nothing is inherited. Without a directory file the
    // first null already ends the list.
    char* const envp[] = {const_cast<char*>(system_dir.c_str()),
                          directory_conf_.empty() ? nullptr : const_cast<char*>(directory_conf.c_str()), nullptr};
    ::execve(TESSARY_SERVER_PROGRAM, argv, envp);
    ::_exit(127);
  }
  for (auto waited = 0ms; waited < 20s; waited += 10ms) {
    try {
      // Connecting is the test: it throws until the server listens, and the loop tries again every
      // 10 ms.
      RawConnection probe(kPort);
      return;
    } catch (const std::runtime_error&) {
      std::this_thread::sleep_for(10ms);
    }
  }
  throw std::runtime_error("TessarySvr never listened on port 2560");
}

void TTestServer::fnStop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // Makes a second stop do nothing, as when the destructor follows an explicit fnStop.
  pid_ = -1;
}

void TTestServer::fnMoveIdsTo(long long first_id) const {
  // The sequence row exists once a row has been added; add and remove one for it.
  if (fnServerAdd("0", "sequence-seed", "J", "\\\\seed\\seed") != "OKRWBGU9497|JTI-PJ") {
    throw std::runtime_error("seeding the id sequence failed");
  }
  RawQuery(fnDatabasePath(), "DELETE FROM tlbNetDrive WHERE ndusername = 'sequence-seed'");
  // SQLite hands out seq + 1 next: for a first_id of 1000 it stores 999. This holds while the
  // table has no higher id.
  RawQuery(fnDatabasePath(),
           "UPDATE sqlite_sequence SET seq = " + std::to_string(first_id - 1) + " WHERE name = 'tlbNetDrive'");
}

std::string fnServerGet(const std::string& target) { return fnBodyOf(fnGetRaw(kPort, target)); }

std::vector<std::vector<std::string>> fnServerRecords() {
  std::vector<std::vector<std::string>> records;
  for (const std::string& record : fnSplitString("|", fnServerGet("/getall.html"), 0)) {
    // A "|" at the end of the answer leaves an empty last piece, which is not a record.
    if (!record.empty()) records.push_back(fnSplitString(";", record, 0));
  }
  return records;
}

std::string fnServerAdd(const std::string& tipo, const std::string& name, const std::string& letter,
                        const std::string& path, const std::string& own_user, const std::string& own_password) {
  // The name is sent as both user and group, and `ouser` is 1 just when own_user is given.
  return fnServerGet("/adddrive.html?tipo=" + tipo + "&username=" + fnPercentEncode(name) +
                     "&groupname=" + fnPercentEncode(name) + "&letra=" + fnPercentEncode(letter) +
                     "&ruta=" + fnPercentEncode(path) + "&ouser=" + (own_user.empty() ? "0" : "1") +
                     "&ousername=" + fnPercentEncode(own_user) + "&ouserpass=" + fnPercentEncode(own_password));
}

}  // namespace tessary::console_testing
