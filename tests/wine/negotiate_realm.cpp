// A Kerberos realm and an HTTP server that signs clients in with it, for the Negotiate tests of the
// Windows programs under Wine. Starts the test KDC (tests/directory/kdc_server.h) and adds to it the
// user ana and the service principals HTTP/localhost and "localhost" alone: Wine's WinInet asks for a
// ticket to the bare host name where Windows asks for HTTP/<host>.
//
//   tessary_negotiate_realm <folder> <port>
//
// Writes into <folder>: service.keytab (both service principals), ana.ccache (ana's ticket-granting
// ticket) and realm.env (the KRB5_CONFIG line to source); then listens on port <port> of ::1 and
// 127.0.0.1 and prints "ready". Each request's path and the scheme of its Authorization header ("-"
// for none) go to <folder>/requests.log, one line each. Answers: without Authorization 401 with
// "WWW-Authenticate: Negotiate"; with "Negotiate <token>" the token checked against service.keytab
// by the server's own acceptor (server/http/negotiate_acceptor.h), in one step: 200 with the
// client's principal as the body and the reply token in "WWW-Authenticate", or 401 with
// "refused: <why>". Runs until SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/http/negotiate_acceptor.h"
#include "tests/directory/kdc_server.h"
#include "tests/directory/test_processes.h"
#include "text/text_rules.h"

namespace {

volatile sig_atomic_t stopping = 0;
void OnStop(int) { stopping = 1; }

void Run(const std::string& folder, const std::vector<std::string>& arguments) {
  if (tessary::test::RunProgram(arguments, folder + "/setup.log") != 0) {
    throw std::runtime_error(arguments.front() + " failed: " + tessary::test::ReadFile(folder + "/setup.log"));
  }
}

void Admin(const std::string& folder, const std::string& query) {
  Run(folder, {"/usr/sbin/kadmin.local", "-q", query});
}

int Listen(int family, const char* address, int port) {
  const int listener = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_storage where{};
  socklen_t size = 0;
  if (family == AF_INET6) {
    setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&where);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET6, address, &v6->sin6_addr);
    size = sizeof *v6;
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&where);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address, &v4->sin_addr);
    size = sizeof *v4;
  }
  if (bind(listener, reinterpret_cast<const sockaddr*>(&where), size) != 0 || listen(listener, 16) != 0) {
    throw std::runtime_error(std::string("cannot listen on ") + address);
  }
  return listener;
}

// The request's head, up to the blank line; nullopt when the client stops first or sends too much.
std::optional<std::string> ReadHead(int client) {
  std::string head;
  char chunk[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (head.size() > 128 * 1024) return std::nullopt;
    const ssize_t got = recv(client, chunk, sizeof chunk, 0);
    if (got <= 0) return std::nullopt;
    head.append(chunk, static_cast<std::size_t>(got));
  }
  return head;
}

// The value of the header `name` (any case), or nullopt.
std::optional<std::string> HeaderValue(const std::string& head, std::string_view name) {
  std::size_t at = head.find("\r\n");
  while (at != std::string::npos && at + 2 < head.size()) {
    const std::size_t end = head.find("\r\n", at + 2);
    const std::string line = head.substr(at + 2, end - at - 2);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && tessary::fnEqualsIgnoreAsciiCase(line.substr(0, colon), name)) {
      return tessary::fnTrim(line.substr(colon + 1));
    }
    at = end;
  }
  return std::nullopt;
}

struct Answer {
  int status;
  std::string body;
  std::string challenge;  // the WWW-Authenticate value; empty: none
};

Answer fnAnswerFor(const std::optional<std::string>& authorization, tessary::NegotiateAcceptor& acceptor) {
  if (!authorization) return {401, "sign in", "Negotiate"};
  if (authorization->rfind("Negotiate ", 0) != 0) return {401, "only Negotiate", "Negotiate"};
  const tessary::NegotiateVerdict verdict = acceptor.fnVerify(std::string_view(*authorization).substr(10));
  if (!verdict.accepted) return {401, "refused: " + verdict.reason, "Negotiate"};
  return {200, verdict.principal, verdict.reply_token.empty() ? "" : "Negotiate " + verdict.reply_token};
}

void Serve(int client, std::ofstream& log, tessary::NegotiateAcceptor& acceptor) {
  const std::optional<std::string> head = ReadHead(client);
  if (!head) return;
  const std::size_t path_start = head->find(' ') + 1;
  const std::string path = head->substr(path_start, head->find(' ', path_start) - path_start);
  const std::optional<std::string> authorization = HeaderValue(*head, "authorization");
  log << path << ' ' << (authorization ? authorization->substr(0, authorization->find(' ')) : "-") << std::endl;

  const Answer answer = fnAnswerFor(authorization, acceptor);
  std::string text = "HTTP/1.1 " + std::to_string(answer.status) + (answer.status == 200 ? " OK" : " Unauthorized") +
                     "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(answer.body.size()) +
                     "\r\nConnection: close\r\n";
  if (!answer.challenge.empty()) text += "WWW-Authenticate: " + answer.challenge + "\r\n";
  text += "\r\n" + answer.body;
  for (std::size_t sent = 0; sent < text.size();) {
    const ssize_t wrote = send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) return;
    sent += static_cast<std::size_t>(wrote);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tessary_negotiate_realm <folder> <port>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int port = std::atoi(argv[2]);
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  try {
    const tessary::test::KdcServer kdc;
    Admin(folder, "addprinc -randkey HTTP/localhost");
    Admin(folder, "addprinc -randkey localhost");
    Admin(folder, "addprinc -randkey ana");
    Admin(folder, "ktadd -k " + folder + "/service.keytab HTTP/localhost localhost");
    Admin(folder, "ktadd -k " + folder + "/ana.keytab ana");
    Run(folder, {"kinit", "-k", "-t", folder + "/ana.keytab", "-c", "FILE:" + folder + "/ana.ccache", "ana"});
    tessary::test::WriteFile(folder + "/realm.env", std::string("KRB5_CONFIG=") + ::getenv("KRB5_CONFIG") + "\n");
    const std::unique_ptr<tessary::NegotiateAcceptor> acceptor =
        tessary::fnMakeNegotiateAcceptor(folder + "/service.keytab");

    const int listeners[] = {Listen(AF_INET6, "::1", port), Listen(AF_INET, "127.0.0.1", port)};
    std::ofstream log(folder + "/requests.log");
    std::puts("ready");
    std::fflush(stdout);
    while (!stopping) {
      pollfd waiting[] = {{listeners[0], POLLIN, 0}, {listeners[1], POLLIN, 0}};
      if (poll(waiting, 2, -1) <= 0) continue;  // EINTR: a signal, seen by the loop's test
      for (const pollfd& ready : waiting) {
        if ((ready.revents & POLLIN) == 0) continue;
        const int client = accept4(ready.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Serve(client, log, *acceptor);
        close(client);
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tessary_negotiate_realm: %s\n", error.what());
    return 1;
  }
  return 0;
}
