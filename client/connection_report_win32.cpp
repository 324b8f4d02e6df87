#include "client/connection_report.h"

#include <windows.h>

namespace tessary {

void fnReportFailedConnection(const std::string& sText) {
  // Without a registered message file the event viewer shows the text as the event's insertion
  // string; registering one would need administrator rights the logon client does not have.
  HANDLE source = RegisterEventSourceA(nullptr, "TessaryCli");
  if (source == nullptr) return;
  const char* strings[] = {sText.c_str()};
  ReportEventA(source, EVENTLOG_WARNING_TYPE, 0, 1, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(source);
}

}  // namespace tessary
