// The listener's admission rules, against a plain reference model, over many random sequences of
// connections opening, sending their request and closing; and the sequences that once broke them.
// Built with ASan and UBSan: a slot or share kept for a connection that is gone shows up here.

#include "server/http/connection_admission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/connection_admission_model.h"

namespace tessary {
namespace {

using admission_model::Action;
using admission_model::AdmissionModel;
using Verdict = ConnectionAdmission::Verdict;

TEST(ConnectionAdmission, RandomSequencesAgreeWithTheModelAfterEveryStep) {
  constexpr int kSequences = 4000;
  constexpr int kSteps = 300;
  for (int sequence = 0; sequence < kSequences; ++sequence) {
    std::mt19937 random(sequence);
    const std::size_t max_connections = 1 + random() % 8;
    const std::size_t max_per_address = 1 + random() % 4;
    std::vector<std::string> addresses;
    for (std::size_t i = 0, count = 1 + random() % 5; i < count; ++i) addresses.push_back("10.0.0." + std::to_string(i));
    ConnectionAdmission real(max_connections, max_per_address);
    AdmissionModel model(max_connections, max_per_address);
    for (int step = 0; step < kSteps; ++step) {
      const auto action = static_cast<Action>(random() % 4);
      const std::string& address = addresses[random() % addresses.size()];
      const std::string differences = admission_model::Step(real, model, action, address, random(), addresses);
      ASSERT_EQ(differences, "") << "sequence " << sequence << " (limits " << max_connections << "/"
                                 << max_per_address << "), step " << step;
    }
  }
}

// All slots taken: the newcomer takes the oldest idle slot of the address that holds the most, not
// the oldest idle slot of all, when that balances the shares; from an address one slot short of the
// heaviest it is not admitted.
TEST(ConnectionAdmission, WithEverySlotTakenTheHeaviestAddressGivesASlotUpToALighterOne) {
  ConnectionAdmission admission(4, 64);
  const auto light = admission.Admit("127.3.0.1").admitted;  // the oldest idle connection
  const auto heavy = admission.Admit("127.2.0.1").admitted;
  const auto heavy_second = admission.Admit("127.2.0.1").admitted;
  admission.Admit("127.2.0.1");

  const auto newcomer = admission.Admit("127.4.0.1");
  ASSERT_EQ(newcomer.verdict, Verdict::kAdmitted);
  EXPECT_EQ(newcomer.dropped, heavy);
  EXPECT_EQ(admission.HeldBy("127.2.0.1"), 2u);
  EXPECT_TRUE(admission.MarkRequestRead(light)) << "the light address kept its slot";

  // 127.2.0.1 and 127.4.0.1 now hold 2 and 1: an exchange would only swap their counts.
  const auto second = admission.Admit("127.4.0.1");
  EXPECT_EQ(second.verdict, Verdict::kBeyondFairShare);
  EXPECT_FALSE(second.dropped.has_value());
  EXPECT_EQ(admission.Open(), 4u);
  EXPECT_EQ(admission.HeldBy("127.4.0.1"), 1u);

  // An address that holds none always gets in.
  const auto fresh = admission.Admit("127.5.0.1");
  ASSERT_EQ(fresh.verdict, Verdict::kAdmitted);
  EXPECT_EQ(fresh.dropped, heavy_second);
  EXPECT_EQ(admission.HeldBy("127.2.0.1"), 1u);
}

// Clients that reconnect as soon as their connection is dropped, from more addresses than share the
// slots evenly: once the shares differ by one at most, nobody takes anybody's slot any more. (When an
// exchange between addresses one slot apart was allowed, each dropped client took the next one's
// slot for ever.)
TEST(ConnectionAdmission, ClientsThatReconnectWhenDroppedSettleRatherThanTakingEachOthersSlotsInTurn) {
  constexpr std::size_t kSlots = 512, kAddresses = 200, kConnectionsEach = 10;
  const auto address = [](std::size_t a) { return "10.0." + std::to_string(a / 250) + "." + std::to_string(a % 250); };
  ConnectionAdmission admission(kSlots, 64);
  std::deque<std::string> connecting;  // clients about to connect, in order
  std::unordered_map<ConnectionAdmission::Id, std::string> address_of;
  for (std::size_t round = 0; round < kConnectionsEach; ++round) {
    for (std::size_t a = 0; a < kAddresses; ++a) connecting.push_back(address(a));
  }
  std::size_t attempts = 0;
  const std::size_t bound = 10 * kAddresses * kConnectionsEach;
  while (!connecting.empty() && attempts < bound) {
    ++attempts;
    const std::string from = connecting.front();
    connecting.pop_front();
    const auto decision = admission.Admit(from);
    if (decision.verdict != Verdict::kAdmitted) continue;  // held until it is cut: not back at once
    address_of[decision.admitted] = from;
    if (decision.dropped) connecting.push_back(address_of.at(*decision.dropped));
  }
  EXPECT_TRUE(connecting.empty()) << "still exchanging slots after " << attempts << " connections";
  std::size_t fewest = kSlots, most = 0;
  for (std::size_t a = 0; a < kAddresses; ++a) {
    const std::size_t held = admission.HeldBy(address(a));
    fewest = std::min(fewest, held);
    most = std::max(most, held);
  }
  EXPECT_EQ(admission.Open(), kSlots);
  EXPECT_LE(most - fewest, 1u) << "even shares";
}

// One address alone fills every slot: its newcomer takes nobody's place, its own included (taking
// its own last slot once freed the address's count under the newcomer's feet).
TEST(ConnectionAdmission, AnAddressHoldingEverySlotCannotDropItsOwnConnections) {
  ConnectionAdmission admission(1, 64);
  const auto first = admission.Admit("127.3.0.1").admitted;
  EXPECT_EQ(admission.Admit("127.3.0.1").verdict, Verdict::kBeyondFairShare);
  EXPECT_EQ(admission.HeldBy("127.3.0.1"), 1u);
  admission.Release(first);
  EXPECT_EQ(admission.HeldBy("127.3.0.1"), 0u);
  EXPECT_EQ(admission.Admit("127.3.0.1").verdict, Verdict::kAdmitted);
}

TEST(ConnectionAdmission, AnAddressAtItsShareIsReportedOnceUntilOneOfItsConnectionsEnds) {
  ConnectionAdmission admission(10, 2);
  const auto first = admission.Admit("a").admitted;
  admission.Admit("a");
  EXPECT_EQ(admission.Admit("a").verdict, Verdict::kOverShareFirst);
  EXPECT_EQ(admission.Admit("a").verdict, Verdict::kOverShare);
  EXPECT_EQ(admission.Admit("b").verdict, Verdict::kAdmitted);
  admission.Release(first);
  EXPECT_EQ(admission.Admit("a").verdict, Verdict::kAdmitted);
  EXPECT_EQ(admission.Admit("a").verdict, Verdict::kOverShareFirst);
}

// Accepted while the last idle connection sent its request: admitted beyond the cap, as nobody is
// left to make room; the next one waits (HasRoom) until a slot is free again.
TEST(ConnectionAdmission, WithEveryRequestReadANewcomerGoesBeyondTheCapAndThereIsNoRoomAfterIt) {
  ConnectionAdmission admission(2, 4);
  const auto first = admission.Admit("a").admitted;
  admission.MarkRequestRead(first);
  admission.MarkRequestRead(admission.Admit("a").admitted);
  EXPECT_FALSE(admission.HasRoom());
  const auto beyond = admission.Admit("b");
  EXPECT_EQ(beyond.verdict, Verdict::kAdmitted);
  EXPECT_FALSE(beyond.dropped.has_value());
  EXPECT_EQ(admission.Open(), 3u);
  admission.MarkRequestRead(beyond.admitted);
  admission.Release(first);
  EXPECT_FALSE(admission.HasRoom()) << "still at the cap";
  admission.Release(beyond.admitted);
  EXPECT_TRUE(admission.HasRoom());
}

}  // namespace
}  // namespace tessary
