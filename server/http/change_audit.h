#pragma once
// The log line that records one change of the assignments, so an administrator can see who changed
// what and when (the log adds the time).

#include <span>
#include <string>
#include <string_view>

#include "protocol/query.h"

namespace tessary {

// "Change by <client>: <endpoint> key="value" ..." with the value of each of `keys` in `query`, in
// that order. The password key shows only whether a password was given ("ouserpass=given" or
// "ouserpass=none"), never the password. Values are quoted; a '"', a '%', DEL and every control
// character in them appear as %XX, so a value cannot break the line or forge another.
std::string fnChangeAuditLine(std::string_view endpoint, std::string_view client, std::span<const std::string_view> keys,
                              const QueryParameters& query);

}  // namespace tessary
