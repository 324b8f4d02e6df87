// Drives one HTTP endpoint on loopback with a fixed number of concurrent clients, one request per
// connection (the server closes every connection), and prints one line of figures:
//
//   requests=N ok=N failed=N seconds=S rps=R p50_ms=.. p90_ms=.. p99_ms=.. max_ms=.. body_bytes=B
//
// Usage: tessary_load_tool --port P --path /x.html [--connections C] [--requests N] [--seconds S]
//                          [--vary K] [--source ADDRESS]
// The run ends after N requests or once S seconds have passed, whichever comes first; requests
// already sent then finish. With --vary K, "{}" in the path becomes 1..K in turn (the request's
// number modulo K, plus one), so that a run asks for many different users. With --source the
// connections come from that local address (another loopback address, so the server sees another
// client); with --source spread each client has a loopback address of its own (127.1.x.y), as
// clients on different machines would; with --source each every request comes from an address of its
// own (127.1.x.y by the request's number, 62,500 before they repeat), as one logon per machine does. A request counts as ok when it is answered "200" with a body
// as long as its Content-Length within 60 s; its latency runs from connecting until the server has
// closed the connection.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/latency_summary.h"
#include "tests/raw_http_client.h"
#include "text/text_rules.h"

namespace tessary::bench {
namespace {

using Clock = std::chrono::steady_clock;

// How long one answer may take before it counts as failed: long, because a large answer waits for a
// free worker behind many others at high concurrency.
constexpr std::chrono::seconds kAnswerLimit{60};

struct LoadOptions {
  std::uint16_t port = 0;
  std::string path;
  std::size_t connections = 1;
  std::size_t requests = 1000;
  std::size_t seconds = 30;
  std::size_t vary = 0;  // 0: the path as given
  std::string source;    // empty: the system picks; "spread": one address per client; "each": one per request
};

// Loopback address number `number` of 127.1.0.1 to 127.1.249.250.
std::string fnLoopbackAddress(std::size_t number) {
  number %= 250 * 250;
  return "127.1." + std::to_string(number / 250) + "." + std::to_string(number % 250 + 1);
}

// The local address client number `client` connects from (for "each", set per request).
std::string fnSourceOf(const LoadOptions& options, std::size_t client) {
  if (options.source != "spread") return options.source;
  return fnLoopbackAddress(client);
}

std::size_t fnParseCount(std::string_view name, std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument(std::string(name) + " needs a whole number, not \"" + std::string(text) + "\"");
  }
  return value;
}

LoadOptions fnParseOptions(int argc, char* argv[]) {
  LoadOptions options;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view name = argv[i];
    if (i + 1 >= argc) throw std::invalid_argument(std::string(name) + " needs a value");
    const std::string_view value = argv[i + 1];
    if (name == "--port") {
      const std::size_t port = fnParseCount(name, value);
      if (port == 0 || port > 65535) throw std::invalid_argument("--port must be 1 to 65535");
      options.port = static_cast<std::uint16_t>(port);
    } else if (name == "--path") {
      options.path = value;
    } else if (name == "--connections") {
      options.connections = fnParseCount(name, value);
    } else if (name == "--requests") {
      options.requests = fnParseCount(name, value);
    } else if (name == "--seconds") {
      options.seconds = fnParseCount(name, value);
    } else if (name == "--vary") {
      options.vary = fnParseCount(name, value);
    } else if (name == "--source") {
      options.source = value;
    } else {
      throw std::invalid_argument("unknown option " + std::string(name));
    }
  }
  if (options.port == 0 || !options.path.starts_with('/')) throw std::invalid_argument("--port and --path are needed");
  if (options.connections == 0 || options.requests == 0) {
    throw std::invalid_argument("--connections and --requests must be at least 1");
  }
  return options;
}

std::string fnTargetOf(const LoadOptions& options, std::size_t request_number) {
  const std::size_t placeholder = options.path.find("{}");
  if (options.vary == 0 || placeholder == std::string::npos) return options.path;
  std::string target = options.path;
  return target.replace(placeholder, 2, std::to_string(request_number % options.vary + 1));
}

