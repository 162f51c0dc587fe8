#include "platform/IcmpSocket.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/filter.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/Socket.h"
#include "platform/WaitDeadline.h"

namespace ov::platform {

namespace {

constexpr uint8_t kEchoRequest = 8;
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kReceiveSize = 1500;

uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Load32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

bool IsEchoError(uint8_t type) {
  // The errors a router or host sends back about a datagram it could not deliver.
  return type == IcmpAnswer::kUnreachable || type == IcmpAnswer::kTimeExceeded ||
         type == 4 /* source quench */ || type == 5 /* redirect */ ||
         type == 12 /* parameter problem */;
}

sockaddr_in MakeAddress(uint32_t address) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(address);
  return to;
}

// Waits for the socket until the deadline; ETIMEDOUT when it passed.
Error WaitReadable(const Socket& socket, std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return Error(ETIMEDOUT, "poll ICMP: Connection timed out");
  return socket.Wait(Socket::Ready::kReadable, left);
}

// The process's raw sockets share every reply the host receives; each takes an identifier
// of its own so that it can tell its replies from the others'.
uint16_t NextRawIdentifier() {
  static std::atomic<uint32_t> next{static_cast<uint32_t>(::getpid()) * 7919u};
  return static_cast<uint16_t>(next.fetch_add(1));
}

// A kernel filter that passes only the replies and errors about echoes of this identifier,
// so that many raw sockets side by side do not each wake for every reply on the host. The
// packet starts with the IPv4 header; X holds its length.
Error AttachIdentifierFilter(Socket& socket, uint16_t identifier) {
  const sock_filter code[] = {
      BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),                   // 0: X = IPv4 header length
      BPF_STMT(BPF_LD | BPF_B | BPF_IND, 0),                    // 1: A = ICMP type
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2),             // 2: echo reply, else 5
      BPF_STMT(BPF_LD | BPF_H | BPF_IND, 4),                    // 3: A = its identifier
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, identifier, 10, 11),  // 4: pass (15) or drop (16)
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 3, 2, 0),             // 5: unreachable: 8
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 11, 1, 0),            // 6: time exceeded: 8
      BPF_STMT(BPF_RET | BPF_K, 0),                             // 7: drop
      BPF_STMT(BPF_LD | BPF_B | BPF_IND, 8),                    // 8: quoted version/length
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0x0F),                // 9
      BPF_STMT(BPF_ALU | BPF_LSH | BPF_K, 2),                   // 10: quoted header length
      BPF_STMT(BPF_ALU | BPF_ADD | BPF_X, 0),                   // 11
      BPF_STMT(BPF_MISC | BPF_TAX, 0),                          // 12: X = both lengths
      BPF_STMT(BPF_LD | BPF_H | BPF_IND, 12),                   // 13: quoted identifier
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, identifier, 0, 1),    // 14
      BPF_STMT(BPF_RET | BPF_K, 0xFFFF),                        // 15: pass
      BPF_STMT(BPF_RET | BPF_K, 0),                             // 16: drop
  };
  sock_fprog program{static_cast<unsigned short>(sizeof(code) / sizeof(code[0])),
                     const_cast<sock_filter*>(code)};
  return socket.SetOption(SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof(program));
}

class RawIcmpSocket final : public IcmpSocket {
 public:
  Error Open() override {
    Close();
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return Error::FromErrno("socket", "raw ICMP", errno);
    m_socket = Socket(fd);
    m_identifier = NextRawIdentifier();
    // Only replies and the errors a trace needs reach the socket at all.
    icmp_filter filter{};
    filter.data = ~((1u << IcmpAnswer::kEchoReply) | (1u << IcmpAnswer::kUnreachable) |
                    (1u << IcmpAnswer::kTimeExceeded));
    if (Error error = m_socket.SetOption(SOL_RAW, ICMP_FILTER, &filter, sizeof(filter))) {
      Close();
      return error;
    }
    if (Error error = AttachIdentifierFilter(m_socket, m_identifier)) {
      Close();
      return error;
    }
    return {};
  }
  void Close() override { m_socket.Close(); }
  uint16_t Identifier() const override { return m_identifier; }

