#pragma once
// The console's server client: one object that knows the server's name, sends each request
// through its transport (one at a time, each on a connection of its own), judges the answer, and
// keeps the connection flag that tells whether the last request got through.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/request_catalogue.h"
#include "console/core/request_outcome.h"
#include "console/core/transport.h"

namespace tessary {

class TServerApi {
 public:
  // `server_name` is asked at every request, so a name changed in the preferences applies to the
  // next one. It names one server or several of one store (fnReadServerList): a request goes to the
  // server in use, and when that one cannot be reached (fniTryNextServer) on to the others, in the
  // list's order after it and then from the top. The server that answers is then in use, until a
  // request cannot reach it. A server with others left to try gets kListedServerConnectTimeout to
  // accept the connection, the last one kConnectTimeout. Without a transport the real one
  // (THttpTransport) is used.
  explicit TServerApi(std::function<std::string()> server_name, std::unique_ptr<TTransport> transport = nullptr);

  // Whether the most recent request completed with a success status (false before the first).
  bool bServerConnected() const { return connected_.load(); }

  // The server that answered the most recent request that got an answer; empty before the first.
  // Any thread.
  std::string ServerInUse() const;

  // Any thread: ends the running request at once (it fails as cancelled), and fails every later
  // one unsent until fnAllowRequests. A front end calls fnAllowRequests before each command.
  void fnCancelRequests() { cancel_.fnCancel(); }
  void fnAllowRequests() { cancel_.fnReset(); }

  // One function per request. Reads succeed on a 2xx status (their body is the answer); changes
  // when the answer is the success token as well.
  RequestResult fnReadAll();
  RequestResult fnAddDrive(const NewAssignment& assignment);
  RequestResult fnReplay(const QueryPairs& pairs);
  RequestResult fnDeleteDrive(std::string_view id);
  RequestResult fnDeleteObject(std::string_view name);
  RequestResult fnClearStore();
  RequestResult fnEditDrive(std::string_view id, const NewAssignment& assignment);
  // The drive list answer the logon client of `user_name` would get.
  RequestResult fnDrivesByUser(std::string_view user_name);
  // The logon reports the server keeps. Leaves the connection flag alone: a server that keeps no
  // reports is no server that cannot be reached.
  RequestResult fnLogonReports();

 private:
  // Sends the URL that `url_for` builds for the current server's URL host. With `bSetsFlag`, clears
  // the connection flag first and sets it only on a 2xx answer.
  RequestResult Send(ServerRequest request, const std::function<std::string(std::string_view host)>& url_for,
                     bool bSetsFlag = true);

  // The servers of `servers` in the order a request tries them: the one in use first.
  std::vector<std::string> AttemptOrder(const std::vector<std::string>& servers) const;

  std::function<std::string()> server_name_;
  std::unique_ptr<TTransport> transport_;
  TCancelSignal cancel_;
  std::atomic<bool> connected_{false};
  mutable std::mutex in_use_mutex_;
  std::string in_use_;
};

}  // namespace tessary