// Empty when `answer` is a complete "200" answer; otherwise what is wrong with it.
std::string fnFaultOf(const std::string& answer, std::size_t& body_bytes) {
  if (!answer.starts_with("HTTP/1.1 200 ")) return "answered: " + answer.substr(0, answer.find('\r'));
  const std::size_t end_of_headers = answer.find("\r\n\r\n");
  if (end_of_headers == std::string::npos) return "the headers did not end";
  const std::string headers = fnLowerAscii(answer.substr(0, end_of_headers));
  const std::string_view key = "\r\ncontent-length:";
  const std::size_t at = headers.find(key);
  if (at == std::string::npos) return "no Content-Length";
  const std::size_t line_end = headers.find("\r\n", at + key.size());
  const std::string declared = fnTrim(headers.substr(at + key.size(), line_end - at - key.size()));
  body_bytes = answer.size() - end_of_headers - 4;
  if (declared != std::to_string(body_bytes)) {
    return "Content-Length " + declared + " but " + std::to_string(body_bytes) + " bytes came";
  }
  return "";
}

struct WorkerResult {
  std::vector<std::chrono::nanoseconds> latencies;  // of the ok requests
  std::size_t failed = 0;
  std::size_t body_bytes = 0;  // of the last ok answer
  std::string first_fault;
};

void fnWork(const LoadOptions& options, const std::string& source, std::atomic<std::size_t>& next_request,
            Clock::time_point deadline, WorkerResult& result) {
  for (;;) {
    const std::size_t request_number = next_request.fetch_add(1);
    if (request_number >= options.requests || Clock::now() >= deadline) return;
    const std::string target = fnTargetOf(options, request_number);
    const Clock::time_point start = Clock::now();
    std::string fault;
    std::size_t body_bytes = 0;
    try {
      RawConnection connection(options.port, "127.0.0.1",
                               options.source == "each" ? fnLoopbackAddress(request_number) : source);
      connection.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
      fault = fnFaultOf(connection.ReadToEnd(kAnswerLimit), body_bytes);
    } catch (const std::exception& error) {
      fault = error.what();
    }
    if (fault.empty()) {
      result.latencies.push_back(Clock::now() - start);
      result.body_bytes = body_bytes;
    } else {
      if (result.failed++ == 0) result.first_fault = target + ": " + fault;
    }
  }
}

void fnRun(const LoadOptions& options) {
  std::atomic<std::size_t> next_request{0};
  std::vector<WorkerResult> results(options.connections);
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + std::chrono::seconds(options.seconds);
  {
    std::vector<std::jthread> workers;
    for (std::size_t client = 0; client < results.size(); ++client) {
      workers.emplace_back([&, client] {
        fnWork(options, fnSourceOf(options, client), next_request, deadline, results[client]);
      });
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<std::chrono::nanoseconds> latencies;
  std::size_t failed = 0;
  std::size_t body_bytes = 0;
  for (const WorkerResult& result : results) {
    latencies.insert(latencies.end(), result.latencies.begin(), result.latencies.end());
    failed += result.failed;
    if (!result.latencies.empty()) body_bytes = result.body_bytes;
    if (!result.first_fault.empty()) std::cerr << "failed request: " << result.first_fault << '\n';
  }
  const LatencySummary summary = fnSummarise(latencies);
  std::printf("requests=%zu ok=%zu failed=%zu seconds=%.2f rps=%.1f p50_ms=%.2f p90_ms=%.2f p99_ms=%.2f "
              "max_ms=%.2f body_bytes=%zu\n",
              latencies.size() + failed, latencies.size(), failed, seconds,
              static_cast<double>(latencies.size()) / seconds, summary.p50_ms, summary.p90_ms, summary.p99_ms,
              summary.max_ms, body_bytes);
}

}  // namespace
}  // namespace tessary::bench

int main(int argc, char* argv[]) {
  try {
    tessary::bench::fnRun(tessary::bench::fnParseOptions(argc, argv));
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "tessary_load_tool: " << error.what() << '\n';
    return 2;
  }
}
