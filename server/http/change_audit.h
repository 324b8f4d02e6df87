#pragma once
// The log line that records one change of the assignments, so an administrator can see who changed
// what and when (the log adds the time).

#include <span>
#include <string>
#include <string_view>

#include "protocol/query.h"

namespace tessary {

// `text` with a '"', a '%', DEL and every control character as %XX, so that text from outside (a
// value, a client's name) can neither break a log line nor forge another.
std::string fnEscapedForLog(std::string_view text);

// Who made a change, for the log: "<address>", or "<principal> (<address>)" for a client that
// proved its name with a ticket (the principal escaped as fnEscapedForLog).
std::string fnCallerText(std::string_view address, std::string_view principal);

// "Change by <client>: <endpoint> key="value" ..." with the value of each of `keys` in `query`, in
// that order. The password key shows only whether a password was given ("ouserpass=given" or
// "ouserpass=none"), never the password. Values are quoted and escaped as fnEscapedForLog.
std::string fnChangeAuditLine(std::string_view endpoint, std::string_view client, std::span<const std::string_view> keys,
                              const QueryParameters& query);

}  // namespace tessary
