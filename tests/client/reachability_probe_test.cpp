#include "client/reachability_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "share_listener.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::TAnsweringShare;
using testing::TBlackHoleShare;

// Every host is asked at once, so a silent one costs the budget once, however many there are, and
// no more: the answer comes at the deadline.
TEST(ReachabilityProbe, AnsweringHostsWithinOneBudget) {
  const TAnsweringShare live("127.0.0.1", 0);
  const std::uint16_t port = live.Port();
  const TAnsweringShare alsoLive("127.0.0.4", port);
  const TBlackHoleShare silent("127.0.0.2", port);
  const TBlackHoleShare alsoSilent("127.0.0.5", port);
  // 127.0.0.3 has nothing listening on the port: refused at once.

  const auto started = Clock::now();
  const std::set<std::string> answering =
      fnAnsweringServers({"127.0.0.2", "127.0.0.1", "127.0.0.3", "127.0.0.5", "127.0.0.4", "no such host"}, port,
                         started + 800ms);
  const auto took = Clock::now() - started;

  EXPECT_EQ(answering, (std::set<std::string>{"127.0.0.1", "127.0.0.4"}));
  EXPECT_GE(took, 790ms) << "the silent hosts were given up early";
  EXPECT_LT(took, 800ms + 1500ms) << "the probe went on past its deadline";
}

TEST(ReachabilityProbe, EndsAsSoonAsEveryHostHasAnswered) {
  const TAnsweringShare live("127.0.0.1", 0);
  const auto started = Clock::now();
  EXPECT_EQ(fnAnsweringServers({"127.0.0.1", "127.0.0.3"}, live.Port(), started + 60s),
            (std::set<std::string>{"127.0.0.1"}));
  EXPECT_LT(Clock::now() - started, 30s) << "waited for the deadline although every host had answered";
  EXPECT_EQ(fnAnsweringServers({}, live.Port(), Clock::now() + 60s), std::set<std::string>{});
}

TEST(ReachabilityProbe, DeadlineAlreadyPastAsksNobody) {
  const TAnsweringShare live("127.0.0.1", 0);
  EXPECT_EQ(fnAnsweringServers({"127.0.0.1"}, live.Port(), Clock::now() - 1s), std::set<std::string>{});
}

}  // namespace
}  // namespace tessary
