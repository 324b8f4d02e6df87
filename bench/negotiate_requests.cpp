// What verifying Kerberos tickets costs the server: drivebyuser with logon_auth = none and with
// logon_auth = negotiate (a fresh SPNEGO token per request, as every logon client sends one), in
// turn for a few rounds, each on a fresh server; and one administrative request (getall of an empty
// store) by ticket against the same from an allow-listed address. TessarySvr runs in-process; a real
// MIT KDC issues the tickets; the clients reach the server at 10.0.0.5 in a private network (so the
// loopback's admission by address does not apply). All tokens are made before the clock starts,
// each unique and genuine, so the figures are the server's; besides the rate, the CPU time the
// server's threads and the clients' threads took per request, which other work on the machine
// changes far less than the rate.
//
// usage: negotiate_requests [requests per client, default 2000] [clients, default 4] [rounds, default 3]

#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/latency_summary.h"
#include "server/service/service_module.h"
#include "tests/directory/kdc_server.h"
#include "tests/directory/test_processes.h"
#include "tests/negotiate_token.h"
#include "tests/private_network.h"
#include "tests/raw_http_client.h"
#include "tests/temp_dir.h"

namespace tessary::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kServerAddress = "10.0.0.5";

struct Run {
  double requests_per_second = 0;
  LatencySummary latency;
  int failed = 0;
  double server_cpu_us = 0;  // per request: the process's CPU time less the clients' threads'
  double client_cpu_us = 0;  // per request: the clients' threads'
};

// CPU time (user and system) of the process or of the calling thread.
std::chrono::microseconds CpuTime(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  const auto micros = [](const timeval& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
  };
  return micros(usage.ru_utime) + micros(usage.ru_stime);
}

// `clients` threads, each sending `requests` GETs of `target` to `address`, with a fresh token each
// when `with_token`. The tokens are made before the clock starts, so the figures are the server's.
Run Measure(std::uint16_t port, const std::string& target, bool with_token, const std::string& address, int clients,
            int requests) {
  std::vector<std::vector<std::string>> prepared(static_cast<std::size_t>(clients));
  for (auto& client_requests : prepared) {
    for (int request = 0; request < requests; ++request) {
      std::string text = "GET " + target + " HTTP/1.1\r\nHost: " + address + "\r\n";
      if (with_token) text += "Authorization: Negotiate " + test::fnNegotiateToken(kServerAddress) + "\r\n";
      client_requests.push_back(text + "\r\n");
    }
  }
  std::atomic<int> failed{0};
  std::atomic<std::int64_t> client_cpu{0};
  std::vector<std::vector<std::chrono::nanoseconds>> latencies(static_cast<std::size_t>(clients));
  const std::chrono::microseconds process_cpu_before = CpuTime(RUSAGE_SELF);
  const Clock::time_point started_all = Clock::now();
  std::vector<std::thread> threads;
  for (int client = 0; client < clients; ++client) {
    threads.emplace_back([&, client] {
      const std::chrono::microseconds cpu_before = CpuTime(RUSAGE_THREAD);
      for (const std::string& request : prepared[static_cast<std::size_t>(client)]) {
        const Clock::time_point started = Clock::now();
        std::string answer;
        try {
          RawConnection connection(port, address);
          connection.Send(request);
          answer = connection.ReadToEnd();
        } catch (const std::exception&) {
        }
        latencies[static_cast<std::size_t>(client)].push_back(Clock::now() - started);
        if (!answer.starts_with("HTTP/1.1 200 ")) ++failed;
      }
      client_cpu += (CpuTime(RUSAGE_THREAD) - cpu_before).count();
    });
  }
  for (std::thread& thread : threads) thread.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - started_all).count();
  const double process_cpu = static_cast<double>((CpuTime(RUSAGE_SELF) - process_cpu_before).count());
  std::vector<std::chrono::nanoseconds> all;
  for (const auto& each : latencies) all.insert(all.end(), each.begin(), each.end());
  Run run;
  const auto count = static_cast<double>(all.size());
  run.requests_per_second = count / elapsed;
  run.latency = fnSummarise(all);
  run.failed = failed;
  run.client_cpu_us = static_cast<double>(client_cpu.load()) / count;
  run.server_cpu_us = process_cpu / count - run.client_cpu_us;
  return run;
}

