/*
 * Converts between narrow and UTF-16 text for Windows calls, and turns system error codes into
 * readable messages. Each conversion asks for the length first, then fills a string of that size.
 * Failure is not reported: callers get an empty string, the same as for empty input.
 */
#include "system/wide_text_win32.h"

#include <windows.h>

#include <climits>
#include <string>

#include "text/text_rules.h"

namespace tessary {

std::wstring fnWideFromText(std::string_view text, unsigned code_page) {
  // The API takes int lengths, so longer text is given up as empty instead of being cut. Zero is a
  // length it rejects.
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int wide_length = MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
  if (wide_length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), length, wide.data(), wide_length);
  return wide;
}

std::string fnTextFromWide(std::wstring_view text, unsigned code_page) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int narrow_length = WideCharToMultiByte(code_page, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (narrow_length <= 0) return {};
  std::string narrow(static_cast<std::size_t>(narrow_length), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), length, narrow.data(), narrow_length, nullptr, nullptr);
  return narrow;
}

std::wstring fnWideFromUtf8(std::string_view text) { return fnWideFromText(text, CP_UTF8); }

std::string fnUtf8FromWide(std::wstring_view text) { return fnTextFromWide(text, CP_UTF8); }

std::string fnSystemErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the function stores a new buffer's address through this argument, hence
  // the cast. IGNORE_INSERTS leaves placeholders such as %1 alone, as no values for them are
  // passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const std::string text =
      length > 0 ? fnTrim(fnUtf8FromWide(std::wstring_view(buffer, length))) : "System error " + std::to_string(code);
  LocalFree(buffer);
  return text;
}

}  // namespace tessary
