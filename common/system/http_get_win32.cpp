#include "system/http_get.h"

#include <windows.h>
#include <wininet.h>

#include "system/wide_text_win32.h"

namespace tessary {
namespace {

// Closes a WinInet handle when it goes out of scope.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
  ~InternetHandle() {
    if (handle_ != nullptr) InternetCloseHandle(handle_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_;
};

void SetTimeout(HINTERNET handle, DWORD option, std::chrono::milliseconds timeout) {
  if (timeout.count() <= 0) return;
  DWORD value = static_cast<DWORD>(timeout.count());
  InternetSetOptionA(handle, option, &value, sizeof value);
}

HttpGetResult Failure(HttpGetResult result, DWORD error) {
  result.outcome = error == ERROR_INTERNET_TIMEOUT ? HttpGetResult::Outcome::kTimedOut : result.outcome;
  // WinInet's own codes have their texts in wininet.dll, not in the system's table.
  result.error = fnSystemErrorText(error);
  return result;
}

}  // namespace

HttpGetResult fnHttpGet(const std::string& url, const HttpGetOptions& options) {
  HttpGetResult result;
  const InternetHandle root(InternetOpenA(options.user_agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (root.get() == nullptr) return Failure(std::move(result), GetLastError());
  SetTimeout(root.get(), INTERNET_OPTION_CONNECT_TIMEOUT, options.connect_timeout);
  SetTimeout(root.get(), INTERNET_OPTION_SEND_TIMEOUT, options.total_timeout);
  SetTimeout(root.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, options.total_timeout);
  // No flags: the WinInet cache may answer and no reload is forced. Declared after the root handle,
  // so the URL handle is closed first.
  const InternetHandle request(InternetOpenUrlA(root.get(), url.c_str(), nullptr, 0, 0, 0));
  if (request.get() == nullptr) return Failure(std::move(result), GetLastError());

  DWORD status = 0;
  DWORD status_size = sizeof status;
  if (HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &status_size, nullptr)) {
    result.status = status;
  }
  char buffer[1024];
  DWORD received = 0;
  while (true) {
    if (!InternetReadFile(request.get(), buffer, sizeof buffer, &received)) {
      result.outcome = HttpGetResult::Outcome::kBroken;
      return Failure(std::move(result), GetLastError());
    }
    if (received == 0) break;
    result.body.append(buffer, received);
    received = 0;
  }
  result.outcome = HttpGetResult::Outcome::kAnswered;
  return result;
}

}  // namespace tessary
