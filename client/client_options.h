#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

inline constexpr std::chrono::milliseconds kDefaultProbeBudget{1500};
inline constexpr std::chrono::milliseconds kMaxProbeBudget{10000};
inline constexpr std::chrono::milliseconds kRunBudget{10000};

// How one logon run goes, from its command line.
struct TClientOptions {
  std::string sServer;  // trimmed
  // How long the servers of the shares are given to answer the probe; zero: no probe, every drive
  // is attempted.
  std::chrono::milliseconds probeBudget = kDefaultProbeBudget;
};

// Reads the arguments after the program's name: exactly one server (host name or address) and,
// anywhere, the switch "/probe:MILLISECONDS" ("-" for "/", any letter case), 0 to kMaxProbeBudget.
// nullopt for any other command line: no server, two, an unknown switch or a value out of range.
std::optional<TClientOptions> fnReadClientOptions(const std::vector<std::string>& arguments);

}  // namespace tessary
