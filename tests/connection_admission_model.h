#pragma once
// A plain reference model of the listener's admission rules (server/http/connection_admission.h),
// written as directly as the rules read, and a step that applies one action to both the real class
// and the model and compares everything they tell. Shared by the model-based test and the fuzzer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "server/http/connection_admission.h"

namespace tessary::admission_model {

struct ModelConnection {
  ConnectionAdmission::Id id;
  std::string address;
  bool holds_slot = true;
  bool idle = true;
};

class AdmissionModel {
 public:
  AdmissionModel(std::size_t max_connections, std::size_t max_per_address)
      : max_connections_(max_connections), max_per_address_(max_per_address) {}

  ConnectionAdmission::Decision Admit(const std::string& address) {
    ConnectionAdmission::Decision decision;
    if (HeldBy(address) >= max_per_address_) {
      const bool first = !refused_since_release_.contains(address);
      refused_since_release_.insert(address);
      decision.verdict = first ? ConnectionAdmission::Verdict::kOverShareFirst : ConnectionAdmission::Verdict::kOverShare;
      return decision;
    }
    // With every slot taken: the oldest idle connection of the address holding the most slots among
    // those with an idle one (connections_ is in the order of admission), if that address holds two
    // more than the newcomer's or the newcomer's holds none; with none idle the newcomer goes beyond
    // the cap.
    ModelConnection* victim = nullptr;
    for (auto& connection : connections_) {
      if (connection.holds_slot && connection.idle &&
          (victim == nullptr || HeldBy(connection.address) > HeldBy(victim->address))) {
        victim = &connection;
      }
    }
    if (Open() >= max_connections_ && victim != nullptr) {
      const bool balances = HeldBy(victim->address) >= HeldBy(address) + 2;
      if (HeldBy(address) != 0 && !balances) {
        decision.verdict = ConnectionAdmission::Verdict::kBeyondFairShare;
        return decision;
      }
      decision.dropped = victim->id;
      Free(*victim);
    }
    decision.verdict = ConnectionAdmission::Verdict::kAdmitted;
    decision.admitted = next_id_++;
    connections_.push_back({decision.admitted, address});
    return decision;
  }

  bool MarkRequestRead(ConnectionAdmission::Id id) {
    ModelConnection* connection = Find(id);
    if (connection == nullptr || !connection->holds_slot) return false;
    connection->idle = false;
    return true;
  }

  void Release(ConnectionAdmission::Id id) {
    ModelConnection* connection = Find(id);
    if (connection != nullptr && connection->holds_slot) Free(*connection);
  }

  std::size_t Open() const {
    return std::count_if(connections_.begin(), connections_.end(), [](const auto& c) { return c.holds_slot; });
  }
  std::size_t Idle() const {
    return std::count_if(connections_.begin(), connections_.end(),
                         [](const auto& c) { return c.holds_slot && c.idle; });
  }
  std::size_t HeldBy(const std::string& address) const {
    return std::count_if(connections_.begin(), connections_.end(),
                         [&](const auto& c) { return c.holds_slot && c.address == address; });
  }
  bool HasRoom() const { return Open() < max_connections_ || Idle() > 0; }

  // Every id ever given, those that hold no slot any more included.
  const std::vector<ModelConnection>& Connections() const { return connections_; }

 private:
  ModelConnection* Find(ConnectionAdmission::Id id) {
    for (auto& connection : connections_) {
      if (connection.id == id) return &connection;
    }
    return nullptr;
  }
  void Free(ModelConnection& connection) {
    connection.holds_slot = false;
    refused_since_release_.erase(connection.address);
  }

  const std::size_t max_connections_;
  const std::size_t max_per_address_;
  ConnectionAdmission::Id next_id_ = 1;
  std::vector<ModelConnection> connections_;
  std::set<std::string> refused_since_release_;  // refused (and so reported) since their last release
};

enum class Action { kOpen, kRequestRead, kClosedByClient, kClosedByServer };

// Applies `action` (with `address` for kOpen, else the connection `pick` chooses among every id ever
// given) to both; returns what differs, empty when they agree on the outcome and on every count.
inline std::string Step(ConnectionAdmission& real, AdmissionModel& model, Action action, const std::string& address,
                        std::size_t pick, const std::vector<std::string>& addresses) {
  std::ostringstream differences;
  // The server closes only connections whose request it has read; a client closes any, whether or
  // not it still holds a slot.
  std::vector<ConnectionAdmission::Id> candidates;
  for (const auto& connection : model.Connections()) {
    if (action != Action::kClosedByServer || !connection.idle) candidates.push_back(connection.id);
  }
  const std::optional<ConnectionAdmission::Id> id =
      candidates.empty() ? std::nullopt : std::optional(candidates[pick % candidates.size()]);
  switch (action) {
    case Action::kOpen: {
      const auto expected = model.Admit(address);
      const auto got = real.Admit(address);
      if (got.verdict != expected.verdict || got.admitted != expected.admitted || got.dropped != expected.dropped) {
        differences << "Admit(" << address << "): verdict " << static_cast<int>(got.verdict) << " vs "
                    << static_cast<int>(expected.verdict) << ", id " << got.admitted << " vs " << expected.admitted
                    << ", dropped " << got.dropped.value_or(0) << " vs " << expected.dropped.value_or(0) << "; ";
      }
      break;
    }
    case Action::kRequestRead:
      if (id && real.MarkRequestRead(*id) != model.MarkRequestRead(*id)) {
        differences << "MarkRequestRead(" << *id << ") differs; ";
      }
      break;
    case Action::kClosedByClient:
    case Action::kClosedByServer:
      if (id) {
        real.Release(*id);
        model.Release(*id);
      }
      break;
  }
  if (real.Open() != model.Open()) differences << "Open " << real.Open() << " vs " << model.Open() << "; ";
  if (real.Idle() != model.Idle()) differences << "Idle " << real.Idle() << " vs " << model.Idle() << "; ";
  if (real.HasRoom() != model.HasRoom()) differences << "HasRoom differs; ";
  for (const auto& each : addresses) {
    if (real.HeldBy(each) != model.HeldBy(each)) {
      differences << "HeldBy(" << each << ") " << real.HeldBy(each) << " vs " << model.HeldBy(each) << "; ";
    }
  }
  return differences.str();
}

}  // namespace tessary::admission_model
