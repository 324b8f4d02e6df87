#pragma once
// Every request the console sends, as a URL, and how a change's answer is judged. The server part
// of each URL comes from fnUrlHost; every value is percent-encoded from its UTF-8 bytes.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessary {

// Keys and plain values of a query, in their order.
using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// A new assignment for the add request, as the assignment dialog gives it.
struct NewAssignment {
  bool for_group = false;  // the kind of the user or group it belongs to
  std::string name;        // that user's or group's name
  std::string letter;      // one letter, J to Z
  std::string path;
  std::string own_user_name;  // empty: no account of its own, and then no password is sent
  std::string own_password;
};

std::string fnReadAllUrl(std::string_view host);
// tipo, the name trimmed and lower-cased under both username and groupname, then letra, ruta,
// ouser ("1" when a user name remains after trimming), ousername and ouserpass, each trimmed.
std::string fnAddDriveUrl(std::string_view host, const NewAssignment& assignment);
// One line of an export file sent again (as fnReadExportFile read it): its pairs in the line's
// order, keys and values percent-encoded.
std::string fnReplayUrl(std::string_view host, const QueryPairs& pairs);
std::string fnDeleteDriveUrl(std::string_view host, std::string_view id);
std::string fnDeleteObjectUrl(std::string_view host, std::string_view name);
std::string fnClearStoreUrl(std::string_view host);
// The assignment `id` changed to `assignment`'s values (the same keys as the add request), left
// enabled and undeleted.
std::string fnEditDriveUrl(std::string_view host, std::string_view id, const NewAssignment& assignment);
// What the logon client of `user_name` would be answered (the name trimmed and lower-cased).
std::string fnDrivesByUserUrl(std::string_view host, std::string_view user_name);

// The logon reports the server keeps.
std::string fnLogonReportsUrl(std::string_view host);

// Whether a changing request's answer is the success token, once trimmed (case counts).
bool fniIsDoneAnswer(std::string_view answer);

}  // namespace tessary
