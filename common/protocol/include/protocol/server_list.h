#pragma once
// The setting that names the server, for the logon client and the console alike: one server, or
// several that share one store, tried in the order given.

#include <string>
#include <string_view>
#include <vector>

namespace tessary {

struct ServerList {
  std::vector<std::string> servers;  // in the setting's order, each as fnCheckServerName gives it
  std::string error;                 // empty when the setting was read; else what is wrong with it
};

// Reads a setting of server names separated by commas or blanks (characters of code 32 or less),
// blanks around a comma allowed: "fs01", "fs01,fs02", "fs01 fs02", "fs01, [fd00::2]". Each entry
// must pass fnCheckServerName. All or nothing: an empty setting, an empty entry between commas
// (or before the first, or after the last), an entry that is no host name or address, or a server
// named twice (letter case aside) gives no servers and the error, naming the entry.
ServerList fnReadServerList(std::string_view setting);

// Why `setting` is refused (fnReadServerList gives an error), as one sentence for a message box: what
// the setting must hold, then what is wrong with it.
std::string fnBadServerListText(std::string_view setting);

// The servers as a setting that fnReadServerList reads back to them: joined by ", ".
std::string fnServerListText(const std::vector<std::string>& servers);

}  // namespace tessary
