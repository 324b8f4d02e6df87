#pragma once

#include <chrono>
#include <string>

#include "system/http_get.h"

namespace tessary {

// How long one download may take: to connect, and as a whole. A server that accepts and then says
// nothing must not hold up a logon.
struct TDownloadTimeouts {
  std::chrono::milliseconds connect{5000};
  std::chrono::milliseconds whole{30000};
};

// One HTTP GET of `sUrl` (fnHttpGet, agent "TessaryCli") with the system's proxy settings, no retry,
// and the user's Kerberos ticket when the server asks for one (Negotiate). Gives the body, whatever the status, decoded from UTF-8 as a
// whole and converted to the ANSI code page (fnUtf8ToAnsi); empty text when the server cannot be
// reached, the URL not opened or a time-out ran out (a body cut short by the clock is no answer).
std::string fnHttpsDownload(const std::string& sUrl, TDownloadTimeouts timeouts = {});

// The same GET, with what became of it (fnHttpGet's result, the body as it came).
HttpGetResult fnDownload(const std::string& sUrl, TDownloadTimeouts timeouts);
// The text fnHttpsDownload gives for `answer`.
std::string fnDownloadedText(const HttpGetResult& answer);

}  // namespace tessary
