#pragma once
// What the logon run decides for each drive before it touches it: connect it, leave it because its
// server did not answer the probe, or leave it because the run's time is up. Kept apart from the
// probing and the drive calls so the rules can be checked case by case.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// The host of a network path "\\host\share\..." ("/" is taken for "\" too), lower-cased; empty when
// the path names no host that a probe of the file-sharing port could ask: not of that form, or a
// WebDAV host ("host@SSL@443", "host@8080"), which is not reached through that port.
std::string fnShareServer(std::string_view path);

// The distinct hosts (fnShareServer) of `paths`, in order of first appearance, without empty ones.
std::vector<std::string> fnServersToProbe(const std::vector<std::string>& paths);

// What the probe found out before the run connects.
struct TProbeFindings {
  bool bProbed = false;                 // false: probing is off, every drive is attempted
  std::set<std::string> answering;      // hosts (as fnShareServer gives them) that accepted a connection
};

enum class TDriveStep {
  kConnect,            // attempt the connection, by the drive mapper's rules
  kServerUnreachable,  // its server was probed and did not answer: not attempted
  kOutOfTime,          // the run's budget is spent: not attempted
};

// The step for the drive with network path `path`. Time comes first: past the run's budget nothing
// more is attempted. A path without a probed host is attempted as it always was.
TDriveStep fnDriveStep(std::string_view path, const TProbeFindings& findings, bool bTimeLeft);

}  // namespace tessary
