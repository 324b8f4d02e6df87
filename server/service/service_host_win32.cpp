// The Service Control Manager: /install registers the service (own process, automatic start, normal
// error severity, LocalSystem, not interactive, no dependencies); the run hands the start and stop
// steps to the SCM's dispatcher. Stop and pause are accepted; pausing only changes the state shown.

#include <windows.h>

#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "server/service/service_host.h"
#include "system/wide_text_win32.h"

namespace tessary {
namespace {

constexpr DWORD kWaitHintMs = 5000;

struct ServiceHandleCloser {
  void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

[[noreturn]] void fnThrowLastError() { throw std::runtime_error(fnSystemErrorText(GetLastError())); }

// The error goes to the Windows event log under the service's name.
void fnLogEvent(const std::string& text) {
  const std::wstring source = fnWideFromUtf8(kServiceName);
  const HANDLE event_source = RegisterEventSourceW(nullptr, source.c_str());
  if (event_source == nullptr) return;
  const std::wstring wide = fnWideFromUtf8(text);
  LPCWSTR strings[] = {wide.c_str()};
  ReportEventW(event_source, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(event_source);
}

std::wstring fnProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) fnThrowLastError();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

ServiceHandle fnOpenServiceManager() {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) fnThrowLastError();
  return manager;
}

// What the dispatcher's callbacks reach; set by fnRunService for the one service of the process.
struct RunningService {
  const ServiceSteps* steps = nullptr;
  HANDLE stop_event = nullptr;
  SERVICE_STATUS_HANDLE status_handle = nullptr;
  std::mutex status_mutex;  // the control handler and the service thread both report
  SERVICE_STATUS status{};
  bool failed = false;
};
RunningService g_service;

bool fnIsPending(DWORD state) {
  return state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING || state == SERVICE_PAUSE_PENDING ||
         state == SERVICE_CONTINUE_PENDING;
}

void fnReportState(DWORD state, DWORD exit_code = NO_ERROR) {
  std::lock_guard lock(g_service.status_mutex);
  SERVICE_STATUS& status = g_service.status;
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING || state == SERVICE_STOPPED)
                                  ? 0
                                  : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
  status.dwWin32ExitCode = exit_code;
  status.dwServiceSpecificExitCode = 0;
  status.dwWaitHint = fnIsPending(state) ? kWaitHintMs : 0;
  status.dwCheckPoint = fnIsPending(state) ? status.dwCheckPoint + 1 : 0;
  SetServiceStatus(g_service.status_handle, &status);
}

DWORD WINAPI fnControlHandler(DWORD control, DWORD /*event_type*/, LPVOID /*event_data*/, LPVOID /*context*/) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
      fnReportState(SERVICE_STOP_PENDING);
      SetEvent(g_service.stop_event);
      return NO_ERROR;
    case SERVICE_CONTROL_PAUSE:
      // Only the control thread would rest; HTTP keeps answering.
      fnReportState(SERVICE_PAUSE_PENDING);
      fnReportState(SERVICE_PAUSED);
      return NO_ERROR;
    case SERVICE_CONTROL_CONTINUE:
      fnReportState(SERVICE_CONTINUE_PENDING);
      fnReportState(SERVICE_RUNNING);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE: {
      DWORD current = 0;
      {
        std::lock_guard lock(g_service.status_mutex);
        current = g_service.status.dwCurrentState;
      }
      fnReportState(current);
      return NO_ERROR;
    }
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

// The service's control thread: start, wait for the stop request, stop.
void WINAPI fnServiceMainW(DWORD /*argc*/, LPWSTR* /*argv*/) {
  const std::wstring name = fnWideFromUtf8(kServiceName);
  g_service.status_handle = RegisterServiceCtrlHandlerExW(name.c_str(), fnControlHandler, nullptr);
  if (g_service.status_handle == nullptr) {
    fnLogEvent(fnSystemErrorText(GetLastError()));
    g_service.failed = true;
    return;
  }
  fnReportState(SERVICE_START_PENDING);
  try {
    g_service.steps->start();
  } catch (const std::exception& error) {
    fnLogEvent(std::string("Service failed on start: ") + error.what());
    g_service.failed = true;
    fnReportState(SERVICE_STOPPED, ERROR_EXCEPTION_IN_SERVICE);
    return;
  }
  fnReportState(SERVICE_RUNNING);

  WaitForSingleObject(g_service.stop_event, INFINITE);
  try {
    g_service.steps->stop();
  } catch (const std::exception& error) {
    fnLogEvent(std::string("Service failed on stop: ") + error.what());
    g_service.failed = true;
  }
  fnReportState(SERVICE_STOPPED);
}

}  // namespace

void fnInstallService() {
  const ServiceHandle manager = fnOpenServiceManager();
  // Quoted, so that a folder name with a blank cannot be read as another program.
  const std::wstring command = L"\"" + fnProgramPath() + L"\"";
  const std::wstring name = fnWideFromUtf8(kServiceName);
  const std::wstring display_name = fnWideFromUtf8(kServiceDisplayName);
  const ServiceHandle service(CreateServiceW(manager.get(), name.c_str(), display_name.c_str(), SERVICE_ALL_ACCESS,
                                             SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                             command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
  if (!service) fnThrowLastError();
}

void fnUninstallService() {
  const ServiceHandle manager = fnOpenServiceManager();
  const std::wstring name = fnWideFromUtf8(kServiceName);
  const ServiceHandle service(OpenServiceW(manager.get(), name.c_str(), SERVICE_ALL_ACCESS));
  if (!service) fnThrowLastError();
  if (!DeleteService(service.get())) fnThrowLastError();
}

void fnReportToServiceManager(const std::string& line) { fnLogEvent(line); }

int fnRunService(const ServiceSteps& steps) {
  g_service.steps = &steps;
  g_service.stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (g_service.stop_event == nullptr) {
    fnLogEvent(fnSystemErrorText(GetLastError()));
    return 1;
  }
  std::wstring name = fnWideFromUtf8(kServiceName);
  SERVICE_TABLE_ENTRYW table[] = {{name.data(), fnServiceMainW}, {nullptr, nullptr}};
  // Started by hand rather than by the SCM, the dispatcher cannot connect and says why.
  const bool dispatched = StartServiceCtrlDispatcherW(table) != FALSE;
  if (!dispatched) fnLogEvent(fnSystemErrorText(GetLastError()));
  CloseHandle(g_service.stop_event);
  return (dispatched && !g_service.failed) ? 0 : 1;
}

}  // namespace tessary
