#pragma once
// Bounds on waiting for a database host that stops answering. libpq waits for the operating system's
// retries by default (minutes) when packets are dropped rather than refused, and a logon would hang
// that long instead of getting the failure answer. What the store setting or the libpq environment
// names wins over these.

#include <string>
#include <utility>
#include <vector>

namespace tessary {

struct PostgresBound {
  const char* keyword;  // libpq's connection parameter
  const char* value;
};

// connect_timeout: seconds for making a connection (TCP, TLS, authentication), as long as the
// directory's network_timeout. tcp_user_timeout: milliseconds sent data may stay unacknowledged
// before the connection is given up, which ends a statement whose host vanished. The keepalives find
// an idle kept connection whose host vanished, so that it is dropped rather than used.
inline constexpr PostgresBound kPostgresNetworkBounds[] = {
    {"connect_timeout", "5"},      {"tcp_user_timeout", "5000"}, {"keepalives", "1"},
    {"keepalives_idle", "10"},     {"keepalives_interval", "5"}, {"keepalives_count", "3"},
};

// The bounds of kPostgresNetworkBounds that neither `conninfo` (a postgresql:// address or key=value
// words) nor the libpq environment (PGCONNECT_TIMEOUT, ...) names, as keyword and value. A conninfo
// libpq cannot read gives them all: connecting with it then fails with libpq's own message.
std::vector<std::pair<std::string, std::string>> fnMissingNetworkBounds(const std::string& conninfo);

}  // namespace tessary
