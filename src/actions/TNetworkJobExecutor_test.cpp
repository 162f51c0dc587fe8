#include "actions/TNetworkJobExecutor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actions/NetworkExecutors.h"
#include "actions/TFTPTransferThread.h"
#include "actions/TWakeonlanThread.h"
#include "testing/TActionThreadCore.h"
#include "testing/TNginxPeer.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

TEST(TNetworkJobExecutorTest, RequestDataKeepsOnlyNamedPairs) {
  static const struct {
    const char* parameters;
    const char* data;
  } kCases[] = {
      {"a=1\nb\n=c\nd=", "a=1&d="},
      {"", ""},
      {"\n\n", ""},
      {"x=1=2", "x=1=2"},
      {"name=%4F%20x\nnext=", "name=%4F%20x&next="},
      {"only", ""},
      {"=", ""},
      {"a=1\n", "a=1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.parameters);
    EXPECT_EQ(TNetworkJobExecutor::BuildRequestData(c.parameters).Str(), c.data);
  }
}

TEST(TNetworkJobExecutorTest, UrlsGiveHostPortPathAndTransport) {
  static const struct {
    const char* url;
    bool https;
    uint32_t port;
    bool ok;
    const char* host;
    uint16_t wantPort;
    const char* path;
    bool secure;
  } kCases[] = {
      {"http://example.org/hook/x?a=1", false, 0, true, "example.org", 80, "hook/x?a=1", false},
      {"http://example.org", false, 0, true, "example.org", 80, "", false},
      {"http://example.org/", false, 0, true, "example.org", 80, "", false},
      {"HTTP://Example.org/p", false, 0, true, "Example.org", 80, "p", false},
      // The flag alone: TLS on the default port of TLS.
      {"http://example.org/p", true, 0, true, "example.org", 443, "p", true},
      // An https URL never goes out in clear, whatever the flag.
      {"https://example.org/p", false, 0, true, "example.org", 443, "p", true},
      {"HTTPS://127.0.0.1:8443/x", false, 0, true, "127.0.0.1", 8443, "x", true},
      // The address's port serves when the job has none; the job's wins otherwise.
      {"http://host:8080/x", false, 0, true, "host", 8080, "x", false},
      {"http://host:8080/x", false, 81, true, "host", 81, "x", false},
      {"http://[::1]:8080/x", false, 0, true, "[::1]", 8080, "x", false},
      {"http://[::1]/x", false, 0, true, "[::1]", 80, "x", false},
      // No scheme: the flag decides.
      {"example.org/a", false, 0, true, "example.org", 80, "a", false},
      {"example.org/a", true, 0, true, "example.org", 443, "a", true},
      {"http://host:0/x", false, 0, false, "", 0, "", false},
      {"http://host:99999/x", false, 0, false, "", 0, "", false},
      {"http://host:8o/x", false, 0, false, "", 0, "", false},
      {"http://host/x", false, 70000, false, "", 0, "", false},
      {"http:///x", false, 0, false, "", 0, "", false},
      {"http://[::1/x", false, 0, false, "", 0, "", false},
      {"http://a b/x", false, 0, false, "", 0, "", false},
      {"http://a\tb/x", false, 0, false, "", 0, "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.url) + (c.https ? " https" : "") + " " + std::to_string(c.port));
    TNetworkJobExecutor::THttpTarget target;
    ASSERT_EQ(TNetworkJobExecutor::ParseHttpTarget(c.url, c.https, c.port, target), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(target.host.Str(), c.host);
    EXPECT_EQ(target.port, c.wantPort);
    EXPECT_EQ(target.path.Str(), c.path);
    EXPECT_EQ(target.secure, c.secure);
  }
}

TEST(TNetworkJobExecutorTest, SetNumbersAreSignedDecimal32BitNumbers) {
  static const struct {
    const char* text;
    bool ok;
    int32_t number;
  } kCases[] = {
      {"42", true, 42},         {" 42 ", true, 42},        {"-7", true, -7},
      {"+7", true, 7},          {"0", true, 0},            {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},                    {"2147483648", false, 0},
      {"4x2", false, 0},        {"", false, 0},            {"  ", false, 0},
      {"0x10", false, 0},       {"4 2", false, 0},         {"--1", false, 0},
      {"+-1", false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    int32_t number = 0;
    ASSERT_EQ(TNetworkJobExecutor::ParseSetNumber(c.text, number), c.ok);
    if (c.ok) {
      EXPECT_EQ(number, c.number);
    }
  }
}

TEST(TNetworkJobExecutorTest, MagicPacketsRepeatTheMacSixteenTimes) {
  const TWakeonlanThread::TPacket packet =
      TWakeonlanThread::BuildMagicPacket("00-1A-2b-3C-4d-5E");
  ASSERT_EQ(packet.size(), 102u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(packet[i], 0xFF) << i;
  const uint8_t mac[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  for (std::size_t copy = 0; copy < 16; ++copy) {
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(packet[6 + copy * 6 + i], mac[i]) << copy;
  }
  static const struct {
    const char* text;
    uint8_t bytes[6];
  } kCases[] = {
      {"00:1a:2b:3c:4d:5e", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
      {"001A2B3C4D5E", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
      {"00-1A:2B3C-4D5E", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
      // Beyond twelve characters nothing counts; missing bytes stay 0.
      {"001A2B3C4D5E77", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
      {"0102", {0x01, 0x02, 0, 0, 0, 0}},
      {"", {0, 0, 0, 0, 0, 0}},
      // A pair is read as far as it is a number.
      {"4g-g4-f", {0x04, 0, 0x0F, 0, 0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const TWakeonlanThread::TPacket other = TWakeonlanThread::BuildMagicPacket(c.text);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(other[6 + 15 * 6 + i], c.bytes[i]) << i;
  }
}

TEST(TNetworkJobExecutorTest, FtpHostFieldsSplitAtTheFirstSeparator) {
  static const struct {
    const char* field;
    const char* host;
    const char* directory;
  } kCases[] = {
      {"ftp.example.org", "ftp.example.org", ""},
      {"ftp.example.org/reports", "ftp.example.org", "reports"},
      {"ftp.example.org\\reports", "ftp.example.org", "reports"},
      // A backslash anywhere wins over an earlier slash.
      {"ftp/a\\b", "ftp/a", "b"},
      {"ftp.example.org/a/b", "ftp.example.org", "a/b"},
      {"ftp.example.org/", "ftp.example.org", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.field);
    TString host;
    TString directory;
    TFTPTransferThread::SplitHostField(c.field, host, directory);
    EXPECT_EQ(host.Str(), c.host);
    EXPECT_EQ(directory.Str(), c.directory);
  }
}

class TNetworkJobExecutorCoreTest : public TActionThreadCore {
 protected:
  std::vector<std::string> MessagesWith(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& line : Messages()) {
      if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  }
};

TEST_F(TNetworkJobExecutorCoreTest, NoThreadStartsOnceTheManagerStops) {
  MakeCore(false);
  m_core->Shutdown();
  TWakeOnLanJob wake(4);
  wake.machineName = "10.0.0.9";
  wake.macAddress = "00:11:22:33:44:55";
  TNetworkJobExecutor(Context()).ExecuteWakeOnLanJob(wake);
  TFtpTransferJob ftp(4);
  ftp.host = "127.0.0.1/dir";
  TNetworkJobExecutor(Context()).ExecuteFtpTransferJob(ftp);
  EXPECT_EQ(MessagesWith("machine"),
            Lines{"4: Failed to send wake up signal to machine 10.0.0.9 (MAC 00:11:22:33:44:55)"});
  EXPECT_EQ(MessagesWith("FTP"), Lines{"4: Failed to transfer FTP files to/from host 127.0.0.1/dir"});
}

TEST_F(TNetworkJobExecutorCoreTest, TheActionThreadRunsEachKindThroughTheRegisteredExecutors) {
  m_factory.recordJobs = false;
  MakeCore(false);
  RegisterNetworkExecutors(Thread(), Context());
  StartThread();
  const uint16_t closed = FindClosedLoopbackPort();
  auto http = std::make_unique<THttpRequestJob>(6);
  http->url = TString::Formatted("http://127.0.0.1:%u/hook", closed);
  http->requestType = 2;
  http->parameters = "a=1";
  m_core->GetActionContext().QueueActionJob(std::move(http));
  // Nothing to send: the thread starts and ends at once.
  auto wake = std::make_unique<TWakeOnLanJob>(6);
  wake->machineName = "host";
  wake->macAddress = "00:11:22:33:44:55";
  wake->packetCount = 0;
  m_core->GetActionContext().QueueActionJob(std::move(wake));
  auto snmp = std::make_unique<TSnmpSetJob>(6);
  snmp->host = TString::Formatted("127.0.0.1:%u", closed);
  snmp->community = "private";
  snmp->oid = "1.3.6.1.2.1.1.4.0";
  snmp->syntax = 1;
  snmp->value = "4x2";
  m_core->GetActionContext().QueueActionJob(std::move(snmp));
  ASSERT_TRUE(WaitUntil([&] { return Messages().size() >= 3; }, kWait));
  EXPECT_EQ(Messages(),
            (Lines{"0: Failed to do a POST request",
                   "6: Wake up signal sent to machine host (MAC 00:11:22:33:44:55)",
                   TString::Formatted("6: SNMP Set operation failed, Address 127.0.0.1:%u, "
                                      "Community ******, OID 1.3.6.1.2.1.1.4.0",
                                      closed)
                       .Str()}));
}

}  // namespace
}  // namespace ov
