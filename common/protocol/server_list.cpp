/*
 * Reads a setting of server names into a checked list, and writes a list or a refusal as text.
 * Reading first cuts the setting at commas and each piece at blanks, then checks the entries in
 * order and stops at the first bad one. The message for a refused setting comes from reading it
 * again, so both give the same reason.
 */
#include "protocol/server_list.h"

#include <algorithm>
#include <optional>

#include "protocol/server_name.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

// The cast matters where char is signed: bytes above 127 would be negative there and count as
// blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

ServerList Refused(std::string error) { return ServerList{{}, std::move(error)}; }

// The names of one piece between commas, split at blanks.
std::vector<std::string> NamesIn(std::string_view piece) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < piece.size();) {
    if (IsBlank(piece[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < piece.size() && !IsBlank(piece[end])) ++end;
    names.emplace_back(piece.substr(i, end - i));
    i = end;
  }
  return names;
}

}  // namespace

ServerList fnReadServerList(std::string_view setting) {
  std::vector<std::string> entries;
  // Without a comma, a blank setting is reported as naming no server, not as an empty entry.
  const bool has_comma = setting.find(',') != std::string_view::npos;
  bool empty_entry = false;
  // `start` may equal the size, so that a final comma yields one more, empty piece: in "fs01," the
  // comma is at 4 and the next start is 5, the size. Without a final comma, start ends at size + 1
  // and the loop stops.
  for (std::size_t start = 0; start <= setting.size();) {
    const std::size_t comma = std::min(setting.find(',', start), setting.size());
    const std::vector<std::string> names = NamesIn(setting.substr(start, comma - start));
    if (names.empty() && has_comma) empty_entry = true;
    entries.insert(entries.end(), names.begin(), names.end());
    start = comma + 1;
  }
  if (empty_entry) return Refused("an entry between commas is empty");
  if (entries.empty()) return Refused("no server is named");
  ServerList list;
  for (const std::string& entry : entries) {
    std::optional<std::string> name = fnCheckServerName(entry);
    if (!name) return Refused("\"" + entry + "\" is no host name, IPv4 or IPv6 address");
    // Compared in the checked form, so "[fd00::2]" and "FD00::2" count as one server.
    const std::string key = fnLowerAscii(*name);
    const bool twice = std::any_of(list.servers.begin(), list.servers.end(),
                                   [&key](const std::string& named) { return fnLowerAscii(named) == key; });
    // Returning here drops the servers gathered so far, which keeps a refused list empty.
    if (twice) return Refused("\"" + entry + "\" is named twice");
    list.servers.push_back(std::move(*name));
  }
  return list;
}

// Meant for a setting that was refused; for an accepted one the reason after the colon would be
// empty.
std::string fnBadServerListText(std::string_view setting) {
  return "The server must be a host name, an IPv4 address or an IPv6 address, or several of them separated by "
         "commas: " + fnReadServerList(setting).error + ".";
}

std::string fnServerListText(const std::vector<std::string>& servers) {
  std::string text;
  for (const std::string& server : servers) text += (text.empty() ? "" : ", ") + server;
  return text;
}

}  // namespace tessary
