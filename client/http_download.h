#pragma once

#include <chrono>
#include <string>

namespace tessary {

// How long one download may take: to connect, and as a whole (connect, send, wait and read). A
// server that accepts and then says nothing must not hold up a logon.
struct TDownloadTimeouts {
  std::chrono::milliseconds connect{5000};
  std::chrono::milliseconds whole{30000};
};

// One HTTP GET of `sUrl` with the system's proxy settings and no retry or credentials of its own.
// Gives the body, whatever the status, decoded from UTF-8 as a whole and converted to the ANSI code
// page (fnUtf8ToAnsi); empty text when the server cannot be reached, the URL not opened or a time-out
// ran out (a body cut short by the clock is not an answer). Windows: WinInet, agent "TessaryCli",
// reads of up to 1024 bytes. Linux: libcurl.
std::string fnHttpsDownload(const std::string& sUrl, TDownloadTimeouts timeouts = {});

}  // namespace tessary
