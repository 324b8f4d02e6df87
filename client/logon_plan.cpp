/*
 * Works out which servers to probe and, from the findings, what to do with each drive, without
 * touching network or drives. The probe list and the later lookup both take the host from
 * fnShareServer, so their spellings match.
 */
#include "client/logon_plan.h"

#include <algorithm>

#include "text/text_rules.h"

namespace tessary {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string fnShareServer(std::string_view path) {
  const std::string trimmed = fnTrim(path);
  if (trimmed.size() < 3 || !IsSeparator(trimmed[0]) || !IsSeparator(trimmed[1])) return {};
  const std::string_view rest = std::string_view(trimmed).substr(2);
  // The nearer separator ends the host: "srv1/data\x" gives min(9, 4) = 4, so "srv1". With neither
  // present both finds give npos, and substr keeps the whole rest.
  const std::string_view host = rest.substr(0, std::min(rest.find('\\'), rest.find('/')));
  if (host.empty() || host.find('@') != std::string_view::npos) return {};
  return fnLowerAscii(host);
}

std::vector<std::string> fnServersToProbe(const std::vector<std::string>& paths) {
  std::vector<std::string> servers;
  for (const std::string& path : paths) {
    std::string server = fnShareServer(path);
    if (!server.empty() && std::find(servers.begin(), servers.end(), server) == servers.end()) {
      servers.push_back(std::move(server));
    }
  }
  return servers;
}

TDriveStep fnDriveStep(std::string_view path, const TProbeFindings& findings, bool bTimeLeft) {
  if (!bTimeLeft) return TDriveStep::kOutOfTime;
  if (!findings.bProbed) return TDriveStep::kConnect;
  const std::string server = fnShareServer(path);
  if (server.empty() || findings.answering.contains(server)) return TDriveStep::kConnect;
  return TDriveStep::kServerUnreachable;
}

}  // namespace tessary
