#pragma once

#include <string>

namespace tessary {

// One HTTP GET of `sUrl` (fnHttpGet, agent "TessaryCli") with the system's proxy settings and no
// time-out, retry or credentials of its own. Gives the body, whatever the status, decoded from UTF-8
// as a whole and converted to the ANSI code page (fnUtf8ToAnsi); empty text when the server cannot
// be reached or the URL not opened.
std::string fnHttpsDownload(const std::string& sUrl);

}  // namespace tessary
