#pragma once
// Stand-ins for the servers behind network paths, as the client's reachability probe meets them.

#include <cstdint>
#include <string>

namespace tessary::testing {

// A server that answers: listens on `address`:`port` (0: a free port); the system completes each
// connection without the test accepting it.
class TAnsweringShare {
 public:
  TAnsweringShare(const std::string& address, std::uint16_t port);
  ~TAnsweringShare();
  TAnsweringShare(const TAnsweringShare&) = delete;
  TAnsweringShare& operator=(const TAnsweringShare&) = delete;

  std::uint16_t Port() const { return port_; }

 private:
  int listener_;
  std::uint16_t port_;
};

// A server that never answers: a listener on `address`:`port` whose queue is full and never taken
// from, so the system drops every further connection request without a word, as a host that is
// down or behind a filter does. The client retries until its own time runs out.
class TBlackHoleShare {
 public:
  TBlackHoleShare(const std::string& address, std::uint16_t port);
  ~TBlackHoleShare();
  TBlackHoleShare(const TBlackHoleShare&) = delete;
  TBlackHoleShare& operator=(const TBlackHoleShare&) = delete;

 private:
  int listener_;
  int filler_;  // the one connection that fills the queue
};

}  // namespace tessary::testing
