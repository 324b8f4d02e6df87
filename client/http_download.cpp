#include "client/http_download.h"

#include "client/ansi_text.h"
#include "system/http_get.h"

namespace tessary {

std::string fnHttpsDownload(const std::string& sUrl) {
  // Decoded as a whole, so a character whose bytes arrive in two pieces stays whole. A failed
  // transfer gives what arrived, often nothing.
  return fnUtf8ToAnsi(fnHttpGet(sUrl, HttpGetOptions{.user_agent = "TessaryCli"}).body);
}

}  // namespace tessary
