/*
 * Builds the request URLs from a host and plain values. The add and edit requests share ValuesOf,
 * which trims and normalises the given fields, and fnAssignmentQuery, which makes the query from
 * them. fnReplayUrl bypasses both and encodes its pairs without trimming or changing case, so an
 * imported line keeps the values it was read with.
 */
#include "console/core/request_catalogue.h"

#include "protocol/assignment_query.h"
#include "protocol/url_text.h"
#include "protocol/wire.h"
#include "text/text_rules.h"

namespace tessary {

std::string fnReadAllUrl(std::string_view host) { return fnRequestUrl(host, kServerPort, kPathGetAll); }

namespace {

// The fields an add or edit request carries for `assignment`, as text.
AssignmentValues ValuesOf(const NewAssignment& assignment) {
  const std::string name = fnLowerAscii(fnTrim(assignment.name));
  const std::string own_user = fnTrim(assignment.own_user_name);
  // A user name of blanks alone trims to empty and counts as no own account: ndcususr becomes "0"
  // and a password that was given is left out.
  const bool has_own_account = !own_user.empty();
  AssignmentValues values;
  values.ndtype = assignment.for_group ? "1" : "0";
  values.ndusername = name;
  values.ndgroupname = name;
  values.ndletter = fnTrim(assignment.letter);
  values.ndpath = fnTrim(assignment.path);
  values.ndcususr = has_own_account ? "1" : "0";
  values.ndcususer = own_user;
  values.ndcuspass = has_own_account ? fnTrim(assignment.own_password) : std::string();
  return values;
}

}  // namespace

std::string fnAddDriveUrl(std::string_view host, const NewAssignment& assignment) {
  return fnRequestUrl(host, kServerPort, kPathAddDrive) + "?" +
         fnAssignmentQuery(ValuesOf(assignment), AssignmentChange::kAdd);
}

std::string fnEditDriveUrl(std::string_view host, std::string_view id, const NewAssignment& assignment) {
  AssignmentValues values = ValuesOf(assignment);
  values.netdriveid = fnTrim(id);
  // Set whatever state the assignment had before, since NewAssignment carries neither flag.
  values.ndenabled = "1";
  values.nddeleted = "0";
  return fnRequestUrl(host, kServerPort, kPathEditDrive) + "?" + fnAssignmentQuery(values, AssignmentChange::kEdit);
}

std::string fnDrivesByUserUrl(std::string_view host, std::string_view user_name) {
  return fnRequestUrl(host, kServerPort, kPathDriveByUser, {{kKeyUserName, fnLowerAscii(fnTrim(user_name))}});
}

std::string fnLogonReportsUrl(std::string_view host) { return fnRequestUrl(host, kServerPort, kPathLogonReports); }

std::string fnReplayUrl(std::string_view host, const QueryPairs& pairs) {
  std::string url = fnRequestUrl(host, kServerPort, kPathAddDrive);
  // The first pair follows "?" and later ones "&": (a, 1) and (b, 2) give "?a=1&b=2", while empty
  // pairs leave the URL without a query.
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

// The whole trimmed answer must equal the token; a longer text that merely contains it does not
// count.
bool fniIsDoneAnswer(std::string_view answer) { return fnTrim(answer) == kDoneToken; }

}  // namespace tessary
