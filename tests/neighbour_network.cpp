/*
 * Builds a second network namespace and joins it to the current one with a veth pair, so that a
 * test can run code as a neighbour on the same network. The constructor makes the namespace, then
 * the cable, then gives both ends their addresses; fnInside later takes the calling thread across
 * and back. Both moves rely on the descriptors home_ and far_, kept open for the object's
 * lifetime. Namespaces are switched per thread, so other threads already running stay where they
 * are.
 */
#include "tests/neighbour_network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/veth.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tessary::testing {
namespace {

constexpr const char* kNearDevice = "tsycable0";
constexpr const char* kFarDevice = "tsycable1";
constexpr const char* kNetmask = "255.255.255.0";

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// One rtnetlink request, attributes appended in place (nested ones closed by End).
class LinkRequest {
 public:
  LinkRequest() {
    header_.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    header_.nlmsg_type = RTM_NEWLINK;
    // NLM_F_EXCL makes a device left over under the same name an error, and NLM_F_ACK makes the
    // kernel answer on success too, which AddCable waits for.
    header_.nlmsg_flags = NLM_F_REQUEST | NLM_F_CREATE | NLM_F_EXCL | NLM_F_ACK;
  }
  void Add(unsigned short type, const void* data, std::size_t size) {
    rtattr* attribute = Tail();
    attribute->rta_type = type;
    // The attribute's own length leaves out the padding, while the message grows by the padded
    // size. "veth" with its terminator is 5 bytes: rta_len is 9 and the message grows by 12. All
    // attributes together must fit in attributes_.
    attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
    std::memcpy(RTA_DATA(attribute), data, size);
    header_.nlmsg_len = NLMSG_ALIGN(header_.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
  }
  void AddText(unsigned short type, const char* text) { Add(type, text, std::strlen(text) + 1); }
  rtattr* Begin(unsigned short type) {
    rtattr* nested = Tail();
    Add(type, nullptr, 0);
    return nested;
  }
  void End(rtattr* nested) {
    // Counts from the start of the nested attribute to the present end of the message, so End is
    // called only after everything inside has been added.
    nested->rta_len = static_cast<unsigned short>(reinterpret_cast<char*>(&header_) + header_.nlmsg_len -
                                                  reinterpret_cast<char*>(nested));
  }
  // Room for a bare struct inside the current nesting (the peer's ifinfomsg).
  void AddStruct(std::size_t size) {
    std::memset(reinterpret_cast<char*>(&header_) + NLMSG_ALIGN(header_.nlmsg_len), 0, size);
    header_.nlmsg_len = NLMSG_ALIGN(header_.nlmsg_len) + static_cast<unsigned>(NLMSG_ALIGN(size));
  }
  nlmsghdr* Header() { return &header_; }

 private:
  rtattr* Tail() {
    return reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&header_) + NLMSG_ALIGN(header_.nlmsg_len));
  }

  // Laid out as one message: the header, the link's ifinfomsg, then the attributes.
  nlmsghdr header_{};
  ifinfomsg info_{};
  // Tail() reaches this buffer by counting from the address of header_, so no other member may
  // come between the three.
  char attributes_[512]{};
};

