#include "client/client_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

using std::chrono::milliseconds;

TEST(ClientOptions, ServerAndProbeSwitch) {
  const struct {
    std::vector<std::string> arguments;
    std::string server;
    milliseconds probe;
  } cases[] = {
      {{"srv01"}, "srv01", kDefaultProbeBudget},
      {{"  srv01 "}, "srv01", kDefaultProbeBudget},
      {{"/probe:500", "srv01"}, "srv01", milliseconds(500)},
      {{"srv01", "-PROBE:250"}, "srv01", milliseconds(250)},
      {{"srv01", " /Probe:0 "}, "srv01", milliseconds(0)},
      {{"srv01", "/probe:10000"}, "srv01", milliseconds(10000)},
      {{"srv01", "/probe:1", "/probe:2"}, "srv01", milliseconds(2)},
      // An empty argument is the server, as ever: the request then finds nothing.
      {{""}, "", kDefaultProbeBudget},
  };
  for (const auto& c : cases) {
    const auto options = fnReadClientOptions(c.arguments);
    ASSERT_TRUE(options.has_value()) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options->sServer, c.server) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options->probeBudget, c.probe) << ::testing::PrintToString(c.arguments);
  }
}

TEST(ClientOptions, AnyOtherCommandLineIsRefused) {
  const std::vector<std::string> refused[] = {
      {},
      {"srv01", "srv02"},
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
    EXPECT_FALSE(fnReadClientOptions(arguments).has_value()) << ::testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace tessary
