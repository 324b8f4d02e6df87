#include "client/server_choice.h"

#include <gtest/gtest.h>

#include "system/server_failover.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(ServerChoice, ServersWithOthersAfterThemGetShortTimeOutsAndNoneReachesPastTheBudget) {
  const TDownloadTimeouts usual;
  const struct {
    bool followed;
    std::chrono::milliseconds left;
    std::chrono::milliseconds connect;  // at most
    std::chrono::milliseconds whole;    // at most
  } cases[] = {
      {true, 10s, kListedServerConnectTimeout, kListedServerAnswerTimeout},
      {false, 10s, usual.connect, 10s},
      {false, 60s, usual.connect, usual.whole},
      {true, 2s, kListedServerConnectTimeout, 2s},
      {true, 500ms, 500ms, 500ms},
      {false, 500ms, 500ms, 500ms},
  };
  for (const auto& c : cases) {
    const TDownloadTimeouts timeouts = fnServerTimeouts(c.followed, Clock::now() + c.left);
    // The time spent in the call itself may take a millisecond off what is left.
    EXPECT_LE(timeouts.connect, c.connect) << c.followed << " " << c.left.count();
    EXPECT_GE(timeouts.connect, c.connect - 5ms) << c.followed << " " << c.left.count();
    EXPECT_LE(timeouts.whole, c.whole) << c.followed << " " << c.left.count();
    EXPECT_GE(timeouts.whole, c.whole - 5ms) << c.followed << " " << c.left.count();
  }
  // Past the deadline a request still gets a moment, never a zero that would mean "no limit".
  const TDownloadTimeouts spent = fnServerTimeouts(true, Clock::now() - 1s);
  EXPECT_EQ(spent.connect, 1ms);
  EXPECT_EQ(spent.whole, 1ms);
}

}  // namespace
}  // namespace tessary
