#include "actions/TNetworkJobExecutor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/TMailPart.h"
#include "testing/TActionThreadCore.h"
#include "testing/TNetworkLab.h"
#include "testing/TNginxPeer.h"
#include "testing/TSnmpdPeer.h"
#include "testing/TVsftpdPeer.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kGroup = 7;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class TNetworkJobExecutorPeerTest : public TActionThreadCore {
 protected:
  std::vector<std::string> MessagesWith(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& line : Messages()) {
      if (Has(line, part)) found.push_back(line);
    }
    return found;
  }
  bool WaitForMessage(const std::string& part) {
    return WaitUntil([&] { return !MessagesWith(part).empty(); }, kWait);
  }
};

// ---- Wake-on-LAN --------------------------------------------------------------------------

// What the receiver in the host prints: one line per datagram, its arrival (seconds) and its
// bytes in hexadecimal.
constexpr const char* kReceiver =
    "import socket, sys, time\n"
    "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
    "s.bind(('0.0.0.0', 9))\n"
    "print('ready', flush=True)\n"
    "while True:\n"
    "    data = s.recv(2048)\n"
    "    print('%.3f %s' % (time.monotonic(), data.hex()), flush=True)\n";

struct TDatagram {
  double time = 0;
  std::string hex;
};

class TWakeOnLanPeerTest : public TNetworkJobExecutorPeerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_lab.Ok()) << m_lab.Error();
    ASSERT_TRUE(m_lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << m_lab.Error();
    // The limited broadcast leaves by the default route: over the host's link.
    ASSERT_TRUE(m_lab.Run({"ip", "route", "add", "default", "dev", "lab0"})) << m_lab.Error();
    // Debian's interpreter by its path, as every other peer here: a "python3" found on PATH
    // may be a version manager's shim, whose start costs a second of processor time and took
    // most of the wait under load.
    m_receiver = m_lab.StartInHost(0, {"/usr/bin/python3", "-u", "-c", kReceiver});
    ASSERT_NE(m_receiver, nullptr) << m_lab.Error();
    const bool ready = WaitUntil([&] { return Has(m_receiver->Output(), "ready"); }, kWait);
    if (!ready) m_receiver->Stop();  // its error output is there once it has ended
    ASSERT_TRUE(ready) << "receiver exit " << m_receiver->ExitCode() << ": "
                       << m_receiver->ErrorOutput();
    MakeCore(false);
  }

  std::vector<TDatagram> Datagrams() const {
    std::vector<TDatagram> datagrams;
    std::istringstream lines(m_receiver->Output());
    for (std::string line; std::getline(lines, line);) {
      if (line == "ready") continue;
      std::istringstream fields(line);
      TDatagram datagram;
      fields >> datagram.time >> datagram.hex;
      datagrams.push_back(datagram);
    }
    return datagrams;
  }
  bool WaitForDatagrams(std::size_t count, std::chrono::milliseconds wait = kWait) {
    return WaitUntil([&] { return Datagrams().size() >= count; }, wait);
  }

  void Wake(const char* mac, uint32_t packets, uint32_t delay) {
    TWakeOnLanJob job(kGroup);
    job.machineName = "10.77.0.1";
    job.macAddress = mac;
    job.packetCount = packets;
    job.delaySeconds = delay;
    TNetworkJobExecutor(Context()).ExecuteWakeOnLanJob(job);
  }

  TNetworkLab m_lab;
  TNetworkLab::TProgram* m_receiver = nullptr;
};

std::string PacketHex(const std::string& macHex) {
  std::string hex = "ffffffffffff";
  for (int i = 0; i < 16; ++i) hex += macHex;
  return hex;
}

TEST_F(TWakeOnLanPeerTest, EveryMacFormGivesTheSameMagicPacket) {
  const char* kForms[] = {"02-00-5E-10-00-01", "02:00:5e:10:00:01", "02005E100001"};
  std::size_t expected = 0;
  for (const char* form : kForms) {
    SCOPED_TRACE(form);
    Wake(form, 1, 0);
    ASSERT_TRUE(WaitForDatagrams(++expected));
    EXPECT_EQ(Datagrams().back().hex, PacketHex("02005e100001"));
    EXPECT_EQ(Datagrams().back().hex.size(), 2u * 102u);
    EXPECT_EQ(MessagesWith("machine").back(),
              std::string("7: Wake up signal sent to machine 10.77.0.1 (MAC ") + form + ")");
  }
}

