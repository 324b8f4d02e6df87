/*
 * Asks a list of servers one after the other for the drive list, with time-outs cut to what is
 * left of the run's time, and stops at the first outcome that is not passed over.
 */
#include "client/server_choice.h"

#include <algorithm>

#include "client/network_drive_list.h"
#include "system/server_failover.h"

namespace tessary {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TDownloadTimeouts fnServerTimeouts(bool bFollowed, Clock::time_point deadline) {
  // At least 1 ms, even after the deadline, so that no time-out becomes zero or negative.
  const milliseconds left = std::max(milliseconds(1), std::chrono::ceil<milliseconds>(deadline - Clock::now()));
  const TDownloadTimeouts usual;
  const TDownloadTimeouts own = bFollowed ? TDownloadTimeouts{kListedServerConnectTimeout, kListedServerAnswerTimeout}
                                          : usual;
  // With 1200 ms left, a followed server gets 1200 ms in all instead of 3000.
  return TDownloadTimeouts{std::min(own.connect, left), std::min(own.whole, left)};
}

TListAnswer fnAskServers(const std::vector<std::string>& servers, const std::string& user, Clock::time_point deadline) {
  for (std::size_t i = 0; i < servers.size(); ++i) {
    const bool followed = i + 1 < servers.size();
    const HttpGetResult answer =
        fnDownload(TQELNetworkDriveInt(user, servers[i]).fnUrl(), fnServerTimeouts(followed, deadline));
    // The last server's outcome stands as a lone server's always has; so does any, once time is up.
    if (followed && Clock::now() < deadline && fniTryNextServer(answer, RequestKind::kRead)) continue;
    return TListAnswer{servers[i], fnDownloadedText(answer)};
  }
  // Reached only for an empty list, since the last server is not followed and its turn returns.
  return {};
}

}  // namespace tessary
