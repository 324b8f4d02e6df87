#include "system/process.h"

#include <windows.h>

#include "system/wide_text_win32.h"

namespace tessary {
namespace {

// A kernel handle closed when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* put() { return &handle_; }
  void Close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

[[noreturn]] void Fail(const std::string& program) {
  throw EProcessError("Could not start " + program + ": " + fnSystemErrorText(GetLastError()));
}

// One argument quoted so that the C runtime's command-line parser gives it back unchanged:
// backslashes count only before a quote, and are then doubled.
void AppendQuoted(std::wstring& command_line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    command_line += argument;
    return;
  }
  command_line.push_back(L'"');
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    command_line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    command_line.push_back(c);
  }
  command_line.append(backslashes * 2, L'\\');
  command_line.push_back(L'"');
}

}  // namespace

ProcessResult fnRunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle read_end;
  Handle write_end;
  if (!CreatePipe(read_end.put(), write_end.put(), &inheritable, 0)) Fail(program);
  // Only the child's end is inherited.
  if (!SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0)) Fail(program);
  Handle no_input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (no_input.get() == INVALID_HANDLE_VALUE) Fail(program);

  const std::wstring application = fnWideFromUtf8(program);
  std::wstring command_line;
  AppendQuoted(command_line, application);
  for (const std::string& argument : arguments) {
    command_line.push_back(L' ');
    AppendQuoted(command_line, fnWideFromUtf8(argument));
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = no_input.get();
  startup.hStdOutput = write_end.get();
  startup.hStdError = write_end.get();
  PROCESS_INFORMATION started{};
  // The application name is given, so the system neither searches for it nor splits the line at blanks.
  if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &started)) {
    Fail(program);
  }
  const Handle process(started.hProcess);
  const Handle thread(started.hThread);
  write_end.Close();  // the pipe ends when the child (and whatever it started) closes its copies
  no_input.Close();

  ProcessResult result;
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(read_end.get(), buffer, sizeof buffer, &count, nullptr) && count > 0) {
    result.output.append(buffer, count);
  }
  WaitForSingleObject(process.get(), INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.get(), &exit_code);
  result.exit_code = static_cast<int>(exit_code);
  return result;
}

}  // namespace tessary
