/*
 * Performs one blocking GET on a libcurl easy handle made for that call and freed on return. The
 * options are set first, the transfer then feeds the body through a callback, and the result code
 * is sorted into an outcome. Only the library's start-up result is shared between calls.
 */
#include "system/http_get.h"

#include <curl/curl.h>

#include <memory>

namespace tessary {
namespace {

// Runs once per arriving piece, so it must append. Any return other than the size handed in makes
// libcurl abort the transfer.
std::size_t AppendToBody(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

HttpGetResult::Outcome OutcomeOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return HttpGetResult::Outcome::kAnswered;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpGetResult::Outcome::kTimedOut;
    // Failures while the answer was being received; whatever reached the body by then stays in the
    // result.
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return HttpGetResult::Outcome::kBroken;
    default:
      return HttpGetResult::Outcome::kUnreachable;
  }
}

}  // namespace

HttpGetResult fnHttpGet(const std::string& url, const HttpGetOptions& options) {
  HttpGetResult result;
  // Once per process, before any other thread could call libcurl.
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::unique_ptr<CURL, void (*)(CURL*)> curl(initialised == CURLE_OK ? curl_easy_init() : nullptr,
                                                    curl_easy_cleanup);
  if (!curl) {
    result.error = "The HTTP library could not be started";
    return result;
  }
  // Starts empty so that the failure branch can tell whether libcurl wrote a detailed message or
  // only the code's general text is to be had.
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM: safe in threads
  if (!options.user_agent.empty()) curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, options.user_agent.c_str());
  if (options.connect_timeout.count() > 0) {
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  }
  if (options.total_timeout.count() > 0) {
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
  }
  if (options.negotiate) {
    // SPNEGO with the user's own ticket: an empty user name and password make libcurl take the
    // credential cache rather than ask for a password.
    curl_easy_setopt(curl.get(), CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_NEGOTIATE));
    curl_easy_setopt(curl.get(), CURLOPT_USERPWD, ":");
  }
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendToBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &result.body);

  const CURLcode code = curl_easy_perform(curl.get());
  result.outcome = OutcomeOf(code);
  // Asked for after failures too: zero bytes means the request never left, which tells a time-out
  // while connecting from one while waiting for the answer.
  long request_size = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_REQUEST_SIZE, &request_size);
  result.request_sent = request_size > 0;
  // An HTTP error such as 404 also lands here, since libcurl reports CURLE_OK for it unless told
  // otherwise.
  if (result.outcome == HttpGetResult::Outcome::kAnswered) {
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<unsigned>(status);
  } else {
    result.error = error[0] != '\0' ? error : curl_easy_strerror(code);
  }
  return result;
}

}  // namespace tessary
