#pragma once
// The HTTP listener's connection slots, without sockets: which connections hold a slot, which of
// them are idle (no complete request read yet), how many each client address holds, and which
// connection gives its slot up when a newcomer needs one.
//
// Rules:
// - An address holds at most max_per_address slots; a connection beyond that is not admitted
//   (kOverShareFirst the first time the address reaches its share, kOverShare after that, until one of
//   its connections ends).
// - While fewer than max_connections slots are taken, a connection is admitted.
// - When all are taken, an idle connection gives its slot up to the newcomer: the oldest idle one of
//   the address that holds the most slots among those with an idle one, provided that address holds
//   at least two more slots than the newcomer's, or the newcomer's holds none; else the newcomer is
//   not admitted (kBeyondFairShare). So many addresses that fill every slot end up with shares that
//   differ by one at most, and a client that holds none always gets in. An exchange between
//   addresses one slot apart would balance nothing: the client that gave its slot up reconnects,
//   takes the next address's slot in turn, and the listener spends itself on that round.
// - When none is idle the newcomer is admitted all the same: the listener asks HasRoom() before each
//   accept and leaves newcomers in its backlog while there is none, so this is only a connection that
//   was accepted while the last idle one sent its request (one at a time).
//
// Not thread-safe: the listener calls it under its own lock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace tessary {

class ConnectionAdmission {
 public:
  using Id = std::uint64_t;  // given in the order of admission, never reused

  enum class Verdict { kAdmitted, kOverShareFirst, kOverShare, kBeyondFairShare };

  struct Decision {
    Verdict verdict = Verdict::kAdmitted;
    Id admitted = 0;             // with kAdmitted: the newcomer's id
    std::optional<Id> dropped;   // with kAdmitted: the idle connection that gave its slot up, if any
  };

  ConnectionAdmission(std::size_t max_connections, std::size_t max_per_address);

  Decision Admit(const std::string& address);
  // Whether Admit could take a connection from an address that holds none.
  bool HasRoom() const { return slots_.size() < max_connections_ || !idle_.empty(); }
  // The connection's request has arrived: it is no longer idle. False when it holds no slot (it was
  // dropped, or has ended).
  bool MarkRequestRead(Id id);
  // The connection has ended, by either side: its slot is free. Unknown or dropped ids are ignored.
  void Release(Id id);

  std::size_t Open() const { return slots_.size(); }
  std::size_t Idle() const { return idle_.size(); }
  std::size_t HeldBy(const std::string& address) const;

 private:
  struct Share {
    std::size_t held = 0;
    bool refusal_reported = false;
  };
  using Slots = std::unordered_map<Id, std::string>;  // every connection holding a slot, with its address

  // With every slot taken and one idle at least: whose slot a newcomer would take (see the rules).
  Id FairestVictim() const;
  void FreeSlot(Slots::iterator slot);

  const std::size_t max_connections_;
  const std::size_t max_per_address_;
  Id next_id_ = 1;
  Slots slots_;
  std::set<Id> idle_;  // the idle ones, oldest first
  std::unordered_map<std::string, Share> shares_;  // the addresses holding at least one slot
};

}  // namespace tessary
