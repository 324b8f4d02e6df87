/*
 * Sends the console's requests and turns each answer into one RequestResult. The public functions
 * differ in the request they name and the URL builder they pass; Send does the rest: it reads the
 * server setting, tries the servers in turn, then judges transport outcome, HTTP status and, for a
 * change, the body, stopping at the first fault. Between requests the object remembers the
 * connection flag, the server that last answered, which is tried first next time, and the cancel
 * signal, which stays set until it is reset.
 */
#include "console/core/server_api.h"

#include <algorithm>
#include <utility>

#include "protocol/server_list.h"
#include "protocol/server_name.h"
#include "system/server_failover.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";

// 204 counts as success and 503 as a server error, while 302 and 404 both fall through to
// kOtherStatus.
RequestFault FaultOfStatus(unsigned status) {
  if (status >= 200 && status <= 299) return RequestFault::kNone;
  if (status == 401) return RequestFault::kNotSignedIn;
  if (status == 403) return RequestFault::kForbidden;
  if (status >= 500 && status <= 599) return RequestFault::kServerError;
  return RequestFault::kOtherStatus;
}

// Expects the body of a 2xx answer; an answer that is blank once trimmed means the change was not
// made, any other text without the token is malformed.
RequestFault FaultOfChangeAnswer(std::string_view body) {
  if (fniIsDoneAnswer(body)) return RequestFault::kNone;
  return fnTrim(body).empty() ? RequestFault::kNotDone : RequestFault::kMalformed;
}

}  // namespace

TServerApi::TServerApi(std::function<std::string()> server_name, std::unique_ptr<TTransport> transport)
    : server_name_(std::move(server_name)),
      transport_(transport ? std::move(transport) : std::make_unique<THttpTransport>()) {}

RequestResult TServerApi::Send(ServerRequest request, const std::function<std::string(std::string_view)>& url_for,
                               bool bSetsFlag) {
  // Cleared before the first step that can fail, so a bad server setting, a cancel or an error
  // status all leave it false.
  if (bSetsFlag) connected_ = false;
  RequestResult result;
  result.request = request;
  const ServerList list = fnReadServerList(server_name_());
  if (!list.error.empty()) {
    result.fault = RequestFault::kNoServerName;
    return result;
  }
  const std::vector<std::string> order = AttemptOrder(list.servers);
  const RequestKind kind = fniIsChange(request) ? RequestKind::kChange : RequestKind::kRead;
  std::optional<HttpGetResult> answer;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // With three servers the first two get kListedServerConnectTimeout and the third
    // kConnectTimeout; a single server gets kConnectTimeout at once.
    const bool followed = i + 1 < order.size();
    // The signal is checked before every attempt, so a cancel between two servers keeps the next
    // one from being asked.
    answer = cancel_.fniCancelled() ? std::nullopt
                                    : transport_->fnGet(url_for(fnUrlHost(order[i])),
                                                        followed ? kListedServerConnectTimeout : kConnectTimeout, cancel_);
    // Any HTTP answer counts, a 500 too: the server was reached. The lock covers just this write,
    // since ServerInUse may read the name from another thread.
    if (answer && answer->outcome == HttpGetResult::Outcome::kAnswered) {
      const std::lock_guard lock(in_use_mutex_);
      in_use_ = order[i];
    }
    // Whether it is a change or a read is passed along, as the decision to ask another server may
    // depend on it. After the loop, `answer` holds the last attempt's result, or nothing when that
    // was cancelled.
    if (!answer || !followed || !fniTryNextServer(*answer, kind)) break;
  }
  if (!answer) {
    result.fault = RequestFault::kCancelled;
    return result;
  }
  switch (answer->outcome) {
    case HttpGetResult::Outcome::kAnswered: break;
    case HttpGetResult::Outcome::kUnreachable: result.fault = RequestFault::kUnreachable; break;
    case HttpGetResult::Outcome::kTimedOut: result.fault = RequestFault::kTimedOut; break;
    case HttpGetResult::Outcome::kBroken: result.fault = RequestFault::kBroken; break;
  }
  if (!result.fniDone()) {
    result.detail = answer->error;
    return result;
  }
  result.status = answer->status;
  // The server declares UTF-8; whatever is not becomes U+FFFD rather than reaching a window.
  result.body = fnReplaceInvalidUtf8(answer->body, kReplacementCharacter);
  result.fault = FaultOfStatus(answer->status);
  if (!result.fniDone()) return result;
  // Set before the body is judged: a change answered 200 with an empty body is reported as
  // kNotDone, yet the connection counts as good.
  if (bSetsFlag) connected_ = true;
  if (fniIsChange(request)) result.fault = FaultOfChangeAnswer(result.body);
  return result;
}

std::string TServerApi::ServerInUse() const {
  const std::lock_guard lock(in_use_mutex_);
  return in_use_;
}

std::vector<std::string> TServerApi::AttemptOrder(const std::vector<std::string>& servers) const {
  std::vector<std::string> order = servers;
  const std::string in_use = ServerInUse();
  const auto found = std::find(order.begin(), order.end(), in_use);
  // With a, b, c listed and b in use the order becomes b, c, a. A name that is empty or no longer
  // listed leaves the list's own order.
  if (found != order.end()) std::rotate(order.begin(), found, order.end());
  return order;
}

RequestResult TServerApi::fnReadAll() { return Send(ServerRequest::kReadAll, fnReadAllUrl); }

RequestResult TServerApi::fnAddDrive(const NewAssignment& assignment) {
  // Capturing by reference is enough, because Send calls the builder only before it returns, once
  // per server tried.
  return Send(ServerRequest::kAddDrive, [&](std::string_view host) { return fnAddDriveUrl(host, assignment); });
}

RequestResult TServerApi::fnReplay(const QueryPairs& pairs) {
  return Send(ServerRequest::kReplay, [&](std::string_view host) { return fnReplayUrl(host, pairs); });
}

RequestResult TServerApi::fnDeleteDrive(std::string_view id) {
  return Send(ServerRequest::kDeleteDrive, [&](std::string_view host) { return fnDeleteDriveUrl(host, id); });
}

RequestResult TServerApi::fnDeleteObject(std::string_view name) {
  return Send(ServerRequest::kDeleteObject, [&](std::string_view host) { return fnDeleteObjectUrl(host, name); });
}

RequestResult TServerApi::fnClearStore() { return Send(ServerRequest::kClearStore, fnClearStoreUrl); }

RequestResult TServerApi::fnEditDrive(std::string_view id, const NewAssignment& assignment) {
  return Send(ServerRequest::kEditDrive, [&](std::string_view host) { return fnEditDriveUrl(host, id, assignment); });
}

RequestResult TServerApi::fnDrivesByUser(std::string_view user_name) {
  return Send(ServerRequest::kDrivesByUser,
              [&](std::string_view host) { return fnDrivesByUserUrl(host, user_name); });
}

RequestResult TServerApi::fnLogonReports() {
  return Send(ServerRequest::kLogonReports, fnLogonReportsUrl, false);
}

}  // namespace tessary
