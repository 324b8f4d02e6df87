#include "client/http_download.h"

#include <windows.h>
#include <wininet.h>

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

}  // namespace

std::string fnHttpsDownload(const std::string& sUrl) {
  const TInternetHandle root(InternetOpenA("TessaryCli", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (root.get() == nullptr) return {};
  // No flags: the WinInet cache may answer and no reload is forced. Declared after the root handle,
  // so the URL handle is closed first.
  const TInternetHandle url(InternetOpenUrlA(root.get(), sUrl.c_str(), nullptr, 0, 0, 0));
  if (url.get() == nullptr) return {};

  std::string body;
  char buffer[1024];
  DWORD received = 0;
  // A failed read delivers 0 bytes too and ends the loop.
  while (InternetReadFile(url.get(), buffer, sizeof buffer, &received) && received > 0) {
    body.append(buffer, received);
    received = 0;
  }
  return fnUtf8ToAnsi(body);
}

}  // namespace tessary
