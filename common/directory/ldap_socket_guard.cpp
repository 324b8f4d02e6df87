/*
 * Limits how long opening an LDAP connection may take. Install registers two callbacks: Connected
 * sets the socket's time-outs and, while armed, keeps a duplicate of its descriptor for the
 * watchdog thread; Closing lets that duplicate go. The thread started by Arm sleeps until Disarm
 * wakes it or the deadline passes. The callbacks, the thread and the owner share their state under
 * mutex_.
 */
#include "ldap_socket_guard.h"

#include <fcntl.h>
#include <lber.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "directory/directory.h"

namespace tessary {

LdapSocketGuard::LdapSocketGuard(int io_timeout_seconds)
    : io_timeout_seconds_(io_timeout_seconds), callbacks_{&Connected, &Closing, this} {}

LdapSocketGuard::~LdapSocketGuard() { Disarm(); }

void LdapSocketGuard::Install(LDAP* ld) {
  if (ldap_set_option(ld, LDAP_OPT_CONNECT_CB, &callbacks_) != LDAP_OPT_SUCCESS) {
    throw EDirectoryError("LDAP option connection callback refused");
  }
}

void LdapSocketGuard::Arm(int seconds) {
  // Joins any earlier watchdog first: assigning to a std::thread that is still joinable would end
  // the program.
  Disarm();
  std::lock_guard lock(mutex_);
  disarmed_ = false;
  expired_ = false;
  watchdog_ = std::thread([this, deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds)] {
    std::unique_lock watch_lock(mutex_);
    if (disarmed_changed_.wait_until(watch_lock, deadline, [this] { return disarmed_; })) return;
    expired_ = true;
    // shutdown acts on the connection itself and so reaches the library's own descriptor, which
    // closing the duplicate would not.
    if (watched_ >= 0) ::shutdown(watched_, SHUT_RDWR);
  });
}

void LdapSocketGuard::Disarm() {
  {
    std::lock_guard lock(mutex_);
    disarmed_ = true;
    ForgetSocket();
  }
  disarmed_changed_.notify_all();
  // Joined with mutex_ released, because the watchdog must take it again to leave its wait.
  if (watchdog_.joinable()) watchdog_.join();
}

bool LdapSocketGuard::Expired() const {
  std::lock_guard lock(mutex_);
  return expired_;
}

void LdapSocketGuard::ForgetSocket() {
  if (watched_ >= 0) ::close(watched_);
  watched_ = -1;
}

int LdapSocketGuard::Connected(LDAP*, Sockbuf* socket, LDAPURLDesc*, sockaddr*, ldap_conncb* callback) {
  auto& guard = *static_cast<LdapSocketGuard*>(callback->lc_arg);
  int fd = -1;
  if (ber_sockbuf_ctrl(socket, LBER_SB_OPT_GET_FD, &fd) != 1 || fd < 0) return LDAP_LOCAL_ERROR;
  const timeval timeout{guard.io_timeout_seconds_, 0};
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout)) != 0) {
    return LDAP_LOCAL_ERROR;
  }
  std::lock_guard lock(guard.mutex_);
  // Sockets connected while no watchdog runs still get the time-outs above but are not duplicated.
  if (guard.disarmed_) return LDAP_SUCCESS;
  if (guard.expired_) {
    ::shutdown(fd, SHUT_RDWR);  // the next address of the list gets no time the first one did not use
    return LDAP_SUCCESS;
  }
  // When the library moves on to another address, the duplicate of the previous socket is closed
  // before it is replaced.
  guard.ForgetSocket();
  guard.watched_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return guard.watched_ >= 0 ? LDAP_SUCCESS : LDAP_LOCAL_ERROR;
}

void LdapSocketGuard::Closing(LDAP*, Sockbuf*, ldap_conncb* callback) {
  auto& guard = *static_cast<LdapSocketGuard*>(callback->lc_arg);
  std::lock_guard lock(guard.mutex_);
  guard.ForgetSocket();
}

}  // namespace tessary
