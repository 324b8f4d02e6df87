#pragma once
// A second network beside the test's private one (tests/client/private_network.h), joined to it by a
// virtual cable (a veth pair): the test's side of the cable has kNearAddress, the far side
// kFarAddress, both in kCableNetwork. A program started inside the neighbour network listens on its
// own ports there, so two servers can each take the fixed port 2560 and be reached at two addresses,
// as two machines of a site are. Made with the calling thread's rights over its network namespace
// (root, or the user namespace the private network made).

#include <functional>
#include <string>

namespace tessary::testing {

class TNeighbourNetwork {
 public:
  static constexpr const char* kNearAddress = "10.77.0.1";
  static constexpr const char* kFarAddress = "10.77.0.2";

  // Throws std::runtime_error saying what could not be done.
  TNeighbourNetwork();
  ~TNeighbourNetwork();
  TNeighbourNetwork(const TNeighbourNetwork&) = delete;
  TNeighbourNetwork& operator=(const TNeighbourNetwork&) = delete;

  // Runs `start` with the calling thread inside the neighbour network (the processes it forks stay
  // there), then brings the thread back.
  void fnInside(const std::function<void()>& start) const;

 private:
  int home_ = -1;  // the test's network namespace
  int far_ = -1;   // the neighbour's
};

}  // namespace tessary::testing