// The pair `near` (here) and `far` (in the namespace `far_namespace`).
void AddCable(int far_namespace) {
  LinkRequest request;
  request.AddText(IFLA_IFNAME, kNearDevice);
  rtattr* link_info = request.Begin(IFLA_LINKINFO);
  request.AddText(IFLA_INFO_KIND, "veth");
  rtattr* data = request.Begin(IFLA_INFO_DATA);
  rtattr* peer = request.Begin(VETH_INFO_PEER);
  // Inside VETH_INFO_PEER the kernel expects a plain ifinfomsg first, without an attribute header,
  // and only then the peer's attributes.
  request.AddStruct(sizeof(ifinfomsg));
  request.AddText(IFLA_IFNAME, kFarDevice);
  const std::uint32_t namespace_fd = static_cast<std::uint32_t>(far_namespace);
  // Because this attribute is inside the peer's nesting, the far end is created directly in the
  // other namespace and never appears in this one.
  request.Add(IFLA_NET_NS_FD, &namespace_fd, sizeof namespace_fd);
  request.End(peer);
  request.End(data);
  request.End(link_info);

  const int route = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (route < 0) Fail("netlink socket");
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  const bool sent = ::sendto(route, request.Header(), request.Header()->nlmsg_len, 0,
                             reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) >= 0;
  char answer[4096];
  const ssize_t received = sent ? ::recv(route, answer, sizeof answer, 0) : -1;
  // Closing the socket may change errno, which Fail needs for its message.
  const int saved = errno;
  ::close(route);
  errno = saved;
  if (received < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr)))) Fail("adding the veth pair");
  const auto* reply = reinterpret_cast<const nlmsghdr*>(answer);
  const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(reply));
  // The kernel acknowledges with the same message type as for a failure, with error 0. Otherwise
  // error is a negative errno: -17 becomes 17, EEXIST.
  if (reply->nlmsg_type != NLMSG_ERROR || error->error != 0) {
    errno = reply->nlmsg_type == NLMSG_ERROR ? -error->error : EPROTO;
    Fail("adding the veth pair");
  }
}

// Gives `device` of the current namespace `address` (with kNetmask, empty: none) and switches it on.
void SwitchOn(const char* device, const char* address) {
  const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (control < 0) Fail("socket");
  ifreq request{};
  std::strncpy(request.ifr_name, device, IFNAMSIZ - 1);
  const auto set = [&](unsigned long what, const char* value) {
    auto* target = reinterpret_cast<sockaddr_in*>(&request.ifr_addr);
    target->sin_family = AF_INET;
    ::inet_pton(AF_INET, value, &target->sin_addr);
    return ::ioctl(control, what, &request) == 0;
  };
  bool done = *address == '\0' || (set(SIOCSIFADDR, address) && set(SIOCSIFNETMASK, kNetmask));
  // The present flags are read first so that IFF_UP is added to them and does not replace them.
  done = done && ::ioctl(control, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  done = done && ::ioctl(control, SIOCSIFFLAGS, &request) == 0;
  const int saved = errno;
  ::close(control);
  errno = saved;
  if (!done) Fail(std::string("switching on ") + device);
}

}  // namespace

TNeighbourNetwork::TNeighbourNetwork() {
  // thread-self names the namespace of the calling thread, which can differ from that of the
  // process's main thread.
  home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (home_ < 0) Fail("the test's network namespace");
  if (::unshare(CLONE_NEWNET) != 0) Fail("a new network namespace");
  far_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  try {
    if (far_ < 0) Fail("the neighbour's network namespace");
    SwitchOn("lo", "");
    // The cable's near end is created in whatever namespace the thread is in, so it has to be home
    // again before AddCable.
    if (::setns(home_, CLONE_NEWNET) != 0) Fail("back to the test's network");
    AddCable(far_);
    SwitchOn(kNearDevice, kNearAddress);
    fnInside([] { SwitchOn(kFarDevice, kFarAddress); });
  } catch (...) {
    (void)::setns(home_, CLONE_NEWNET);
    // The destructor does not run for an object whose constructor throws, so the descriptors are
    // closed here.
    if (far_ >= 0) ::close(far_);
    ::close(home_);
    throw;
  }
}

TNeighbourNetwork::~TNeighbourNetwork() {
  ::close(far_);
  ::close(home_);
}

void TNeighbourNetwork::fnInside(const std::function<void()>& start) const {
  // Sockets opened and processes started by `start` stay in the neighbour network after the thread
  // has come back.
  if (::setns(far_, CLONE_NEWNET) != 0) Fail("into the neighbour network");
  try {
    start();
  } catch (...) {
    (void)::setns(home_, CLONE_NEWNET);
    throw;
  }
  if (::setns(home_, CLONE_NEWNET) != 0) Fail("back to the test's network");
}

}  // namespace tessary::testing
