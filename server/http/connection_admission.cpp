/*
 * Keeps three tables in step: slots_ gives each connection's address, idle_ holds those whose
 * request has not been read, and shares_ counts slots per address. Admit fills all three,
 * MarkRequestRead touches idle_ only, and FreeSlot clears up for both Release and a dropped
 * victim. Every id in idle_ is therefore also in slots_, which the lookups by victim rely on.
 */
#include "server/http/connection_admission.h"

#include <utility>

namespace tessary {

ConnectionAdmission::ConnectionAdmission(std::size_t max_connections, std::size_t max_per_address)
    : max_connections_(max_connections), max_per_address_(max_per_address) {}

ConnectionAdmission::Decision ConnectionAdmission::Admit(const std::string& address) {
  Decision decision;
  if (const auto share = shares_.find(address); share != shares_.end() && share->second.held >= max_per_address_) {
    decision.verdict = std::exchange(share->second.refusal_reported, true) ? Verdict::kOverShare
                                                                           : Verdict::kOverShareFirst;
    return decision;
  }
  if (slots_.size() >= max_connections_ && !idle_.empty()) {
    const Id victim = FairestVictim();
    const std::size_t newcomers = HeldBy(address);
    // With 3 slots against the newcomer's 1, 3 < 1 + 2 is false and the exchange leaves 2 and 2.
    // With 2 against 1 it would only turn the shares round, so the newcomer is refused. A victim
    // from the newcomer's own address fails the test too.
    if (newcomers > 0 && HeldBy(slots_.at(victim)) < newcomers + 2) {
      decision.verdict = Verdict::kBeyondFairShare;
      return decision;
    }
    decision.dropped = victim;
    FreeSlot(slots_.find(victim));
  }
  decision.admitted = next_id_++;
  slots_.emplace(decision.admitted, address);
  idle_.insert(decision.admitted);
  ++shares_[address].held;
  return decision;
}

bool ConnectionAdmission::MarkRequestRead(Id id) {
  if (!slots_.contains(id)) return false;
  idle_.erase(id);
  return true;
}

void ConnectionAdmission::Release(Id id) {
  if (const auto slot = slots_.find(id); slot != slots_.end()) FreeSlot(slot);
}

ConnectionAdmission::Id ConnectionAdmission::FairestVictim() const {
  Id victim = *idle_.begin();
  std::size_t most = 0;
  for (const Id id : idle_) {  // oldest first: the first of the heaviest address wins
    const std::size_t held = HeldBy(slots_.at(id));
    if (held > most) {
      most = held;
      victim = id;
    }
  }
  return victim;
}

std::size_t ConnectionAdmission::HeldBy(const std::string& address) const {
  const auto share = shares_.find(address);
  return share == shares_.end() ? 0 : share->second.held;
}

void ConnectionAdmission::FreeSlot(Slots::iterator slot) {
  const auto share = shares_.find(slot->second);
  share->second.refusal_reported = false;
  if (--share->second.held == 0) shares_.erase(share);
  idle_.erase(slot->first);
  // Goes last, because the address and the id used above are read from this entry.
  slots_.erase(slot);
}

}  // namespace tessary
