#include "console/win32/parent_console.h"

#include <windows.h>

#include <streambuf>
#include <string>

#include "system/wide_text_win32.h"

namespace tessary::win {
namespace {

bool Usable(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN; }

// The standard handle `which`, or the parent's console output when it is not set.
HANDLE OutputHandle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (Usable(handle)) return handle;
  static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
  if (!attached) return INVALID_HANDLE_VALUE;
  static const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, 0, nullptr);
  return console;
}

}  // namespace

// UTF-8 text to a handle: a console gets it as UTF-16 (so any character shows), a file or pipe
// the bytes as they are. Written at every line end and when flushed.
class TParentConsole::HandleBuffer : public std::streambuf {
 public:
  explicit HandleBuffer(HANDLE handle) : handle_(handle) {
    DWORD mode = 0;
    console_ = Usable(handle_) && GetConsoleMode(handle_, &mode);
  }
  ~HandleBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (c == '\n') sync();
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    if (pending_.find('\n') != std::string::npos) sync();
    return count;
  }
  int sync() override {
    if (pending_.empty() || !Usable(handle_)) {
      pending_.clear();
      return 0;
    }
    DWORD written = 0;
    if (console_) {
      const std::wstring wide = fnWideFromUtf8(pending_);
      WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
      WriteFile(handle_, pending_.data(), static_cast<DWORD>(pending_.size()), &written, nullptr);
    }
    pending_.clear();
    return 0;
  }

 private:
  HANDLE handle_;
  bool console_ = false;
  std::string pending_;
};

TParentConsole::TParentConsole()
    : out_buffer_(std::make_unique<HandleBuffer>(OutputHandle(STD_OUTPUT_HANDLE))),
      err_buffer_(std::make_unique<HandleBuffer>(OutputHandle(STD_ERROR_HANDLE))),
      out_(std::make_unique<std::ostream>(out_buffer_.get())),
      err_(std::make_unique<std::ostream>(err_buffer_.get())) {}

TParentConsole::~TParentConsole() {
  out_->flush();
  err_->flush();
}

}  // namespace tessary::win
