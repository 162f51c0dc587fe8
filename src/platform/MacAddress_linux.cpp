#include "platform/MacAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/Resolver.h"
#include "platform/WaitDeadline.h"

namespace ov::platform {

namespace {

// The address asked for, in the form the kernel tables hold it.
struct Target {
  int family = AF_UNSPEC;
  std::array<uint8_t, 16> bytes{};
  std::size_t length = 0;  // 4 or 16
  std::string text;
};

bool SameAddress(const Target& target, const void* data, std::size_t length) {
  return length == target.length && std::memcmp(data, target.bytes.data(), length) == 0;
}

Error ParseTarget(const std::string& numeric, Target& target) {
  target.text = numeric;
  if (::inet_pton(AF_INET, numeric.c_str(), target.bytes.data()) == 1) {
    target.family = AF_INET;
    target.length = 4;
    return {};
  }
  // An IPv6 link-local address may carry a zone ("fe80::1%eth0"); the table is searched by
  // the address alone.
  const std::string bare = numeric.substr(0, numeric.find('%'));
  if (::inet_pton(AF_INET6, bare.c_str(), target.bytes.data()) == 1) {
    target.family = AF_INET6;
    target.length = 16;
    return {};
  }
  return Error(EINVAL, "inet_pton " + numeric + ": not a numeric address");
}

bool IsLoopback(const Target& target) {
  if (target.family == AF_INET) return target.bytes[0] == 127;
  static const std::array<uint8_t, 16> kLoopback6{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return target.bytes == kLoopback6;
}

bool IsZero(const MacAddress& mac) {
  for (uint8_t byte : mac) {
    if (byte != 0) return false;
  }
  return true;
}

// When the address belongs to an interface of this machine: found is set and mac holds the
// interface's address (an error for an interface without one, such as loopback).
Error LocalInterfaceMac(const Target& target, bool& found, MacAddress& mac) {
  found = false;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return Error::FromErrno("getifaddrs", "", errno);
  std::string interface;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != target.family) continue;
    const void* data = nullptr;
    if (target.family == AF_INET) {
      data = &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
    } else {
      data = &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
    }
    if (SameAddress(target, data, target.length)) {
      interface = entry->ifa_name;
      break;
    }
  }
  Error result;
  if (!interface.empty()) {
    found = true;
    bool hasMac = false;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
      if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
          interface != entry->ifa_name) {
        continue;
      }
      const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
      if (link->sll_halen == mac.size()) {
        std::memcpy(mac.data(), link->sll_addr, mac.size());
        hasMac = !IsZero(mac);
      }
      break;
    }
    if (!hasMac) {
      result = Error(ENXIO, "getifaddrs " + target.text + ": interface " + interface +
                                " has no MAC address");
    }
  }
  ::freeifaddrs(list);
  return result;
}

}  // namespace

Error LookUpOwnAdapterMac(MacAddress& mac) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return Error::FromErrno("getifaddrs", "", errno);
  bool found = false;
  for (const ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
        (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
      continue;
    }
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_halen != mac.size()) continue;
    std::memcpy(mac.data(), link->sll_addr, mac.size());
    found = !IsZero(mac);
  }
  ::freeifaddrs(list);
  if (!found) return Error(ENODEV, "getifaddrs: no network adapter that is up has a MAC address");
  return {};
}

namespace {

// NLMSG_OK's check with the unsigned message length and the signed bytes left made to agree
// (the macro compares them as they are, which clang warns of).
bool MessageFits(const nlmsghdr* message, int left) {
  return left >= static_cast<int>(sizeof(nlmsghdr)) && message->nlmsg_len >= sizeof(nlmsghdr) &&
         message->nlmsg_len <= static_cast<unsigned>(left);
}

// A route netlink socket kept for one look-up: each Read dumps the kernel's neighbour table
// over it, so polling the table costs no socket per pass.
class NeighbourTable {
 public:
  NeighbourTable() = default;
  ~NeighbourTable() {
    if (m_fd >= 0) ::close(m_fd);
  }
  NeighbourTable(const NeighbourTable&) = delete;
  NeighbourTable& operator=(const NeighbourTable&) = delete;

  Error Open() {
    m_fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (m_fd < 0) return Error::FromErrno("socket", "netlink route", errno);
    return {};
  }

  // One pass over the table of the target's family: found is set when the target has a
  // usable link-layer address (an entry still being resolved or given up does not count);
  // listed when the table holds an entry for it in any state.
  Error Read(const Target& target, bool& found, MacAddress& mac, bool& listed);