void Print(const char* label, const Run& run) {
  std::printf("  %-40s req/s %8.0f  p50 %6.2f ms  p99 %6.2f ms  failed %d  CPU us/request: server %5.0f, clients %4.0f\n",
              label, run.requests_per_second, run.latency.p50_ms, run.latency.p99_ms, run.failed, run.server_cpu_us,
              run.client_cpu_us);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// The machine's load average over the last minute, as /proc/loadavg gives it.
std::string LoadAverage() {
  std::string text = test::ReadFile("/proc/loadavg");
  return text.substr(0, text.find(' '));
}

int Main(int requests, int clients, int rounds) {
  const std::string refused = EnterPrivateNetwork();
  if (!refused.empty()) throw std::runtime_error("no private network: " + refused);
  const std::string added = AddNetworkAddress(kServerAddress);
  if (!added.empty()) throw std::runtime_error(added);
  test::KdcServer kdc;
  TempDir dir;
  const std::string keytab = dir.dir() + "http.keytab";
  const std::string users = dir.dir() + "users.keytab";
  kdc.AddPrincipal(std::string("HTTP/") + kServerAddress, keytab);
  kdc.AddPrincipal("ana", users);
  kdc.GetTicket("ana", users, dir.dir() + "ana.ccache");
  ::setenv("KRB5CCNAME", ("FILE:" + dir.dir() + "ana.ccache").c_str(), 1);
  ::setenv("KRB5RCACHEDIR", dir.dir().c_str(), 1);
  ::setenv("TESSARY_SYSTEM_DIR", dir.dir().c_str(), 1);
  ::setenv("TESSARY_SERVER_CONF", (dir.dir() + "server.conf").c_str(), 1);
  ::setenv("TESSARY_DIRECTORY_CONF", (dir.dir() + "directory.conf").c_str(), 1);
  test::WriteFile(dir.dir() + "directory.conf", "[directory]\nbackend=file\ndomain=EXAMPLE\nfile=" + dir.dir() +
                                                    "directory.txt\n");
  test::WriteFile(dir.dir() + "directory.txt", "group Admins\nuser ana: Admins\n");

  std::printf("drivebyuser (1 own row) from another address, %d clients x %d requests, %d rounds:\n", clients,
              requests, rounds);
  const std::string drives = "/drivebyuser.html?username=ana";
  std::vector<double> rate_ratios;
  std::vector<double> server_cpu_ratios;
  for (int round = 1; round <= rounds; ++round) {
    Run runs[2];
    for (const bool negotiate : {false, true}) {
      test::WriteFile(dir.dir() + "server.conf", "[server]\nkeytab = " + keytab + "\nlogon_auth = " +
                                                     (negotiate ? "negotiate" : "none") + "\n");
      TSrvTessarySrv server(TSrvTessarySrv::Options{0, ""});
      server.ServiceStart();
      RawConnection seed(server.HttpPort());
      seed.Send("GET /adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=k&ouser=0 HTTP/1.1\r\n\r\n");
      seed.ReadToEnd();
      runs[negotiate] = Measure(server.HttpPort(), drives, negotiate, kServerAddress, clients, requests);
      server.ServiceStop();
    }
    std::printf(" round %d (load %s)\n", round, LoadAverage().c_str());
    Print("logon_auth = none", runs[0]);
    Print("logon_auth = negotiate (a token each)", runs[1]);
    rate_ratios.push_back(runs[0].requests_per_second > 0 ? runs[1].requests_per_second / runs[0].requests_per_second
                                                          : 0.0);
    server_cpu_ratios.push_back(runs[1].server_cpu_us > 0 ? runs[0].server_cpu_us / runs[1].server_cpu_us : 0.0);
    std::printf("  negotiate / none: rate %.2f, server CPU per request %.2f\n", rate_ratios.back(),
                server_cpu_ratios.back());
  }
  std::printf("  median of %d rounds, negotiate / none: rate %.2f (goal: at least 0.5), server CPU per request %.2f\n",
              rounds, Median(rate_ratios), Median(server_cpu_ratios));

  std::printf("getall (empty store), 1 client x %d requests:\n", requests);
  test::WriteFile(dir.dir() + "server.conf", std::string("[server]\nadmin_allow = fd00::5\nadmin_auth = negotiate\n") +
                                                 "admin_group = Admins\nkeytab = " + keytab + "\n");
  const std::string v6 = AddNetworkAddress("fd00::5");
  if (!v6.empty()) throw std::runtime_error(v6);
  TSrvTessarySrv server(TSrvTessarySrv::Options{0, ""});
  server.ServiceStart();
  const Run by_address = Measure(server.HttpPort(), "/getall.html", false, "fd00::5", 1, requests);
  const Run by_ticket = Measure(server.HttpPort(), "/getall.html", true, kServerAddress, 1, requests);
  server.ServiceStop();
  Print("allow-listed address, no ticket", by_address);
  Print("ticket of an admin_group member", by_ticket);
  std::printf("  added time per request (p50): %.2f ms\n", by_ticket.latency.p50_ms - by_address.latency.p50_ms);
  return 0;
}

}  // namespace
}  // namespace tessary::bench

int main(int argc, char** argv) {
  try {
    return tessary::bench::Main(argc > 1 ? std::atoi(argv[1]) : 2000, argc > 2 ? std::atoi(argv[2]) : 4,
                                argc > 3 ? std::atoi(argv[3]) : 3);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "negotiate_requests: %s\n", error.what());
    return 1;
  }
}
