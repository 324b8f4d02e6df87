/*
 * Feeds argument lists to the command line reader and checks which of three kinds comes back: a
 * logon with its servers and probe budget, a server argument that cannot be used, or anything
 * else, which leads to the about kind. The three tables together mark the borders between these
 * kinds, so a change in parsing usually shows as a case moving from one table to another.
 */
#include "client/client_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

using std::chrono::milliseconds;

using TKind = TClientCommandLine::TKind;

// Blanks around an argument are dropped, the switch may stand before or after the servers, starts
// with a slash or a dash and ignores letter case. When it is repeated the last one wins, so
// /probe:1 followed by /probe:2 gives 2 ms. An IPv6 address loses its brackets.
TEST(ClientOptions, ServerAndProbeSwitch) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> servers;
    milliseconds probe;
  } cases[] = {
      {{"srv01"}, {"srv01"}, kDefaultProbeBudget},
      {{"  srv01 "}, {"srv01"}, kDefaultProbeBudget},
      {{"/probe:500", "srv01"}, {"srv01"}, milliseconds(500)},
      {{"srv01", "-PROBE:250"}, {"srv01"}, milliseconds(250)},
      {{"srv01", " /Probe:0 "}, {"srv01"}, milliseconds(0)},
      {{"srv01", "/probe:10000"}, {"srv01"}, milliseconds(10000)},
      {{"srv01", "/probe:1", "/probe:2"}, {"srv01"}, milliseconds(2)},
      {{"[fd00::7]"}, {"fd00::7"}, kDefaultProbeBudget},
      // Several servers in the one argument, in their order.
      {{"srv01,srv02"}, {"srv01", "srv02"}, kDefaultProbeBudget},
      {{"/probe:300", " srv02 srv01\t10.0.0.3 "}, {"srv02", "srv01", "10.0.0.3"}, milliseconds(300)},
  };
  for (const auto& c : cases) {
    const TClientCommandLine command = fnReadCommandLine(c.arguments);
    // Stops the test at the first case of the wrong kind, as its options would say nothing useful.
    ASSERT_EQ(command.kind, TKind::kLogon) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.options.servers, c.servers) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.options.probeBudget, c.probe) << ::testing::PrintToString(c.arguments);
  }
}

// A server argument that names no usable list is an error of its own, naming the argument and what
// is wrong (the reasons themselves are fnReadServerList's).
TEST(ClientOptions, AServerArgumentThatIsNoListIsAnError) {
  // The message quotes the argument without its outer blanks: " srv01, srv:2560 " is shown as
  // "srv01, srv:2560". One bad entry spoils the list, so the good srv01 is not kept either.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{""}, "The server argument \"\" cannot be used: no server is named"},
      {{"srv01,,srv02", "/probe:0"}, "The server argument \"srv01,,srv02\" cannot be used: an entry between commas is empty"},
      {{" srv01, srv:2560 "},
       "The server argument \"srv01, srv:2560\" cannot be used: \"srv:2560\" is no host name, IPv4 or IPv6 address"},
  };
  for (const auto& c : cases) {
    const TClientCommandLine command = fnReadCommandLine(c.arguments);
    EXPECT_EQ(command.kind, TKind::kBadServerSetting) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.sError, c.error);
    EXPECT_TRUE(command.options.servers.empty());
  }
}

TEST(ClientOptions, AnyOtherCommandLineIsRefused) {
  // The number must be plain digits from 0 to 10000: 10001 is just past the limit, a sign, a point
  // or an inner blank is refused, and the very long number must not wrap round into the range. A
  // switch without any server is not enough for a logon.
  const std::vector<std::string> refused[] = {
      {},
      {"srv01", "srv02"},
      // Blanks between servers only inside one argument: unquoted, they make two arguments.
      {"srv01,", "srv02"},
      {"/probe:500"},
      {"srv01", "/probe:"},
      {"srv01", "/probe"},
      {"srv01", "/probe:10001"},
      {"srv01", "/probe:-1"},
      {"srv01", "/probe:+5"},
      {"srv01", "/probe:1.5"},
      {"srv01", "/probe:99999999999999999999999"},
      {"srv01", "/probe: 500"},
      {"srv01", "/silent"},
      {"srv01", "/"},
  };
  for (const auto& arguments : refused) {
    EXPECT_EQ(fnReadCommandLine(arguments).kind, TKind::kAbout) << ::testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace tessary
