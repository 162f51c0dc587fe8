#include "platform/DnsQuery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/SocketAddress.h"
#include "platform/UdpEndpoint.h"

namespace ov::platform {
namespace {

using namespace std::chrono_literals;

// A DNS server of one answer on a free loopback port: it reads one query and replies with
// the response code and, when asked, one record of the type given (address 10.0.0.7).
class TOneAnswerServer {
 public:
  TOneAnswerServer(int code, int recordType) : m_code(code), m_recordType(recordType) {
    EXPECT_FALSE(m_endpoint.Bind(SocketAddress::LoopbackIPv4(0)));
    m_thread = std::thread([this] { Serve(); });
  }
  ~TOneAnswerServer() { m_thread.join(); }
  uint16_t Port() const { return m_endpoint.LocalPort(); }
  int Queries() const { return m_queries; }

 private:
  void Serve() {
    std::vector<unsigned char> query(512);
    // The resolver tries again after a response it drops: answer every try for a while.
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end) {
      UdpEndpoint::Datagram datagram;
      if (m_endpoint.ReceiveFrom(query.data(), query.size(), datagram, 200ms)) continue;
      ++m_queries;
      std::vector<unsigned char> reply(query.begin(), query.begin() + datagram.size);
      reply[2] = 0x84 | (query[2] & 0x01);  // response, authoritative, RD copied
      reply[3] = static_cast<unsigned char>(m_code);
      reply[6] = 0;
      reply[7] = m_recordType != 0 ? 1 : 0;
      reply[8] = reply[9] = reply[10] = reply[11] = 0;
      // The question's end: name, type, class.
      std::size_t end = 12;
      while (end < reply.size() && reply[end] != 0) end += reply[end] + 1;
      reply.resize(end + 5);
      if (m_recordType != 0) {
        const unsigned char record[] = {0xC0, 0x0C, 0, static_cast<unsigned char>(m_recordType),
                                        0,    1,    0, 0, 0, 60, 0, 4, 10, 0, 0, 7};
        reply.insert(reply.end(), std::begin(record), std::end(record));
      }
      (void)m_endpoint.SendTo(reply.data(), reply.size(), datagram.from);
      if (m_code == 0 || m_code == 3 || m_queries == 2) return;
    }
  }

  int m_code;
  int m_recordType;
  UdpEndpoint m_endpoint;
  std::thread m_thread;
  std::atomic<int> m_queries{0};
};

TEST(DnsQueryTest, OutcomesFollowTheAnswer) {
  static const struct {
    const char* what;
    int code;
    int recordType;
    uint16_t askedType;
    DnsOutcome outcome;
  } kCases[] = {
      {"an A record", 0, 1, kDnsTypeA, DnsOutcome::kAnswered},
      {"a PTR asked, an A given", 0, 1, kDnsTypePtr, DnsOutcome::kNoRecords},
      {"no record at all", 0, 0, kDnsTypeA, DnsOutcome::kNoRecords},
      {"NXDOMAIN", 3, 0, kDnsTypeA, DnsOutcome::kNameError},
      {"SERVFAIL", 2, 0, kDnsTypeA, DnsOutcome::kServerFailure},
      {"REFUSED", 5, 0, kDnsTypeA, DnsOutcome::kRefused},
      {"NOTIMP", 4, 0, kDnsTypeA, DnsOutcome::kNotImplemented},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TOneAnswerServer server(c.code, c.recordType);
    EXPECT_EQ(QueryDnsServer("127.0.0.1", server.Port(), "web.test", c.askedType, 4s),
              c.outcome);
    EXPECT_GE(server.Queries(), 1);
  }
}

TEST(DnsQueryTest, SilentAndClosedServers) {
  UdpEndpoint silent;
  ASSERT_FALSE(silent.Bind(SocketAddress::LoopbackIPv4(0)));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(QueryDnsServer("127.0.0.1", silent.LocalPort(), "web.test", kDnsTypeA, 2s),
            DnsOutcome::kTimedOut);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 1500ms);
  EXPECT_LT(took, 10s);

  const uint16_t closedPort = silent.LocalPort();
  silent = UdpEndpoint();
  EXPECT_EQ(QueryDnsServer("127.0.0.1", closedPort, "web.test", kDnsTypeA, 2s),
            DnsOutcome::kUnreachable);
}

TEST(DnsQueryTest, BadInputIsRefusedBeforeSending) {
  EXPECT_EQ(QueryDnsServer("dns.example", 53, "web.test", kDnsTypeA, 1s), DnsOutcome::kBadQuery);
  EXPECT_EQ(QueryDnsServer("127.0.0.1", 53, std::string("a\0b", 3), kDnsTypeA, 1s),
            DnsOutcome::kBadQuery);
  // A label longer than 63 bytes cannot be encoded.
  EXPECT_EQ(QueryDnsServer("127.0.0.1", 53, std::string(64, 'a') + ".test", kDnsTypeA, 1s),
            DnsOutcome::kBadQuery);
}

TEST(DnsQueryTest, ReverseLookupNames) {
  static const struct {
    const char* address;
    const char* name;
  } kCases[] = {
      {"10.0.0.1", "1.0.0.10.in-addr.arpa"},
      {"192.168.17.254", "254.17.168.192.in-addr.arpa"},
      {"10.0.0", ""},
      {" 10.0.0.1", ""},
      {"web.test", ""},
      {"::1", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(ReverseLookupName(c.address), c.name);
  }
}

TEST(DnsQueryTest, EveryOutcomeHasItsOwnText) {
  EXPECT_STREQ(DnsOutcomeText(DnsOutcome::kNameError), "DNS name does not exist");
  EXPECT_STREQ(DnsOutcomeText(DnsOutcome::kAnswered), "DNS query succeeded");
  EXPECT_STRNE(DnsOutcomeText(DnsOutcome::kTimedOut), DnsOutcomeText(DnsOutcome::kUnreachable));
}

}  // namespace
}  // namespace ov::platform
