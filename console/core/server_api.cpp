#include "console/core/server_api.h"

#include <utility>

#include "console/core/server_name.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace

TServerApi::TServerApi(std::function<std::string()> server_name, std::chrono::milliseconds request_timeout)
    : server_name_(std::move(server_name)), options_{"TessaryManager", kConnectTimeout, request_timeout} {}

std::optional<std::string> TServerApi::fnHttpsDownload(const std::string& url) {
  connected_ = false;
  const HttpGetResult answer = fnHttpGet(url, options_);
  if (answer.outcome != HttpGetResult::Outcome::kAnswered || answer.status < 200 || answer.status > 299) {
    return std::nullopt;
  }
  connected_ = true;
  // The server declares UTF-8; whatever is not becomes U+FFFD rather than reaching a window.
  return fnReplaceInvalidUtf8(answer.body, kReplacementCharacter);
}

std::optional<std::string> TServerApi::Host() const {
  const std::optional<std::string> name = fnCheckServerName(server_name_());
  if (!name) return std::nullopt;
  return fnUrlHost(*name);
}

std::optional<std::string> TServerApi::fnReadAll() {
  const std::optional<std::string> host = Host();
  if (!host) {
    connected_ = false;
    return std::nullopt;
  }
  return fnHttpsDownload(fnReadAllUrl(*host));
}

bool TServerApi::SendChange(const std::optional<std::string>& url) {
  if (!url) {
    connected_ = false;
    return false;
  }
  const std::optional<std::string> answer = fnHttpsDownload(*url);
  return answer && fniIsDoneAnswer(*answer);
}

bool TServerApi::fnAddDrive(const NewAssignment& assignment) {
  const auto host = Host();
  return SendChange(host ? std::optional(fnAddDriveUrl(*host, assignment)) : std::nullopt);
}

bool TServerApi::fnReplay(const QueryPairs& pairs) {
  const auto host = Host();
  return SendChange(host ? std::optional(fnReplayUrl(*host, pairs)) : std::nullopt);
}

bool TServerApi::fnDeleteDrive(std::string_view id) {
  const auto host = Host();
  return SendChange(host ? std::optional(fnDeleteDriveUrl(*host, id)) : std::nullopt);
}

bool TServerApi::fnDeleteObject(std::string_view name) {
  const auto host = Host();
  return SendChange(host ? std::optional(fnDeleteObjectUrl(*host, name)) : std::nullopt);
}

bool TServerApi::fnClearStore() {
  const auto host = Host();
  return SendChange(host ? std::optional(fnClearStoreUrl(*host)) : std::nullopt);
}

bool TServerApi::fnEditDrive(std::string_view id, const NewAssignment& assignment) {
  const auto host = Host();
  return SendChange(host ? std::optional(fnEditDriveUrl(*host, id, assignment)) : std::nullopt);
}

std::optional<std::string> TServerApi::fnDrivesByUser(std::string_view user_name) {
  const std::optional<std::string> host = Host();
  if (!host) {
    connected_ = false;
    return std::nullopt;
  }
  return fnHttpsDownload(fnDrivesByUserUrl(*host, user_name));
}

}  // namespace tessary
