#include "client/http_download.h"

#include "client/ansi_text.h"

namespace tessary {

std::string fnHttpsDownload(const std::string& sUrl, TDownloadTimeouts timeouts) {
  return fnDownloadedText(fnDownload(sUrl, timeouts));
}

HttpGetResult fnDownload(const std::string& sUrl, TDownloadTimeouts timeouts) {
  return fnHttpGet(sUrl, HttpGetOptions{.user_agent = "TessaryCli",
                                        .connect_timeout = timeouts.connect,
                                        .total_timeout = timeouts.whole,
                                        .negotiate = true});
}

std::string fnDownloadedText(const HttpGetResult& answer) {
  // The start of an answer that ran out of time could read as a shorter valid list, which would cost
  // the user the drives it leaves out. Any other failed transfer gives what arrived, often nothing.
  if (answer.outcome == HttpGetResult::Outcome::kTimedOut) return {};
  // Decoded as a whole, so a character whose bytes arrive in two pieces stays whole.
  return fnUtf8ToAnsi(answer.body);
}

}  // namespace tessary
