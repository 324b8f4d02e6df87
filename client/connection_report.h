#pragma once

#include <string>

namespace tessary {

// Records `sText`, the account of a drive that could not be connected, where an administrator finds
// it without the user seeing anything: a warning in the Application event log (source "TessaryCli")
// on Windows, a warning to syslog on Linux. Never raises; a report that cannot be made is dropped.
void fnReportFailedConnection(const std::string& sText);

}  // namespace tessary
