/*
 * Sorts the arguments in one pass into switches and server texts, then reads the single server
 * text last. The result starts as kAbout and changes only at the end, so an early return means the
 * about box. A bad switch therefore wins over a bad server list.
 */
#include "client/client_options.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "protocol/server_list.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr std::string_view kProbeSwitch = "probe:";

// The milliseconds of a switch value: decimal digits only, within 0 to kMaxProbeBudget.
std::optional<std::chrono::milliseconds> ReadProbeBudget(std::string_view value) {
  long long milliseconds = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), milliseconds);
  // A number too large for long long sets error, and trailing text as in "1500ms" leaves end short
  // of the value's end; both are refused.
  if (value.empty() || error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  if (milliseconds < 0 || milliseconds > kMaxProbeBudget.count()) return std::nullopt;
  return std::chrono::milliseconds(milliseconds);
}

}  // namespace

TClientCommandLine fnReadCommandLine(const std::vector<std::string>& arguments) {
  TClientCommandLine command;
  std::vector<std::string> servers;
  for (const std::string& argument : arguments) {
    const std::string text = fnTrim(argument);
    // An empty argument counts as a server, so "" beside a host name makes two and gives the about
    // box.
    if (text.empty() || (text.front() != '/' && text.front() != '-')) {
      servers.push_back(text);
      continue;
    }
    const std::string_view word = std::string_view(text).substr(1);
    if (word.size() < kProbeSwitch.size() || !fnEqualsIgnoreAsciiCase(word.substr(0, kProbeSwitch.size()), kProbeSwitch)) {
      return command;
    }
    const auto budget = ReadProbeBudget(word.substr(kProbeSwitch.size()));
    if (!budget) return command;
    // A repeated switch overwrites the earlier one, so the last value counts.
    command.options.probeBudget = *budget;
  }
  if (servers.size() != 1) return command;
  ServerList list = fnReadServerList(servers.front());
  if (!list.error.empty()) {
    command.kind = TClientCommandLine::TKind::kBadServerSetting;
    command.sError = "The server argument \"" + servers.front() + "\" cannot be used: " + list.error;
    return command;
  }
  command.kind = TClientCommandLine::TKind::kLogon;
  command.options.servers = std::move(list.servers);
  return command;
}

}  // namespace tessary
