#pragma once
// The console's side of the conversation with the server: one request at a time, each on a
// connection of its own, and the connection flag that tells whether the last one got through.

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/core/request_catalogue.h"
#include "system/http_get.h"

namespace tessary {

// How long a request may take: an unreachable server ends in an error entry, never a frozen console.
inline constexpr std::chrono::milliseconds kConnectTimeout{5000};
inline constexpr std::chrono::milliseconds kRequestTimeout{30000};

class TServerApi {
 public:
  // `server_name` is asked at every request, so a name changed in the preferences applies to the
  // next one. `request_timeout` bounds each whole request, connecting included.
  explicit TServerApi(std::function<std::string()> server_name,
                      std::chrono::milliseconds request_timeout = kRequestTimeout);

  // Whether the most recent request completed with a success status (false before the first).
  bool bServerConnected() const { return connected_.load(); }

  // GETs `url` on a connection of its own. Gives the body when the whole answer arrived with a 2xx
  // status, else nullopt. Clears the connection flag first and sets it only on success. Safe to
  // call from any thread, one request at a time.
  std::optional<std::string> fnHttpsDownload(const std::string& url);

  // The read-all request: the list answer's body, or nullopt when the request failed.
  std::optional<std::string> fnReadAll();
  // The changing requests: true when the server answered the success token.
  bool fnAddDrive(const NewAssignment& assignment);
  bool fnReplay(const QueryPairs& pairs);
  bool fnDeleteDrive(std::string_view id);
  bool fnDeleteObject(std::string_view name);
  bool fnClearStore();
  bool fnEditDrive(std::string_view id, const NewAssignment& assignment);
  // The drive list answer the logon client of `user_name` would get; nullopt when the request failed.
  std::optional<std::string> fnDrivesByUser(std::string_view user_name);

 private:
  // The URL host for the current server name; nullopt when that name is not one a request can go
  // to (a failed request then, without touching the network).
  std::optional<std::string> Host() const;
  bool SendChange(const std::optional<std::string>& url);

  std::function<std::string()> server_name_;
  HttpGetOptions options_;
  std::atomic<bool> connected_{false};
};

}  // namespace tessary
