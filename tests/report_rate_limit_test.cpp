// The reports' rate limit against a plain reference model (every admitted report kept in a list), over
// many random sequences of reports from a few addresses at random times. Built with ASan and UBSan.

#include "server/http/report_rate_limit.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tessary {
namespace {

using Clock = ReportRateLimit::Clock;
using std::chrono::seconds;

// Every report admitted so far; an address's reports within the window are those younger than it.
class RateModel {
 public:
  RateModel(std::size_t reports, Clock::duration window, std::size_t max_addresses)
      : reports_(reports), window_(window), max_addresses_(max_addresses) {}

  // One pass over the full history counts this address's live reports and the distinct addresses
  // that have any. Nothing is ever pruned, which is slow but leaves no bookkeeping that could hide
  // a mistake.
  bool Admit(const std::string& address, Clock::time_point now) {
    std::size_t mine = 0;
    std::set<std::string> live;
    for (const auto& [who, when] : admitted_) {
      // A report exactly one window old no longer counts: with a 60 s window, one admitted at 0 s
      // still counts at 59 s and is gone at 60 s.
      if (when + window_ <= now) continue;
      live.insert(who);
      if (who == address) ++mine;
    }
    if (mine >= reports_) return false;
    // The address bound applies only to an address with no live report; one already counted needs
    // no new place.
    if (mine == 0 && live.size() >= max_addresses_) return false;
    // Only admitted reports are recorded, so refused attempts do not prolong an address's wait.
    admitted_.emplace_back(address, now);
    return true;
  }

 private:
  const std::size_t reports_;
  const Clock::duration window_;
  const std::size_t max_addresses_;
  std::vector<std::pair<std::string, Clock::time_point>> admitted_;
};

TEST(ReportRateLimit, RandomSequencesAgreeWithTheModelAfterEveryStep) {
  constexpr int kSequences = 3000;
  constexpr int kSteps = 200;
  for (int sequence = 0; sequence < kSequences; ++sequence) {
    // The sequence number is the seed, so a failure can be replayed from the number in its
    // message.
    std::mt19937 random(sequence);
    const std::size_t reports = random() % 5;  // 0: nothing is ever admitted
    const seconds window(1 + random() % 10);
    const std::size_t max_addresses = 1 + random() % 4;
    std::vector<std::string> addresses;
    // One to six addresses meet a bound of one to four, so many sequences have more addresses than
    // places.
    for (std::size_t i = 0, count = 1 + random() % 6; i < count; ++i) addresses.push_back("10.0.0." + std::to_string(i));
    ReportRateLimit real(reports, window, max_addresses);
    RateModel model(reports, window, max_addresses);
    Clock::time_point now{};
    for (int step = 0; step < kSteps; ++step) {
      // Often the same instant, sometimes exactly a window later, sometimes a jump.
      const unsigned advance = random() % 6;
      // Time never runs backwards. A step of exactly one window lands on the expiry boundary,
      // where an off-by-one comparison would show; the remaining steps add 0 to 3 seconds.
      now += advance == 0 ? Clock::duration::zero() : advance == 1 ? Clock::duration(window) : seconds(random() % 4);
      const std::string& address = addresses[random() % addresses.size()];
      // Each side is asked exactly once per step, since asking also records the report. The first
      // disagreement ends the test, because the two histories differ from then on.
      ASSERT_EQ(real.fniAdmit(address, now), model.Admit(address, now))
          << "sequence " << sequence << " (" << reports << " per " << window.count() << " s, " << max_addresses
          << " addresses), step " << step << ", " << address;
      ASSERT_LE(real.TrackedAddresses(), max_addresses) << "sequence " << sequence << ", step " << step;
    }
  }
}

TEST(ReportRateLimit, AnAddressGetsItsShareBackAsItsReportsAgeOut) {
  ReportRateLimit limit(2, seconds(60), 10);
  const Clock::time_point start{};
  EXPECT_TRUE(limit.fniAdmit("192.0.2.1", start));
  EXPECT_TRUE(limit.fniAdmit("192.0.2.1", start + seconds(30)));
  EXPECT_FALSE(limit.fniAdmit("192.0.2.1", start + seconds(59)));
  EXPECT_TRUE(limit.fniAdmit("192.0.2.2", start + seconds(59))) << "another address has a share of its own";
  // At 60 s only the report from 30 s is still live, so one more fits. At 61 s those from 30 s and
  // 60 s fill the share of two again.
  EXPECT_TRUE(limit.fniAdmit("192.0.2.1", start + seconds(60))) << "the first report has aged out";
  EXPECT_FALSE(limit.fniAdmit("192.0.2.1", start + seconds(61)));
}

TEST(ReportRateLimit, ManyAddressesAtOnceStayWithinTheBound) {
  ReportRateLimit limit(1, seconds(60), 3);
  const Clock::time_point start{};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.fniAdmit("fd00::" + std::to_string(i), start));
  EXPECT_FALSE(limit.fniAdmit("fd00::99", start + seconds(1))) << "the table is full of live addresses";
  EXPECT_EQ(limit.TrackedAddresses(), 3u);
  EXPECT_TRUE(limit.fniAdmit("fd00::99", start + seconds(60))) << "the others have aged out";
  // Expired addresses must really leave the table, not merely be skipped: the count falls from 3
  // to the newcomer alone.
  EXPECT_EQ(limit.TrackedAddresses(), 1u);
}

}  // namespace
}  // namespace tessary
