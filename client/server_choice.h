#pragma once
// Which server of the client's list gives the drive list: each is asked in turn, in the list's
// order, until one answers; the logon's report then goes to that one.

#include <chrono>
#include <string>
#include <vector>

#include "client/http_download.h"

namespace tessary {

// How long a server with others after it in the list is given for its whole answer once it has
// accepted the connection. A logon lookup takes milliseconds; a server that accepts and then says
// nothing (hung, or its connections queued unserved) must leave the next one time within the run's
// budget.
inline constexpr std::chrono::milliseconds kListedServerAnswerTimeout{3000};

// The time-outs of the request to one server of the list, none reaching past `deadline`. A server
// with others after it (`bFollowed`) gets kListedServerConnectTimeout to connect and
// kListedServerAnswerTimeout in all; the last one (or the only one) the download's usual ones.
TDownloadTimeouts fnServerTimeouts(bool bFollowed, std::chrono::steady_clock::time_point deadline);

// The answer that the run goes by.
struct TListAnswer {
  std::string sServer;  // the server asked last, the one the logon's report goes to
  std::string sText;    // its answer as fnHttpsDownload gives it (empty when it gave none)
};

// Asks `servers` in order for `user`'s drive list (TQELNetworkDriveInt::fnUrl), each within
// fnServerTimeouts, and takes the first outcome that fniTryNextServer does not pass over (a read):
// a server that cannot be reached, breaks off or times out, or answers with a 5xx status, leaves it
// to the next one; any other answer is that server's, a failure answer included. The last server's
// outcome is taken whatever it is, and so is the outcome in hand once `deadline` has passed.
TListAnswer fnAskServers(const std::vector<std::string>& servers, const std::string& user,
                         std::chrono::steady_clock::time_point deadline);

}  // namespace tessary
