#pragma once
// Bounds the network waits of one LDAP connection that the library itself leaves unbounded.
//
// Debian's libldap runs the TLS handshake (ldaps://, StartTLS) on a blocking socket and applies the
// network time-out to it only when built with non-blocking TLS, which it is not: a server that accepts
// and never answers would hold the caller for as long as it stays silent. So every socket the library
// connects gets send and receive time-outs, and while the connection is being opened a watchdog shuts
// its socket down once the opening's deadline has passed, which ends whatever read the handshake waits
// in; the library then reports the connection as failed.
//
// Thread-safety: the owner arms and disarms from its own thread; the library's callbacks and the
// watchdog may run beside it.

#include <condition_variable>
#include <mutex>
#include <thread>

#include <ldap.h>

namespace tessary {

class LdapSocketGuard {
 public:
  // `io_timeout_seconds` bounds each send and receive on the connection's socket.
  explicit LdapSocketGuard(int io_timeout_seconds);
  ~LdapSocketGuard();
  LdapSocketGuard(const LdapSocketGuard&) = delete;
  LdapSocketGuard& operator=(const LdapSocketGuard&) = delete;

  // Watches the sockets `ld` connects from now on. This object must outlive `ld`.
  void Install(LDAP* ld);

  // Starts the watchdog: `seconds` from now the socket is shut down unless Disarm came first.
  void Arm(int seconds);
  // Stops the watchdog and lets go of the socket. Idempotent.
  void Disarm();
  // Whether the watchdog had to shut the socket down.
  bool Expired() const;

 private:
  static int Connected(LDAP* ld, Sockbuf* socket, LDAPURLDesc* server, sockaddr* address, ldap_conncb* callback);
  static void Closing(LDAP* ld, Sockbuf* socket, ldap_conncb* callback);
  void ForgetSocket();  // with mutex_ held

  const int io_timeout_seconds_;
  ldap_conncb callbacks_;
  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable disarmed_changed_;
  bool disarmed_ = true;
  bool expired_ = false;
  // A duplicate of the socket being opened: the watchdog shuts down the socket itself, and the duplicate
  // keeps its number from being reused by another connection while it is watched.
  int watched_ = -1;
  std::thread watchdog_;
};

}  // namespace tessary
