/*
 * Works out which of the default network bounds a connection still needs, by asking libpq which
 * parameters the setting names and the environment which of libpq's variables are set. A bound is
 * left out when either names it; empty values count as not named.
 */
#include "server/store/postgres_network_bounds.h"

#include <libpq-fe.h>
#include <stdlib.h>

#include <set>
#include <string_view>

namespace tessary {
namespace {

// The parameters `conninfo` gives a value.
std::set<std::string, std::less<>> fnNamedParameters(const std::string& conninfo) {
  std::set<std::string, std::less<>> named;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), nullptr);
  if (options == nullptr) return named;
  for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    // PQconninfoParse fills in no defaults, so a value here was written in conninfo itself.
    if (option->val != nullptr && *option->val != '\0') named.insert(option->keyword);
  }
  PQconninfoFree(options);
  return named;
}

// The parameters whose libpq environment variable is set and not empty.
std::set<std::string, std::less<>> fnParametersFromEnvironment() {
  std::set<std::string, std::less<>> named;
  PQconninfoOption* options = PQconndefaults();
  if (options == nullptr) return named;
  for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    // PQconndefaults also fills val with built-in defaults, so val cannot tell what the
    // environment set; the variable itself is read instead.
    const char* value = option->envvar != nullptr ? ::getenv(option->envvar) : nullptr;
    if (value != nullptr && *value != '\0') named.insert(option->keyword);
  }
  PQconninfoFree(options);
  return named;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> fnMissingNetworkBounds(const std::string& conninfo) {
  const auto in_setting = fnNamedParameters(conninfo);
  const auto in_environment = fnParametersFromEnvironment();
  std::vector<std::pair<std::string, std::string>> missing;
  for (const PostgresBound& bound : kPostgresNetworkBounds) {
    const std::string_view keyword = bound.keyword;
    // With connect_timeout=10 in conninfo and none of the variables set, the other five bounds are
    // returned.
    if (!in_setting.contains(keyword) && !in_environment.contains(keyword)) {
      missing.emplace_back(bound.keyword, bound.value);
    }
  }
  return missing;
}

}  // namespace tessary
