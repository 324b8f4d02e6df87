#include "system/http_get.h"

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <memory>

#include "system/wide_text_win32.h"

namespace tessary {
namespace {

// WinInet's own time-outs apply to each send and receive, so a server that trickles its answer
// could hold a blocking request for ever. The request runs in WinInet's asynchronous mode instead:
// each call that does not complete at once is waited for until the whole request's deadline, and
// when that passes its handles are closed, which is how pending WinInet work is cancelled. This
// thread is the only one that calls WinInet with the handles; the status callback only reports.

// What a pending call reports back. WinInet writes here until the call completes, which for a
// call abandoned at the deadline may be after fnHttpGet has returned: an abandoned call's state is
// therefore never freed (about a kilobyte, once per time-out).
struct PendingCall {
  PendingCall() = default;
  ~PendingCall() {
    if (completed != nullptr) CloseHandle(completed);
  }
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  // Before each call, so that only that call's completion counts.
  void fnArm() {
    ResetEvent(completed);
    result = {};
  }

  HANDLE completed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  INTERNET_ASYNC_RESULT result{};
  std::atomic<bool> request_sent{false};  // the request has been written to the server: kept across calls
  char buffer[1024];
  DWORD received = 0;
};

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
  auto* call = reinterpret_cast<PendingCall*>(context);
  if (status == INTERNET_STATUS_REQUEST_SENT) call->request_sent = true;
  if (status != INTERNET_STATUS_REQUEST_COMPLETE) return;
  call->result = *static_cast<const INTERNET_ASYNC_RESULT*>(info);
  SetEvent(call->completed);
}

class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit)
      : limited_(limit.count() > 0), at_(std::chrono::steady_clock::now() + limit) {}
  // Rounded up, so that a wait for this long never ends before the deadline.
  DWORD fnMillisecondsLeft() const {
    if (!limited_) return INFINITE;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
  }

 private:
  bool limited_;
  std::chrono::steady_clock::time_point at_;
};

enum class CallEnd { kSucceeded, kFailed, kExpired };

// The end of a call that returned `returned`: at once, or once its completion is reported. On
// kFailed `error` says why; on kExpired the call is still pending.
CallEnd Await(BOOL returned, PendingCall& call, const Deadline& deadline, DWORD& error) {
  if (returned) return CallEnd::kSucceeded;
  error = GetLastError();
  if (error != ERROR_IO_PENDING) return CallEnd::kFailed;
  // A timed wait may end a little early by the system's timer: only the deadline itself ends the call.
  DWORD waited;
  do {
    waited = WaitForSingleObject(call.completed, deadline.fnMillisecondsLeft());
  } while (waited == WAIT_TIMEOUT && deadline.fnMillisecondsLeft() > 0);
  if (waited != WAIT_OBJECT_0) return CallEnd::kExpired;
  error = call.result.dwError;
  return call.result.dwResult != 0 ? CallEnd::kSucceeded : CallEnd::kFailed;
}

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

// The root handle of one request and, once open, its URL handle; closed in that order when the
// request ends, or at once when it is abandoned (its pending call is then left its state).
class RequestHandles {
 public:
  explicit RequestHandles(HINTERNET root) : root_(root) {}
  ~RequestHandles() { fnClose(); }
  RequestHandles(const RequestHandles&) = delete;
  RequestHandles& operator=(const RequestHandles&) = delete;

  HINTERNET root() const { return root_; }
  HINTERNET url() const { return url_; }
  void fnSetUrl(HINTERNET url) { url_ = url; }
  void fnClose() {
    if (url_ != nullptr) InternetCloseHandle(url_);
    if (root_ != nullptr) InternetCloseHandle(root_);
    url_ = root_ = nullptr;
  }

 private:
  HINTERNET root_;
  HINTERNET url_ = nullptr;
};

HttpGetResult Abandon(HttpGetResult result, RequestHandles& handles, std::unique_ptr<PendingCall> call) {
  handles.fnClose();
  (void)call.release();  // WinInet may still write to it: see PendingCall
  result.body.clear();
  return Failure(std::move(result), ERROR_INTERNET_TIMEOUT);
}

}  // namespace

HttpGetResult fnHttpGet(const std::string& url, const HttpGetOptions& options) {
  HttpGetResult result;
  const Deadline deadline(options.total_timeout);
  auto call = std::make_unique<PendingCall>();
  if (call->completed == nullptr) return Failure(std::move(result), GetLastError());
  RequestHandles handles(
      InternetOpenA(options.user_agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC));
  if (handles.root() == nullptr) return Failure(std::move(result), GetLastError());
  SetTimeout(handles.root(), INTERNET_OPTION_CONNECT_TIMEOUT, options.connect_timeout);
  SetTimeout(handles.root(), INTERNET_OPTION_SEND_TIMEOUT, options.total_timeout);
  SetTimeout(handles.root(), INTERNET_OPTION_RECEIVE_TIMEOUT, options.total_timeout);
  InternetSetStatusCallbackA(handles.root(), OnStatus);
  const auto context = reinterpret_cast<DWORD_PTR>(call.get());

  // The WinInet cache may answer and no reload is forced. Without `negotiate` WinInet answers no
  // challenge at all. With it, WinInet answers "WWW-Authenticate: Negotiate" with the logon session's
  // Kerberos ticket where the zone's policy allows automatic sign-in; where it does not, or no ticket
  // can be had, the server's 401 is the answer.
  const DWORD flags = options.negotiate ? 0 : INTERNET_FLAG_NO_AUTH;
  DWORD error = 0;
  call->fnArm();
  HINTERNET opened = InternetOpenUrlA(handles.root(), url.c_str(), nullptr, 0, flags, context);
  const CallEnd opening = Await(opened != nullptr, *call, deadline, error);
  result.request_sent = call->request_sent;
  switch (opening) {
    case CallEnd::kExpired:
      return Abandon(std::move(result), handles, std::move(call));
    case CallEnd::kFailed:
      return Failure(std::move(result), error);
    case CallEnd::kSucceeded:
      handles.fnSetUrl(opened != nullptr ? opened : reinterpret_cast<HINTERNET>(call->result.dwResult));
      break;
  }

  DWORD status = 0;
  DWORD status_size = sizeof status;
  if (HttpQueryInfoA(handles.url(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &status_size, nullptr)) {
    result.status = status;
  }
  while (true) {
    call->fnArm();
    call->received = 0;
    const BOOL read = InternetReadFile(handles.url(), call->buffer, sizeof call->buffer, &call->received);
    const CallEnd end = Await(read, *call, deadline, error);
    result.request_sent = true;  // an answer has begun
    if (end == CallEnd::kExpired) return Abandon(std::move(result), handles, std::move(call));
    if (end == CallEnd::kFailed) {
      result.outcome = HttpGetResult::Outcome::kBroken;
      return Failure(std::move(result), error);
    }
    if (call->received == 0) break;
    result.body.append(call->buffer, call->received);
  }
  result.outcome = HttpGetResult::Outcome::kAnswered;
  return result;
}

}  // namespace tessary
