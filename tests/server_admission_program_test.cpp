// TessarySvr with every connection slot taken by idle clients from many addresses: a newcomer still
// gets its answer, and the server lives on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/server_program.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

// One idle connection from A; 511 more from eight other addresses, so that all 512 slots are taken;
// then a request from A. It once dropped A's own idle connection, the last of A's share, and the
// server crashed after answering; now an idle connection of a heavier address makes room.
TEST_F(ServerProgramTest, ANewcomerWhenIdleClientsOfManyAddressesHoldEverySlotIsServedAndTheServerLives) {
  StartProgram();
  const std::string newcomer_address = "127.3.0.1";
  std::vector<std::unique_ptr<RawConnection>> idle;
  idle.push_back(std::make_unique<RawConnection>(kPort, "127.0.0.1", newcomer_address));
  for (int other = 1; other <= 8; ++other) {
    for (int i = 0; i < (other == 8 ? 63 : 64); ++i) {
      idle.push_back(std::make_unique<RawConnection>(kPort, "127.0.0.1", "127.2.0." + std::to_string(other)));
    }
  }
  std::this_thread::sleep_for(300ms);  // every one accepted (silent ones are let go after 2 s)

  RawConnection newcomer(kPort, "127.0.0.1", newcomer_address);
  newcomer.Send("GET /index.html HTTP/1.1\r\nHost: server\r\n\r\n");
  EXPECT_EQ(newcomer.ReadToEnd().substr(0, 15), "HTTP/1.1 200 OK");

  // Every slot given back, by the clients and by the server; then the newcomer's address once more.
  idle.clear();
  std::this_thread::sleep_for(200ms);
  for (int again = 0; again < 3; ++again) {
    RawConnection later(kPort, "127.0.0.1", newcomer_address);
    later.Send("GET /index.html HTTP/1.1\r\nHost: server\r\n\r\n");
    EXPECT_EQ(later.ReadToEnd().substr(0, 15), "HTTP/1.1 200 OK");
  }
  ASSERT_TRUE(Running()) << "the server has ended";
  const int status = StopWith(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace tessary
