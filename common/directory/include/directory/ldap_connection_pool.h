#pragma once
// The kept connections to one LDAP directory: each opened and bound once, lent to one caller at a time
// and taken back, at most settings.max_connections at once. A connection whose operation failed is
// dropped rather than taken back, and one that the server closed while it sat idle is dropped when next
// asked for; a new one takes its place.
//
// Thread-safety: every member may be called from any thread.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "directory/ldap_session.h"
#include "directory/ldap_settings.h"

namespace tessary {

class LdapConnectionPool {
 public:
  // `settings` must outlive the pool.
  explicit LdapConnectionPool(const LdapSettings& settings);
  ~LdapConnectionPool();
  LdapConnectionPool(const LdapConnectionPool&) = delete;
  LdapConnectionPool& operator=(const LdapConnectionPool&) = delete;

  // One lent connection; it goes back to the pool when the lease ends, or is dropped if it failed.
  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&&) = delete;
    ~Lease();

    LdapSession& operator*() const { return *session_; }
    LdapSession* operator->() const { return session_.get(); }
    // Whether the connection served earlier calls (rather than being opened for this one).
    bool Kept() const { return kept_; }

   private:
    friend class LdapConnectionPool;
    Lease(LdapConnectionPool& pool, std::unique_ptr<LdapSession> session, bool kept);

    LdapConnectionPool* pool_;
    std::unique_ptr<LdapSession> session_;
    bool kept_;
  };

  // The most recently used idle connection that still looks open, else a new one. When
  // max_connections are lent out, waits for one to come back, at most the operation time-out. Throws
  // ELdapUnreachable when a new connection cannot be opened; EDirectoryError when the settings cannot be
  // used or every connection stayed busy.
  Lease Acquire();

  // Drops every idle connection: when one of them turned out to be closed by the server, the others
  // opened with it are likely closed too.
  void DropIdle();

 private:
  // Takes a lent connection back, or frees its place when it failed.
  void Return(std::unique_ptr<LdapSession> session);

  const LdapSettings& settings_;
  std::mutex mutex_;  // guards what follows
  std::condition_variable returned_;
  std::vector<std::unique_ptr<LdapSession>> idle_;  // most recently used last
  int open_ = 0;  // connections idle, lent out, or being opened
};

}  // namespace tessary
