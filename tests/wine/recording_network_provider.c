/* A network provider for Wine's mpr.dll that connects nothing and records every call it gets, one
 * UTF-8 line each, in the file named by $TESSARY_PROVIDER_LOG:
 *
 *   cancel <name> force=<0|1>
 *   add <local name> <remote name> flags=<flags>
 *
 * It answers success, except that a cancel of a name listed in $TESSARY_PROVIDER_STUCK (for example
 * "N: P:") fails with WN_ACCESS_DENIED, and a connection to a path containing "offline" fails with
 * WN_BAD_NETNAME, so the test can drive the client's failure paths. */
#define UNICODE
#include <windows.h>
#include <npapi.h>
#include <stdio.h>
#include <wchar.h>

static void Utf8(const WCHAR* text, char* out, int size) {
  out[0] = '\0';
  if (text != NULL) WideCharToMultiByte(CP_UTF8, 0, text, -1, out, size, NULL, NULL);
}

static void Record(const char* kind, const WCHAR* first, const WCHAR* second, const char* flagName,
                   DWORD flags) {
  WCHAR logPath[MAX_PATH];
  char firstUtf8[2048];
  char secondUtf8[2048];
  FILE* log;
  if (!GetEnvironmentVariableW(L"TESSARY_PROVIDER_LOG", logPath, MAX_PATH)) return;
  log = _wfopen(logPath, L"ab");
  if (log == NULL) return;
  Utf8(first, firstUtf8, sizeof firstUtf8);
  Utf8(second, secondUtf8, sizeof secondUtf8);
  if (second != NULL) {
    fprintf(log, "%s %s %s %s=%lu\n", kind, firstUtf8, secondUtf8, flagName, (unsigned long)flags);
  } else {
    fprintf(log, "%s %s %s=%lu\n", kind, firstUtf8, flagName, (unsigned long)flags);
  }
  fclose(log);
}

static BOOL IsStuck(const WCHAR* name) {
  WCHAR stuck[256];
  if (name == NULL || !GetEnvironmentVariableW(L"TESSARY_PROVIDER_STUCK", stuck, 256)) return FALSE;
  return wcsstr(stuck, name) != NULL;
}

__declspec(dllexport) DWORD APIENTRY NPGetCaps(DWORD index) {
  switch (index) {
    case WNNC_SPEC_VERSION: return WNNC_SPEC_VERSION51;
    case WNNC_NET_TYPE: return WNNC_NET_SMB;
    case WNNC_CONNECTION: return WNNC_CON_ADDCONNECTION3 | WNNC_CON_CANCELCONNECTION;
    default: return 0;
  }
}

__declspec(dllexport) DWORD APIENTRY NPAddConnection3(HWND owner, LPNETRESOURCEW resource, LPWSTR password,
                                                      LPWSTR userName, DWORD flags) {
  (void)owner;
  (void)password;
  (void)userName;
  Record("add", resource->lpLocalName, resource->lpRemoteName, "flags", flags);
  if (resource->lpRemoteName != NULL && wcsstr(resource->lpRemoteName, L"offline") != NULL) return WN_BAD_NETNAME;
  return WN_SUCCESS;
}

__declspec(dllexport) DWORD APIENTRY NPCancelConnection(LPWSTR name, BOOL force) {
  Record("cancel", name, NULL, "force", (DWORD)force);
  return IsStuck(name) ? WN_ACCESS_DENIED : WN_SUCCESS;
}
