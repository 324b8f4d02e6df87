#pragma once
// A relay on 127.0.0.1 in front of a plain-LDAP server that passes the first few requests of its first
// connection and holds back every later one, so that their answers never come: a server that stops
// answering in the middle of a batch of requests. Later connections are relayed whole.

#include <atomic>
#include <thread>

namespace tessary::test {

class StallingLdapRelay {
 public:
  // Relays to the LDAP server on 127.0.0.1:`server_port`; the first connection gets its first
  // `passed_requests` requests (the bind counts) through. Throws std::runtime_error when no port can be
  // had.
  StallingLdapRelay(int server_port, int passed_requests);
  ~StallingLdapRelay();
  StallingLdapRelay(const StallingLdapRelay&) = delete;
  StallingLdapRelay& operator=(const StallingLdapRelay&) = delete;

  int Port() const { return port_; }
  // How many connections the relay has accepted.
  int Connections() const { return connections_; }

 private:
  void Run();

  const int server_port_;
  const int passed_requests_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tessary::test
