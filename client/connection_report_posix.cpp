/*
 * Sends the text to syslog through a fixed "%s", so percent signs stay literal.
 */
#include "client/connection_report.h"

#include <syslog.h>

namespace tessary {

void fnReportFailedConnection(const std::string& sText) {
  openlog("TessaryCli", LOG_PID, LOG_USER);
  syslog(LOG_WARNING, "%s", sText.c_str());
  closelog();
}

}  // namespace tessary