TEST_F(TWakeOnLanPeerTest, PacketsKeepTheirDelayAndNoPacketsSendNothing) {
  Wake("02:00:5e:10:00:01", 0, 1);
  // The one of the next job shows the first sent nothing.
  Wake("02:00:5e:10:00:02", 3, 2);
  ASSERT_TRUE(WaitForDatagrams(3, std::chrono::milliseconds(20000)));
  const std::vector<TDatagram> datagrams = Datagrams();
  ASSERT_EQ(datagrams.size(), 3u);
  for (std::size_t i = 0; i < datagrams.size(); ++i) {
    EXPECT_EQ(datagrams[i].hex, PacketHex("02005e100002")) << i;
    if (i > 0) {
      // Two seconds apart, with room for a busy machine.
      const double gap = datagrams[i].time - datagrams[i - 1].time;
      EXPECT_GT(gap, 1.8) << i;
      EXPECT_LT(gap, 3.5) << i;
    }
  }
  EXPECT_EQ(MessagesWith("machine").size(), 2u);
}

TEST_F(TWakeOnLanPeerTest, AStopEndsThePauseAndDropsThePacketsLeft) {
  Wake("02:00:5e:10:00:01", 5, 30);
  ASSERT_TRUE(WaitForDatagrams(1));
  const auto start = std::chrono::steady_clock::now();
  m_core->Shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(Datagrams().size(), 1u);
}

// ---- FTP transfer -------------------------------------------------------------------------

class TFtpTransferPeerTest : public TNetworkJobExecutorPeerTest {
 protected:
  void SetUp() override {
    m_peer = std::make_unique<TVsftpdPeer>("ovtest", "ftp-Secret1", true);
    ASSERT_TRUE(m_peer->IsRunning()) << m_peer->GetStartError();
    MakeCore(false);
  }

