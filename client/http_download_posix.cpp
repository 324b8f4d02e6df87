#include "client/http_download.h"

#include <curl/curl.h>

#include <memory>

#include "client/ansi_text.h"

namespace tessary {
namespace {

std::size_t AppendToBody(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

}  // namespace

std::string fnHttpsDownload(const std::string& sUrl, TDownloadTimeouts timeouts) {
  // Once per process; the client makes one request per run.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return {};

  const std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return {};
  std::string body;
  curl_easy_setopt(curl.get(), CURLOPT_URL, sUrl.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "TessaryCli");
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendToBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.whole.count()));
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM
  // A failed transfer leaves the body empty or keeps what arrived, as a failed read does on Windows;
  // one that ran out of time gives nothing.
  if (curl_easy_perform(curl.get()) == CURLE_OPERATION_TIMEDOUT) return {};
  // Decoded as a whole, so a character whose bytes arrive in two pieces stays whole.
  return fnUtf8ToAnsi(body);
}

}  // namespace tessary
