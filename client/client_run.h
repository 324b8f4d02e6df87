#pragma once

#include <string>
#include <vector>

namespace tessary {

inline constexpr char kAboutCaption[] = "QEL Velmora";
inline constexpr char kAboutText[] =
    "QEL Velmora v1.0\r\r"
    "Logon client of Tessary: connects the network drives assigned to you.\r"
    "https://www.qelvelmora.example/tessary";
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;

// One logon run. `arguments` are the command-line arguments after the program's name: the server's
// host name or address (or a list of servers) and, optionally, the probe switch (fnReadCommandLine).
// With any other command line the about box is shown and nothing else happens; with a server
// argument that names no usable list an error box says what is wrong and nothing is asked.
// Otherwise the logon's drive work is done (fnRunLogon): the user's drives are asked from the first
// server that answers and, when its answer carries the token, every network drive on J: to Z: is
// removed and the listed drives whose servers answer are connected.
// Returns the exit code: kExitFailed when the server argument is wrong or the user name cannot be
// read (after showing the error or the system's text), else kExitDone, also when no server can be
// reached.
int fnRunClient(const std::vector<std::string>& arguments);

}  // namespace tessary
