#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tessary {

inline constexpr std::chrono::milliseconds kDefaultProbeBudget{1500};
inline constexpr std::chrono::milliseconds kMaxProbeBudget{10000};
inline constexpr std::chrono::milliseconds kRunBudget{10000};

// How one logon run goes, from its command line.
struct TClientOptions {
  // The servers of the server argument (fnReadServerList), asked in this order; at least one.
  std::vector<std::string> servers;
  // How long the servers of the shares are given to answer the probe; zero: no probe, every drive
  // is attempted.
  std::chrono::milliseconds probeBudget = kDefaultProbeBudget;
};

// What a command line asks of the client.
struct TClientCommandLine {
  enum class TKind {
    kAbout,             // not a logon's command line: show the about box
    kBadServerSetting,  // a logon's command line whose server argument names no usable servers
    kLogon,
  };
  TKind kind = TKind::kAbout;
  TClientOptions options;  // of kLogon
  std::string sError;      // of kBadServerSetting: what is wrong, naming the argument
};

// Reads the arguments after the program's name: exactly one server argument and, anywhere, the
// switch "/probe:MILLISECONDS" ("-" for "/", any letter case), 0 to kMaxProbeBudget. The server
// argument is one server (host name or address) or several separated by commas or blanks
// (fnReadServerList); blanks need the argument quoted, since two arguments are two servers' worth
// of command line and show the about box. kAbout for no server argument, two, an unknown switch or
// a value out of range.
TClientCommandLine fnReadCommandLine(const std::vector<std::string>& arguments);

}  // namespace tessary
