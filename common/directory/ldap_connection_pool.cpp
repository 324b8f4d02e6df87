/*
 * Shares a bounded number of LDAP sessions among callers. Acquire lends the most recently returned
 * idle session that still looks open, otherwise opens a new one, or waits until a slot or a
 * session comes free. A Lease hands its session back through Return, which keeps a usable one and
 * gives up the slot of a failed one. The count open_ covers idle sessions, lent ones and those
 * still being opened; it changes together with idle_ under mutex_.
 */
#include "directory/ldap_connection_pool.h"

#include <chrono>
#include <string>
#include <utility>

namespace tessary {

LdapConnectionPool::Lease::Lease(LdapConnectionPool& pool, std::unique_ptr<LdapSession> session, bool kept)
    : pool_(&pool), session_(std::move(session)), kept_(kept) {}

// The moved-from lease is left with a null session, so its destructor returns nothing and the slot
// is given back once.
LdapConnectionPool::Lease::Lease(Lease&& other) noexcept
    : pool_(other.pool_), session_(std::move(other.session_)), kept_(other.kept_) {}

LdapConnectionPool::Lease::~Lease() {
  if (session_) pool_->Return(std::move(session_));
}

LdapConnectionPool::LdapConnectionPool(const LdapSettings& settings) : settings_(settings) {}

LdapConnectionPool::~LdapConnectionPool() = default;

LdapConnectionPool::Lease LdapConnectionPool::Acquire() {
  std::vector<std::unique_ptr<LdapSession>> closed;  // unbound after the lock is let go
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(settings_.operation_timeout_seconds);
  for (;;) {
    while (!idle_.empty()) {
      std::unique_ptr<LdapSession> session = std::move(idle_.back());
      idle_.pop_back();
      if (session->LooksOpen()) return Lease(*this, std::move(session), true);
      closed.push_back(std::move(session));
      --open_;
    }
    if (open_ < settings_.max_connections) break;
    if (!returned_.wait_until(lock, deadline, [this] { return !idle_.empty() || open_ < settings_.max_connections; })) {
      throw EDirectoryError("All " + std::to_string(settings_.max_connections) +
                            " connections to the LDAP directory stayed busy");
    }
  }
  // The slot is claimed before the lock is released, so other callers cannot pass the limit while
  // this one connects. If connecting throws, Return(nullptr) gives the slot back and wakes a
  // waiter.
  ++open_;
  lock.unlock();
  try {
    return Lease(*this, std::make_unique<LdapSession>(settings_), false);
  } catch (...) {
    Return(nullptr);
    throw;
  }
}

void LdapConnectionPool::DropIdle() {
  std::vector<std::unique_ptr<LdapSession>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(idle_);
    open_ -= static_cast<int>(dropped.size());
  }
  returned_.notify_all();
}

void LdapConnectionPool::Return(std::unique_ptr<LdapSession> session) {
  {
    std::lock_guard lock(mutex_);
    if (session && session->Usable()) {
      idle_.push_back(std::move(session));
    } else {
      --open_;
    }
  }
  returned_.notify_one();
  // A failed session, if any, is unbound here, outside the lock.
}

}  // namespace tessary
