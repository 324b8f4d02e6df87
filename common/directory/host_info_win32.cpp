#include <windows.h>
// lmjoin.h needs the types of lmcons.h first.
#include <lmcons.h>
#include <lmjoin.h>

#include "directory/host_info.h"
#include "system/wide_text_win32.h"

namespace tessary {
namespace {

using NetApiBufferFreeFn = NET_API_STATUS(WINAPI*)(LPVOID);
using NetGetJoinInformationFn = NET_API_STATUS(WINAPI*)(LPCWSTR, LPWSTR*, PNETSETUP_JOIN_STATUS);

}  // namespace

// The library is loaded only for the call, so the program also starts where it is missing.
std::string fnGetDomainName() {
  std::string result;
  const HMODULE library = LoadLibraryW(L"netapi32.dll");
  if (library == nullptr) return result;

  const auto buffer_free = reinterpret_cast<NetApiBufferFreeFn>(
      reinterpret_cast<void*>(GetProcAddress(library, "NetApiBufferFree")));
  const auto get_join_information = reinterpret_cast<NetGetJoinInformationFn>(
      reinterpret_cast<void*>(GetProcAddress(library, "NetGetJoinInformation")));
  if (buffer_free != nullptr && get_join_information != nullptr) {
    LPWSTR name = nullptr;
    NETSETUP_JOIN_STATUS status = NetSetupUnknownStatus;
    if (get_join_information(nullptr, &name, &status) == 0) {
      if (status == NetSetupDomainName && name != nullptr) result = fnUtf8FromWide(name);
      buffer_free(name);
    }
  }
  FreeLibrary(library);
  return result;
}

}  // namespace tessary
