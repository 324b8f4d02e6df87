#include "client/http_download.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>

#include "client/ansi_text.h"

namespace tessary {
namespace {

// Closes a WinInet handle when it goes out of scope.
class TInternetHandle {
 public:
  explicit TInternetHandle(HINTERNET handle) : handle_(handle) {}
  ~TInternetHandle() {
    if (handle_ != nullptr) InternetCloseHandle(handle_);
  }
  TInternetHandle(const TInternetHandle&) = delete;
  TInternetHandle& operator=(const TInternetHandle&) = delete;
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_;
};

bool SetTimeout(HINTERNET handle, DWORD option, std::chrono::milliseconds value) {
  DWORD milliseconds = static_cast<DWORD>(std::max<std::chrono::milliseconds::rep>(value.count(), 1));
  return InternetSetOptionA(handle, option, &milliseconds, sizeof milliseconds) != FALSE;
}

}  // namespace

std::string fnHttpsDownload(const std::string& sUrl, TDownloadTimeouts timeouts) {
  const auto deadline = std::chrono::steady_clock::now() + timeouts.whole;
  const TInternetHandle root(InternetOpenA("TessaryCli", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (root.get() == nullptr) return {};
  // WinInet's time-outs hold for one step each; the options on the root handle bound the steps of
  // opening the URL, and each read below gets what is left of the whole.
  if (!SetTimeout(root.get(), INTERNET_OPTION_CONNECT_TIMEOUT, timeouts.connect) ||
      !SetTimeout(root.get(), INTERNET_OPTION_SEND_TIMEOUT, timeouts.whole) ||
      !SetTimeout(root.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, timeouts.whole)) {
    return {};
  }
  // No flags: the WinInet cache may answer and no reload is forced. Declared after the root handle,
  // so the URL handle is closed first. Opening it connects, sends and waits for the header.
  const TInternetHandle url(InternetOpenUrlA(root.get(), sUrl.c_str(), nullptr, 0, 0, 0));
  if (url.get() == nullptr) return {};

  std::string body;
  char buffer[1024];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A body cut short by the clock is not an answer.
    if (left.count() <= 0 || !SetTimeout(url.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, left)) return {};
    DWORD received = 0;
    if (!InternetReadFile(url.get(), buffer, sizeof buffer, &received)) {
      if (GetLastError() == ERROR_INTERNET_TIMEOUT) return {};
      break;  // a failed read ends the body, as an empty one does
    }
    if (received == 0) break;
    body.append(buffer, received);
  }
  return fnUtf8ToAnsi(body);
}

}  // namespace tessary