  static TRefPtr<TMailPart> Part(const std::string& name, const std::string& bytes) {
    return MakeRef<TMailPart>(TString(name), TString(name), TMailPart::kAttachment,
                              std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  // Runs the job and waits for its thread's result line.
  std::string Send(const std::string& host, const std::string& password,
                   const std::vector<TRefPtr<TMailPart>>& parts) {
    TFtpTransferJob job(kGroup);
    job.host = TString(host);
    job.user = TString(m_peer->GetUser());
    job.password = TString(password);
    job.port = m_peer->GetPort();
    for (const TRefPtr<TMailPart>& part : parts) job.files.Add(part);
    const std::size_t before = MessagesWith("0: F").size();
    TNetworkJobExecutor(Context()).ExecuteFtpTransferJob(job);
    if (!WaitUntil([&] { return MessagesWith("0: F").size() > before; }, kWait)) return "";
    return MessagesWith("0: F").back();
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string MakeDirectory(const std::string& name) const {
    const std::string path = m_peer->GetUserDir() + "/" + name;
    std::filesystem::create_directory(path);
    ::chmod(path.c_str(), 0777);
    return path;
  }

  std::unique_ptr<TVsftpdPeer> m_peer;
};

TEST_F(TFtpTransferPeerTest, FilesArriveByteEqualInTheNamedDirectory) {
  const std::string folder = MakeDirectory("reports");
  const std::string page = "<html>\r\nreport\r\n</html>\r\n";
  static const char kImage[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\n\r\xff";
  const std::string image(kImage, sizeof(kImage) - 1);
  static const char* kHosts[] = {"127.0.0.1/reports", "127.0.0.1\\reports"};
  for (const char* host : kHosts) {
    SCOPED_TRACE(host);
    std::filesystem::remove(folder + "/index.htm");
    std::filesystem::remove(folder + "/graph_0.png");
    EXPECT_EQ(Send(host, m_peer->GetPassword(),
                   {Part("index.htm", page), Part("graph_0.png", image)}),
              std::string("0: File sent to host host ") + host + " via FTP");
    EXPECT_EQ(ReadAll(folder + "/index.htm"), page);
    EXPECT_EQ(ReadAll(folder + "/graph_0.png"), image);
    EXPECT_EQ(MessagesWith("Starting").back(),
              std::string("7: Starting file transfer to host ") + host + " via FTP");
  }
  // Without a directory the files land where the log-on puts us; a stored name with folders
  // is reduced to its base name.
  EXPECT_EQ(Send("127.0.0.1", m_peer->GetPassword(), {Part("../../etc/x.htm", "x")}),
            "0: File sent to host host 127.0.0.1 via FTP");
  EXPECT_EQ(ReadAll(m_peer->GetUserDir() + "/x.htm"), "x");
}

TEST_F(TFtpTransferPeerTest, AMissingDirectoryOrARefusedLogOnSendsNothing) {
  EXPECT_EQ(Send("127.0.0.1/nowhere", m_peer->GetPassword(), {Part("index.htm", "page")}),
            "0: Failed to send file to host 127.0.0.1/nowhere via FTP, invalid directory nowhere");
  const std::string folder = MakeDirectory("reports");
  EXPECT_EQ(Send("127.0.0.1/reports", "wrong", {Part("index.htm", "page")}),
            "0: Failed to send file to host 127.0.0.1/reports via FTP");
  EXPECT_FALSE(std::filesystem::exists(folder + "/index.htm"));
  EXPECT_FALSE(std::filesystem::exists(m_peer->GetUserDir() + "/index.htm"));
  // Neither the password nor the user reaches a log line.
  for (const std::string& line : Messages()) {
    EXPECT_FALSE(Has(line, m_peer->GetPassword())) << line;
    EXPECT_FALSE(Has(line, "ovtest")) << line;
  }
}

// ---- HTTP request -------------------------------------------------------------------------

class THttpRequestPeerTest : public TNetworkJobExecutorPeerTest {
 protected:
  void SetUp() override {
    m_peer = std::make_unique<TNginxPeer>(TScriptedPeer::ScriptsRoot() + "/nginx", true);
    ASSERT_TRUE(m_peer->IsRunning()) << m_peer->GetStartError();
    m_peer->PutFile("page.html", "page");
    m_peer->PutFile("index.html", "index");
    // The test CA is trusted through init.cfg, as an operator would set it up.
    std::ofstream(m_root.File("init.cfg")) << "http_ca_file=" << m_peer->GetCaFile() << "\n";
    MakeCore(false);
  }

  std::string Request(const std::string& url, uint32_t type, const std::string& parameters = "",
                      uint32_t port = 0, const std::string& user = "",
                      const std::string& password = "") {
    THttpRequestJob job(kGroup);
    job.url = TString(url);
    job.requestType = type;
    job.parameters = TString(parameters);
    job.port = port;
    job.user = TString(user);
    job.password = TString(password);
    const std::size_t before = Messages().size();
    TNetworkJobExecutor(Context()).ExecuteHttpJob(job);
    const std::vector<std::string> messages = Messages();
    return messages.size() == before + 1 ? messages.back() : "(no single line)";
  }
  std::string Plain() const { return "http://127.0.0.1:" + std::to_string(m_peer->GetPort()); }

  std::unique_ptr<TNginxPeer> m_peer;
};

TEST_F(THttpRequestPeerTest, PostsTheNamedPairsAndGetsForEveryOtherType) {
  EXPECT_EQ(Request(Plain() + "/hook?x=1", 2, "a=1\nb\n=c\nd="), "0: POST request succeeded");
  EXPECT_EQ(m_peer->GetHookLog(1), "POST /hook?x=1 body=\"a=1&d=\"\n");
  static const uint32_t kGetTypes[] = {0, 1, 3};
  std::size_t lines = 1;
  for (const uint32_t type : kGetTypes) {
    SCOPED_TRACE(type);
    EXPECT_EQ(Request(Plain() + "/hook/" + std::to_string(type), type), "0: GET request succeeded");
    const std::string log = m_peer->GetHookLog(++lines);
    EXPECT_TRUE(Has(log, "GET /hook/" + std::to_string(type) + " body=\"-\"")) << log;
  }
  // No path at all asks for the empty one; the job's port serves.
  EXPECT_EQ(Request("http://127.0.0.1", 1, "", m_peer->GetPort()), "0: GET request succeeded");
  // nginx logs a request after answering it: wait for all five lines.
  const std::string requests = m_peer->GetRequests(5);
  EXPECT_TRUE(Has(requests, "GET / HTTP/1.1")) << requests;
  // A refusal is no success.
  EXPECT_EQ(Request(Plain() + "/missing.html", 1), "0: Failed to do a GET request");
  EXPECT_EQ(Request("http://127.0.0.1:" + std::to_string(FindClosedLoopbackPort()) + "/hook", 2),
            "0: Failed to do a POST request");
}

TEST_F(THttpRequestPeerTest, CredentialsPassTheLogOnButNeverFollowARedirectElsewhere) {
  EXPECT_EQ(Request(Plain() + "/auth-jump", 1, "", 0, " tester ", "secret"),
            "0: GET request succeeded");
  // The probe, the probe with the log-on, the request and the redirect followed; nginx logs
  // each line after its answer, so all four are waited for.
  const std::string log = m_peer->GetAccessLog(4);
  EXPECT_TRUE(Has(log, "\"GET /auth-jump HTTP/1.1\" 302 127.0.0.1:" +
                           std::to_string(m_peer->GetPort()) + " auth=\"Basic "))
      << log;
  EXPECT_TRUE(Has(log, "\"GET /page.html HTTP/1.1\" 200 127.0.0.1:" +
                           std::to_string(m_peer->GetHttpsPort()) + " auth=\"-\""))
      << log;
  EXPECT_EQ(Request(Plain() + "/auth-jump", 1, "", 0, "tester", "wrong"),
            "0: Failed to do a GET request");
  // The password never reaches the log.
  for (const std::string& line : Messages()) EXPECT_FALSE(Has(line, "secret")) << line;
}

TEST_F(THttpRequestPeerTest, AnHttpsAddressAlwaysGoesOverTls) {
  const std::string tls = "HTTPS://127.0.0.1:" + std::to_string(m_peer->GetHttpsPort());
  EXPECT_EQ(Request(tls + "/hook", 2, "k=v"), "0: POST request succeeded");
  EXPECT_EQ(m_peer->GetHookLog(1), "POST /hook body=\"k=v\"\n");
  // A certificate of another authority: nothing goes out.
  EXPECT_EQ(Request("https://127.0.0.1:" + std::to_string(m_peer->GetSelfSignedPort()) + "/hook",
                    2, "k=v"),
            "0: Failed to do a POST request");
  EXPECT_EQ(m_peer->GetHookLog(), "POST /hook body=\"k=v\"\n");
}

// ---- SNMP set -----------------------------------------------------------------------------

class TSnmpSetPeerTest : public TNetworkJobExecutorPeerTest {
 protected:
  void SetUp() override {
    m_peer = std::make_unique<TSnmpdPeer>();
    ASSERT_TRUE(m_peer->IsRunning()) << m_peer->GetStartError();
    MakeCore(false);
  }
  void Set(int n, uint32_t syntax, const std::string& value,
           const std::string& community = "orvwrite") {
    TSnmpSetJob job(kGroup);
    job.host = TString(m_peer->GetAddress());
    job.community = TString(community);
    job.oid = TString(TSnmpdPeer::SetOid(n));
    job.syntax = syntax;
    job.value = TString(value);
    TNetworkJobExecutor(Context()).ExecuteSnmpSetJob(job);
  }
  std::string Failure(int n) const {
    return "7: SNMP Set operation failed, Address " + m_peer->GetAddress() +
           ", Community ******, OID " + TSnmpdPeer::SetOid(n);
  }

  std::unique_ptr<TSnmpdPeer> m_peer;
};

TEST_F(TSnmpSetPeerTest, NumbersGoAsIntegersAndEverythingElseAsText) {
  // snmpd hands a set to the test's script. On a loaded machine the script may answer after
  // the manager's last retransmission: the set is then logged as failed, yet it arrived, and
  // every retransmission snmpd took in is recorded again. So each set is sent once and waited
  // for by what arrives; repeats of one set, all sent before the next, are counted once.
  const auto set = [&](int n, uint32_t syntax, const std::string& value, const std::string& as) {
    Set(n, syntax, value);
    const std::string line = TSnmpdPeer::SetOid(n) + " " + as;
    EXPECT_TRUE(WaitUntil(
        [&] {
          const Lines sets = m_peer->GetSets();
          return !sets.empty() && sets.back() == line;
        },
        std::chrono::seconds(30)))
        << line;
  };
  set(1, 1, "42", "integer 42");
  set(2, 2, "abc", "string \"abc\"");
  set(3, 1, "-7", "integer -7");
  Lines arrived = m_peer->GetSets();
  arrived.erase(std::unique(arrived.begin(), arrived.end()), arrived.end());
  EXPECT_EQ(arrived,
            (Lines{TSnmpdPeer::SetOid(1) + " integer 42", TSnmpdPeer::SetOid(2) + " string \"abc\"",
                   TSnmpdPeer::SetOid(3) + " integer -7"}));
  for (const std::string& line : MessagesWith("SNMP")) {
    EXPECT_TRUE(line == Failure(1) || line == Failure(2) || line == Failure(3)) << line;
  }
}

TEST_F(TSnmpSetPeerTest, FailuresAreLoggedWithoutTheCommunity) {
  Set(1, 1, "4x2");
  EXPECT_TRUE(m_peer->GetSets().empty());
  Set(2, 1, "5", "wrongcommunity");
  EXPECT_TRUE(m_peer->GetSets().empty());
  EXPECT_EQ(MessagesWith("SNMP"), (Lines{Failure(1), Failure(2)}));
  for (const std::string& line : Messages()) EXPECT_FALSE(Has(line, "wrongcommunity")) << line;
}

}  // namespace
}  // namespace ov
