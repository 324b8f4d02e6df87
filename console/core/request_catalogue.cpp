#include "console/core/request_catalogue.h"

#include <utility>

#include "protocol/url_text.h"
#include "protocol/wire.h"
#include "text/text_rules.h"

namespace tessary {

std::string fnReadAllUrl(std::string_view host) { return fnRequestUrl(host, kServerPort, kPathGetAll); }

namespace {

// The query pairs an add or edit request carries for `assignment`, encoded, without "?".
std::string AssignmentQuery(const NewAssignment& assignment) {
  const std::string name = fnLowerAscii(fnTrim(assignment.name));
  const std::string own_user = fnTrim(assignment.own_user_name);
  const bool has_own_account = !own_user.empty();
  const std::pair<std::string_view, std::string> pairs[] = {
      {kKeyType, assignment.for_group ? "1" : "0"},
      {kKeyUserName, name},
      {kKeyGroupName, name},
      {kKeyLetter, fnTrim(assignment.letter)},
      {kKeyPath, fnTrim(assignment.path)},
      {kKeyOwnAccount, has_own_account ? "1" : "0"},
      {kKeyOwnUserName, own_user},
      {kKeyOwnPassword, has_own_account ? fnTrim(assignment.own_password) : std::string()}};
  std::string query;
  for (const auto& [key, value] : pairs) {
    if (!query.empty()) query += '&';
    query += std::string(key) + "=" + fnPercentEncode(value);
  }
  return query;
}

}  // namespace

std::string fnAddDriveUrl(std::string_view host, const NewAssignment& assignment) {
  return fnRequestUrl(host, kServerPort, kPathAddDrive) + "?" + AssignmentQuery(assignment);
}

std::string fnEditDriveUrl(std::string_view host, std::string_view id, const NewAssignment& assignment) {
  return fnRequestUrl(host, kServerPort, kPathEditDrive, {{kKeyId, fnTrim(id)}}) + "&" + AssignmentQuery(assignment) +
         "&" + std::string(kKeyEnabled) + "=1&" + std::string(kKeyDeleted) + "=0";
}

std::string fnDrivesByUserUrl(std::string_view host, std::string_view user_name) {
  return fnRequestUrl(host, kServerPort, kPathDriveByUser, {{kKeyUserName, fnLowerAscii(fnTrim(user_name))}});
}

std::string fnReplayUrl(std::string_view host, const QueryPairs& pairs) {
  std::string url = fnRequestUrl(host, kServerPort, kPathAddDrive);
  char separator = '?';
  for (const auto& [key, value] : pairs) {
    url.append(1, separator).append(fnPercentEncode(key)).append("=").append(fnPercentEncode(value));
    separator = '&';
  }
  return url;
}

std::string fnDeleteDriveUrl(std::string_view host, std::string_view id) {
  return fnRequestUrl(host, kServerPort, kPathDelDrive, {{kKeyId, fnTrim(id)}});
}

std::string fnDeleteObjectUrl(std::string_view host, std::string_view name) {
  return fnRequestUrl(host, kServerPort, kPathDelObject, {{kKeyObject, fnTrim(name)}});
}

std::string fnClearStoreUrl(std::string_view host) { return fnRequestUrl(host, kServerPort, kPathClearDb); }

bool fniIsDoneAnswer(std::string_view answer) { return fnTrim(answer) == kDoneToken; }

}  // namespace tessary