  Error SendEcho(uint32_t destination, uint16_t sequence, int timeToLive) override {
    if (!m_socket.IsOpen()) return Error(EBADF, "sendto raw ICMP: socket closed");
    if (Error error =
            m_socket.SetOption(IPPROTO_IP, IP_TTL, &timeToLive, sizeof(timeToLive))) {
      return error;
    }
    uint8_t packet[kHeaderSize] = {kEchoRequest, 0, 0, 0,
                                   static_cast<uint8_t>(m_identifier >> 8),
                                   static_cast<uint8_t>(m_identifier),
                                   static_cast<uint8_t>(sequence >> 8),
                                   static_cast<uint8_t>(sequence)};
    const uint16_t sum = IcmpChecksum(packet, sizeof(packet));
    packet[2] = static_cast<uint8_t>(sum >> 8);
    packet[3] = static_cast<uint8_t>(sum);
    const sockaddr_in to = MakeAddress(destination);
    ssize_t sent;
    do {
      sent = ::sendto(m_socket.Handle(), packet, sizeof(packet), MSG_NOSIGNAL,
                      reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) return Error::FromErrno("sendto", Ipv4Text(destination), errno);
    return {};
  }

  Error Receive(IcmpAnswer& answer, std::chrono::milliseconds timeout) override {
    if (!m_socket.IsOpen()) return Error(EBADF, "recvfrom raw ICMP: socket closed");
    const auto deadline = WaitDeadline(timeout);
    uint8_t buffer[kReceiveSize];
    for (;;) {
      const ssize_t got = ::recv(m_socket.Handle(), buffer, sizeof(buffer), 0);
      if (got >= 0) {
        if (ParseRawIcmpPacket(buffer, static_cast<std::size_t>(got), answer) &&
            answer.identifier == m_identifier) {
          return {};
        }
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return Error::FromErrno("recvfrom", "raw ICMP", errno);
      }
      if (Error error = WaitReadable(m_socket, deadline)) return error;
    }
  }

 private:
  Socket m_socket;
  uint16_t m_identifier = 0;
};

class PingIcmpSocket final : public IcmpSocket {
 public:
  Error Open() override {
    Close();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return Error::FromErrno("socket", "ICMP ping", errno);
    m_socket = Socket(fd);
    // Port 0: the kernel picks a free identifier, which then marks this socket's echoes.
    sockaddr_in any = MakeAddress(INADDR_ANY);
    if (::bind(m_socket.Handle(), reinterpret_cast<const sockaddr*>(&any), sizeof(any)) != 0) {
      const int code = errno;
      Close();
      return Error::FromErrno("bind", "ICMP ping", code);
    }
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    if (::getsockname(m_socket.Handle(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
      const int code = errno;
      Close();
      return Error::FromErrno("getsockname", "ICMP ping", code);
    }
    m_identifier = ntohs(bound.sin_port);
    // The routers' time-exceeded answers come through the error queue.
    const int on = 1;
    if (Error error = m_socket.SetOption(IPPROTO_IP, IP_RECVERR, &on, sizeof(on))) {
      Close();
      return error;
    }
    return {};
  }
  void Close() override { m_socket.Close(); }
  uint16_t Identifier() const override { return m_identifier; }

  Error SendEcho(uint32_t destination, uint16_t sequence, int timeToLive) override {
    if (!m_socket.IsOpen()) return Error(EBADF, "sendto ICMP ping: socket closed");
    if (Error error =
            m_socket.SetOption(IPPROTO_IP, IP_TTL, &timeToLive, sizeof(timeToLive))) {
      return error;
    }
    // The kernel sets the identifier and the checksum.
    const uint8_t packet[kHeaderSize] = {kEchoRequest, 0, 0, 0, 0, 0,
                                         static_cast<uint8_t>(sequence >> 8),
                                         static_cast<uint8_t>(sequence)};
    const sockaddr_in to = MakeAddress(destination);
    ssize_t sent;
    do {
      sent = ::sendto(m_socket.Handle(), packet, sizeof(packet), MSG_NOSIGNAL,
                      reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) return Error::FromErrno("sendto", Ipv4Text(destination), errno);
    return {};
  }

  Error Receive(IcmpAnswer& answer, std::chrono::milliseconds timeout) override {
    if (!m_socket.IsOpen()) return Error(EBADF, "recvfrom ICMP ping: socket closed");
    const auto deadline = WaitDeadline(timeout);
    for (;;) {
      bool more = false;
      if (ReadErrorQueue(answer, more)) return {};
      if (more) continue;
      uint8_t buffer[kReceiveSize];
      sockaddr_in from{};
      socklen_t length = sizeof(from);
      const ssize_t got = ::recvfrom(m_socket.Handle(), buffer, sizeof(buffer), 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
      if (got >= 0) {
        if (ParseIcmpEchoReply(buffer, static_cast<std::size_t>(got), ntohl(from.sin_addr.s_addr),
                               answer)) {
          return {};
        }
        continue;
      }
      // A pending error entry makes the plain read fail with its error; the next round
      // reads the entry.
      if (errno == EINTR || errno == EHOSTUNREACH || errno == ENETUNREACH ||
          errno == ECONNREFUSED || errno == EPROTO) {
        continue;
      }
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return Error::FromErrno("recvfrom", "ICMP ping", errno);
      }
      if (Error error = WaitReadable(m_socket, deadline)) return error;
    }
  }

 private:
  // One entry of the error queue: true with an answer when it reports an ICMP error about one
  // of our echoes; more is set when an entry was read that was none.
  bool ReadErrorQueue(IcmpAnswer& answer, bool& more) {
    uint8_t quoted[64];
    alignas(cmsghdr) uint8_t control[512];
    sockaddr_in destination{};
    iovec vector{quoted, sizeof(quoted)};
    msghdr message{};
    message.msg_name = &destination;
    message.msg_namelen = sizeof(destination);
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t got;
    do {
      got = ::recvmsg(m_socket.Handle(), &message, MSG_ERRQUEUE);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return false;
    more = true;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
      sock_extended_err error;
      std::memcpy(&error, CMSG_DATA(c), sizeof(error));
      if (error.ee_origin != SO_EE_ORIGIN_ICMP || !IsEchoError(error.ee_type)) continue;
      // The quoted request: its identifier and sequence number.
      if (got < static_cast<ssize_t>(kHeaderSize) || quoted[0] != kEchoRequest) continue;
      sockaddr_in offender;
      std::memcpy(&offender, SO_EE_OFFENDER(reinterpret_cast<sock_extended_err*>(CMSG_DATA(c))),
                  sizeof(offender));
      answer.type = error.ee_type;
      answer.code = error.ee_code;
      answer.from = offender.sin_family == AF_INET ? ntohl(offender.sin_addr.s_addr) : 0;
      answer.destination = ntohl(destination.sin_addr.s_addr);
      answer.identifier = Load16(quoted + 4);
      answer.sequence = Load16(quoted + 6);
      return true;
    }
    return false;
  }

  Socket m_socket;
  uint16_t m_identifier = 0;
};

// Tries the raw socket first and keeps to the ping socket once the raw one is refused.
class DefaultIcmpSocket final : public IcmpSocket {
 public:
  Error Open() override {
    m_current = &m_raw;
    Error rawError = m_raw.Open();
    if (!rawError) return {};
    m_current = &m_ping;
    if (Error pingError = m_ping.Open()) {
      return Error(pingError.Code(), rawError.Text() + "; " + pingError.Text());
    }
    return {};
  }
  void Close() override {
    m_raw.Close();
    m_ping.Close();
  }
  uint16_t Identifier() const override { return m_current->Identifier(); }
  Error SendEcho(uint32_t destination, uint16_t sequence, int timeToLive) override {
    return m_current->SendEcho(destination, sequence, timeToLive);
  }
  Error Receive(IcmpAnswer& answer, std::chrono::milliseconds timeout) override {
    return m_current->Receive(answer, timeout);
  }

 private:
  RawIcmpSocket m_raw;
  PingIcmpSocket m_ping;
  IcmpSocket* m_current = &m_raw;
};

}  // namespace

std::unique_ptr<IcmpSocket> IcmpSocket::MakeRaw() { return std::make_unique<RawIcmpSocket>(); }
std::unique_ptr<IcmpSocket> IcmpSocket::MakePing() { return std::make_unique<PingIcmpSocket>(); }
std::unique_ptr<IcmpSocket> IcmpSocket::MakeDefault() {
  return std::make_unique<DefaultIcmpSocket>();
}

bool ParseRawIcmpPacket(const uint8_t* data, std::size_t size, IcmpAnswer& answer) {
  if (size < 20 || (data[0] >> 4) != 4) return false;
  const std::size_t headerLength = std::size_t{data[0] & 0x0Fu} * 4;
  if (headerLength < 20 || data[9] != IPPROTO_ICMP || size < headerLength + kHeaderSize) {
    return false;
  }
  const uint32_t from = Load32(data + 12);
  const uint8_t* icmp = data + headerLength;
  const std::size_t icmpSize = size - headerLength;
  if (icmp[0] == IcmpAnswer::kEchoReply) return ParseIcmpEchoReply(icmp, icmpSize, from, answer);
  if (!IsEchoError(icmp[0])) return false;
  // The error quotes the request's IPv4 header and at least its first 8 bytes.
  const uint8_t* inner = icmp + kHeaderSize;
  const std::size_t innerSize = icmpSize - kHeaderSize;
  if (innerSize < 20 || (inner[0] >> 4) != 4) return false;
  const std::size_t innerLength = std::size_t{inner[0] & 0x0Fu} * 4;
  if (innerLength < 20 || inner[9] != IPPROTO_ICMP || innerSize < innerLength + kHeaderSize) {
    return false;
  }
  const uint8_t* request = inner + innerLength;
  if (request[0] != kEchoRequest) return false;
  answer.type = icmp[0];
  answer.code = icmp[1];
  answer.from = from;
  answer.destination = Load32(inner + 16);
  answer.identifier = Load16(request + 4);
  answer.sequence = Load16(request + 6);
  return true;
}

bool ParseIcmpEchoReply(const uint8_t* data, std::size_t size, uint32_t from,
                        IcmpAnswer& answer) {
  if (size < kHeaderSize || data[0] != IcmpAnswer::kEchoReply) return false;
  answer.type = IcmpAnswer::kEchoReply;
  answer.code = data[1];
  answer.from = from;
  answer.destination = from;
  answer.identifier = Load16(data + 4);
  answer.sequence = Load16(data + 6);
  return true;
}

uint16_t IcmpChecksum(const uint8_t* data, std::size_t size) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) sum += Load16(data + i);
  if ((size & 1) != 0) sum += uint32_t{data[size - 1]} << 8;
  while ((sum >> 16) != 0) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

std::string Ipv4Text(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

bool ParseIpv4(const std::string& text, uint32_t& address) {
  uint32_t result = 0;
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
    const std::size_t start = at;
    uint32_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3) {
      value = value * 10 + static_cast<uint32_t>(text[at] - '0');
      ++at;
    }
    if (at == start || value > 255) return false;
    result = (result << 8) | value;
  }
  if (at != text.size()) return false;
  address = result;
  return true;
}

}  // namespace ov::platform
