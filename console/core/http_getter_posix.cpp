/*
 * Runs each GET on a libcurl easy handle made for that call and freed on return, so only the
 * time-outs are kept between calls. A write callback gathers the body, and a transfer that libcurl
 * reports as failed yields a default answer.
 */
#include <curl/curl.h>

#include <memory>

#include "console/core/http_getter.h"

namespace tessary {
namespace {

// libcurl takes a returned count that differs from the bytes handed over as a write error and
// aborts the transfer.
std::size_t AppendToBody(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

class CurlGetter final : public HttpGetter {
 public:
  explicit CurlGetter(const HttpTimeouts& timeouts) : timeouts_(timeouts) {}

  HttpAnswer fnGet(const std::string& url) override {
    const std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return {};
    HttpAnswer answer;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    const std::unique_ptr<curl_slist, void (*)(curl_slist*)> header_list(headers, curl_slist_free_all);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM: callers may be any thread
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, timeouts_.connect_ms);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, timeouts_.request_ms);
    curl_easy_setopt(curl.get(), CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendToBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer.body);
    // Part of the body may have been appended before a failure; returning a fresh answer drops it.
    // A status such as 404 still gives CURLE_OK, since CURLOPT_FAILONERROR is not set, and comes
    // back as completed.
    if (curl_easy_perform(curl.get()) != CURLE_OK) return {};
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
    answer.completed = true;
    return answer;
  }

 private:
  HttpTimeouts timeouts_;
};

}  // namespace

std::unique_ptr<HttpGetter> fnMakeHttpGetter(const HttpTimeouts& timeouts) {
  // Once per process, before the first request; a failure shows as every later GET failing.
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  static_cast<void>(initialised);
  return std::make_unique<CurlGetter>(timeouts);
}

}  // namespace tessary
