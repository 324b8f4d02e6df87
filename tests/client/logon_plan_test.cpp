/*
 * Checks the decisions made before a drive is connected, using plain values and no network. A path
 * yields the server to probe, the paths together yield the list of servers without repeats, and
 * the findings of the probe plus the time left decide the step for each drive. An empty server
 * name means there is nothing to probe, and such a drive is connected while time remains.
 */
#include "client/logon_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

TEST(LogonPlan, ShareServerIsTheHostOfAUncPath) {
  // The host is trimmed and lower-cased, and slashes count as backslashes. A single leading
  // separator or an empty host gives no server.
  const struct {
    std::string path;
    std::string server;
  } cases[] = {
      {"\\\\files\\k", "files"},
      {"\\\\Files.Example.ORG\\Share\\Sub", "files.example.org"},
      {"  \\\\192.0.2.7\\k  ", "192.0.2.7"},
      {"//files/k", "files"},
      {"\\\\files", "files"},
      {"\\\\files/k\\x", "files"},
      {"\\\\fd00--7.ipv6-literal.net\\k", "fd00--7.ipv6-literal.net"},
      // WebDAV is reached over HTTP, not the file-sharing port: never probed.
      {"\\\\files@SSL@443\\DavWWWRoot", ""},
      {"\\\\files@8080\\dav", ""},
      {"\\\\\\k", ""},
      {"\\\\", ""},
      {"\\files\\k", ""},
      {"K:\\data", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fnShareServer(c.path), c.server) << c.path;
}

TEST(LogonPlan, EachServerIsProbedOnce) {
  // The order is that of first appearance: b comes first, A is stored as a, and the later a and b
  // add nothing. The local path and the WebDAV path have no server to probe.
  EXPECT_EQ(fnServersToProbe({"\\\\b\\1", "\\\\A\\2", "K:\\local", "\\\\a\\3", "\\\\b\\4", "\\\\c@SSL\\5"}),
            (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(fnServersToProbe({}), std::vector<std::string>{});
}

TEST(LogonPlan, StepOfEachDrive) {
  const TProbeFindings off{};
  const TProbeFindings probed{true, {"live", "192.0.2.7"}};
  // Time is weighed before the findings: once it is up, even the server that answered gives
  // kOutOfTime.
  const struct {
    const char* what;
    std::string path;
    const TProbeFindings& findings;
    bool timeLeft;
    TDriveStep step;
  } cases[] = {
      {"server answered", "\\\\live\\k", probed, true, TDriveStep::kConnect},
      {"server answered, any letter case", "\\\\LIVE\\k", probed, true, TDriveStep::kConnect},
      {"address that answered", "\\\\192.0.2.7\\k", probed, true, TDriveStep::kConnect},
      {"server silent", "\\\\dead\\k", probed, true, TDriveStep::kServerUnreachable},
      {"no host to probe", "K:\\local", probed, true, TDriveStep::kConnect},
      {"WebDAV is not probed", "\\\\dead@SSL\\dav", probed, true, TDriveStep::kConnect},
      {"probing off", "\\\\dead\\k", off, true, TDriveStep::kConnect},
      {"time up, server answered", "\\\\live\\k", probed, false, TDriveStep::kOutOfTime},
      {"time up, server silent", "\\\\dead\\k", probed, false, TDriveStep::kOutOfTime},
      {"time up, probing off", "\\\\dead\\k", off, false, TDriveStep::kOutOfTime},
  };
  for (const auto& c : cases) EXPECT_EQ(fnDriveStep(c.path, c.findings, c.timeLeft), c.step) << c.what;
}

}  // namespace
}  // namespace tessary