 private:
  int m_fd = -1;
  uint32_t m_sequence = 0;
};

Error NeighbourTable::Read(const Target& target, bool& found, MacAddress& mac, bool& listed) {
  found = false;
  listed = false;
  const int fd = m_fd;
  // Each dump has its own number; what is left of an earlier, broken-off dump is skipped.
  const uint32_t sequence = ++m_sequence;
  struct {
    nlmsghdr header;
    ndmsg body;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
  request.header.nlmsg_type = RTM_GETNEIGH;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = sequence;
  request.body.ndm_family = static_cast<uint8_t>(target.family);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  ssize_t sent;
  do {
    sent = ::sendto(fd, &request, request.header.nlmsg_len, 0,
                    reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel));
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    return Error::FromErrno("sendto", "netlink RTM_GETNEIGH", errno);
  }
  constexpr uint16_t kUsable =
      NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT | NUD_NOARP;
  std::vector<char> buffer(64 * 1024);
  Error result;
  bool done = false;
  while (!done) {
    const ssize_t received = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (received < 0) {
      if (errno == EINTR) continue;
      result = Error::FromErrno("recv", "netlink RTM_GETNEIGH", errno);
      break;
    }
    if (received == 0) break;
    int left = static_cast<int>(received);
    for (auto* message = reinterpret_cast<nlmsghdr*>(buffer.data()); MessageFits(message, left);
         message = NLMSG_NEXT(message, left)) {
      if (message->nlmsg_seq != sequence) continue;
      if (message->nlmsg_type == NLMSG_DONE) {
        done = true;
        break;
      }
      if (message->nlmsg_type == NLMSG_ERROR) {
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
        const int code = message->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) ? -error->error
                                                                              : EPROTO;
        result = Error::FromErrno("netlink", "RTM_GETNEIGH", code == 0 ? EPROTO : code);
        done = true;
        break;
      }
      if (message->nlmsg_type != RTM_NEWNEIGH ||
          message->nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg))) {
        continue;
      }
      const auto* neighbour = static_cast<const ndmsg*>(NLMSG_DATA(message));
      if (neighbour->ndm_family != target.family) continue;
      bool matches = false;
      MacAddress link{};
      bool hasLink = false;
      int attributesLength = static_cast<int>(message->nlmsg_len - NLMSG_LENGTH(sizeof(ndmsg)));
      for (auto* attribute = reinterpret_cast<rtattr*>(
               reinterpret_cast<char*>(NLMSG_DATA(message)) + NLMSG_ALIGN(sizeof(ndmsg)));
           RTA_OK(attribute, attributesLength);
           attribute = RTA_NEXT(attribute, attributesLength)) {
        const std::size_t payload = RTA_PAYLOAD(attribute);
        if (attribute->rta_type == NDA_DST) {
          matches = SameAddress(target, RTA_DATA(attribute), payload);
        } else if (attribute->rta_type == NDA_LLADDR && payload == link.size()) {
          std::memcpy(link.data(), RTA_DATA(attribute), link.size());
          hasLink = true;
        }
      }
      if (matches) listed = true;
      if (matches && (neighbour->ndm_state & kUsable) != 0 && hasLink && !IsZero(link)) {
        mac = link;
        found = true;
      }
    }
  }
  return result;
}

// A one-byte datagram to the discard port: the kernel resolves the link-layer address
// before it can send it. An unreachable network shows here.
Error SendProbe(const Target& target) {
  sockaddr_storage address{};
  socklen_t length = 0;
  if (target.family == AF_INET) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(9);
    std::memcpy(&v4->sin_addr, target.bytes.data(), 4);
    length = sizeof(sockaddr_in);
  } else {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(9);
    std::memcpy(&v6->sin6_addr, target.bytes.data(), 16);
    const auto zone = target.text.find('%');
    if (zone != std::string::npos) {
      v6->sin6_scope_id = ::if_nametoindex(target.text.substr(zone + 1).c_str());
    }
    length = sizeof(sockaddr_in6);
  }
  const int fd = ::socket(target.family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Error::FromErrno("socket", target.text, errno);
  const char byte = 0;
  ssize_t sent;
  do {
    sent = ::sendto(fd, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&address), length);
  } while (sent < 0 && errno == EINTR);
  const int code = errno;
  ::close(fd);
  // A full send queue (EAGAIN) while the address resolves is no failure of the look-up.
  if (sent < 0 && code != EAGAIN && code != EWOULDBLOCK) {
    return Error::FromErrno("sendto", target.text, code);
  }
  return {};
}

}  // namespace

std::string MacAddressText(const MacAddress& mac) {
  std::string text;
  char part[4];
  for (std::size_t i = 0; i < mac.size(); ++i) {
    std::snprintf(part, sizeof(part), i + 1 < mac.size() ? "%02X-" : "%02X", mac[i]);
    text += part;
  }
  return text;
}

Error LookUpMacAddress(const std::string& host, MacAddress& mac,
                       std::chrono::milliseconds timeout) {
  mac.fill(0);
  std::string numeric;
  if (Error error = ResolveHost(host, AddressFamily::kAny, numeric)) return error;
  Target target;
  if (Error error = ParseTarget(numeric, target)) return error;

  bool found = false;
  if (Error error = LocalInterfaceMac(target, found, mac)) return error;
  if (found) return {};
  // The rest of 127.0.0.0/8 is loopback too: nothing would ever answer there.
  if (IsLoopback(target)) {
    return Error(ENXIO, "neighbour look-up " + host + ": loopback address has no MAC address");
  }
  NeighbourTable table;
  if (Error error = table.Open()) return error;
  bool listed = false;
  if (Error error = table.Read(target, found, mac, listed)) return error;
  if (found) return {};

  // The kernel retries its request on its own; the datagram is sent again each second so
  // that an entry given up before this call is asked anew.
  const auto deadline = WaitDeadline(timeout);
  auto nextProbe = std::chrono::steady_clock::now();
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    const bool probed = now >= nextProbe;
    if (probed) {
      if (Error error = SendProbe(target)) return error;
      nextProbe = now + std::chrono::seconds(1);
    }
    if (Error error = table.Read(target, found, mac, listed)) return error;
    if (found) return {};
    // Sending to a host on a link makes the kernel enter it at once (still unresolved); a
    // host behind a router never gets an entry, and no answer would ever come.
    if (probed && !listed) {
      return Error(EHOSTUNREACH, "neighbour look-up " + host + ": not on a local link");
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Error(EHOSTUNREACH, "neighbour look-up " + host + ": no answer within " +
                                 std::to_string(timeout.count()) + " ms");
}

}  // namespace ov::platform
