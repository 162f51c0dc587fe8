// The whole program against real servers: `orvanta -d` runs in a root folder of its own with
// a settings file of TCP service agents (written by the manager's own save) that test a
// private exim, dovecot, vsftpd and telnetd on loopback. The SMTP server is stopped: its
// agent fails, enters Alarm (the alarm road's lines in logs/systemlog.xml) and is Ok again
// once the server is back; the other agents stay quiet. An SSH2 agent logs on to a private
// sshd: a replaced host key is an alarm until its record is removed with ssh-keygen -R. A
// service agent watches a unit of the stub systemctl and enters Alarm once the unit stops. An
// ODBC agent queries a SQLite data source until its table is dropped. The SNMP trap collector
// starts on init.cfg's port, or says that it cannot. A CPU load agent enters Alarm under a
// full load of stress-ng while a NIC load agent stays quiet.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agents/BuiltAgentClasses.h"
#include "agents/TCPULoadPlugin.h"
#include "agents/TNetworkBytesPlugin.h"
#include "agents/TODBCPlugin.h"
#include "agents/TServicePlugin.h"
#include "clients/TSocket.h"
#include "clients/TXmlCommandPort.h"
#include "clients/perf/PerfQueries.h"
#include "clients/perf/TPerfDataReader.h"
#include "core/TAgentRegistry.h"
#include "core/TCoreFactory.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TStatisticsParameter.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "core/TXmlSystemLog.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TWriteGuard.h"
#include "platform/ChildProcess.h"
#include "platform/LocalPerfSource.h"
#include "platform/OdbcConnection.h"
#include "platform/SocketAddress.h"
#include "platform/UdpEndpoint.h"
#include "statistics/TStatisticsDatabase.h"
#include "testing/LoopbackSockets.h"
#include "testing/TDovecotPeer.h"
#include "testing/TLoopbackListener.h"
#include "testing/TNginxPeer.h"
#include "testing/TOdbcTestFolder.h"
#include "testing/TSmtpPeer.h"
#include "testing/TSshdPeer.h"
#include "testing/TSystemctlStub.h"
#include "testing/TTelnetdPeer.h"
#include "testing/TTempDir.h"
#include "testing/TVsftpdPeer.h"

namespace ov {
namespace {

using namespace std::chrono_literals;
using platform::ChildProcess;

// Short enough for a test: due at every tick (one each 5 s), Alarm at the second failure.
constexpr uint32_t kInterval = 2;
constexpr uint32_t kAlarmGeneration = 2;
constexpr uint32_t kAlarmDelay = 2;
constexpr auto kTickPause = std::chrono::seconds(5);

struct TAgentSpec {
  const char* name;
  const char* className;
  uint16_t port;
  std::string user;
  std::string password;
  // Settings of the agent's own kind, made after the common ones.
  std::function<void(TTavrixPlugin&)> configure = {};
};

// Waits up to `timeout` for the condition, checking every 100 ms.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// The local time of a log entry.
std::time_t EntryTime(const TLogEntry& entry) {
  std::tm local{};
  local.tm_year = std::stoi(entry.m_year.Str()) - 1900;
  local.tm_mon = std::stoi(entry.m_month.Str()) - 1;
  local.tm_mday = std::stoi(entry.m_day.Str());
  local.tm_hour = std::stoi(entry.m_hour.Str());
  local.tm_min = std::stoi(entry.m_minute.Str());
  local.tm_sec = std::stoi(entry.m_second.Str());
  local.tm_isdst = -1;
  return std::mktime(&local);
}

class OrvantaAgentsEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterBuiltAgentClasses(GetClassRegistry()); });
    for (const char* name : {"orvanta", "resource.lng", "font.kfv"}) {
      std::filesystem::copy_file(std::string(OV_BINARY_DIR) + "/bin/" + name, m_root.File(name));
    }
    WriteInitFile(FreeUdpPort());
    unsetenv("NOTIFY_SOCKET");
  }

  // Its own web server and trap ports, so that runs side by side do not meet.
  void WriteInitFile(uint16_t trapPort) {
    std::ofstream(m_root.File("init.cfg")) << "webserver_port=" << FindClosedLoopbackPort()
                                           << "\nsnmptrap_port=" << trapPort << "\n";
    std::filesystem::permissions(m_root.File("init.cfg"), std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
  }

  // A UDP port nothing holds at the moment.
  static uint16_t FreeUdpPort() {
    platform::UdpEndpoint probe;
    EXPECT_FALSE(probe.Bind(platform::SocketAddress::AnyIPv4(0)));
    return probe.LocalPort();
  }

  // The settings file of one object on 127.0.0.1 holding the agents, written by a manager of
  // this process into the root folder (the current directory).
  void WriteSettings(const std::vector<TAgentSpec>& agents) {
    // With a statistics database the agents get their statistics parameters, whose storage
    // switch is saved with them.
    class TStoringParts : public TCoreFactory {
     public:
      std::unique_ptr<IStatisticsDatabase> CreateStatisticsDatabase(TTavrixCore& core) override {
        return std::make_unique<TStatisticsDatabase>(core);
      }
    } storing;
    TCoreFactory parts;
    TTavrixCore core(m_storeStatus ? storing : parts);
    {
      TWriteGuard objects(core.GetObjectLock());
      ASSERT_TRUE(objects.Lock(TReadWriteLock::kInfinite));
      const TRefPtr<TNetwork> network = MakeRef<TNetwork>();
      core.AddNetwork(network.Get());
      const TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
      object->SetName("peers");
      object->SetDestination("127.0.0.1");
      object->SetNetworkId(network->GetId());
      for (const TAgentSpec& spec : agents) {
        TRefPtr<TTavrixPlugin> agent(TAgentRegistry::CreateAgent(GetClassRegistry(), spec.className, &core));
        ASSERT_TRUE(agent) << spec.className;
        agent->SetName(spec.name);
        agent->SetPort(spec.port);
        agent->SetUserName(TString(spec.user));
        agent->SetPassword(TString(spec.password));
        agent->SetTestInterval(kInterval);
        agent->GetAlarmState().SetAlarmGeneration(kAlarmGeneration);
        agent->GetAlarmState().SetAlarmDelay(kAlarmDelay);
        if (spec.configure) spec.configure(*agent);
        if (m_storeStatus) {
          TStatisticsParameter* status =
              agent->FindStatisticsParameter(IStatisticsDatabase::kStatusType);
          ASSERT_NE(status, nullptr);
          status->SetFlags(status->GetFlags() | TStatisticsParameter::kStored);
        }
        object->AddAgent(agent.Get());
        m_agentIds.push_back(agent->GetId());
      }
      core.AddNewObject(object.Get());
    }
    core.SaveSettings(false);
    ASSERT_TRUE(core.SaveSettings(true));
    core.Shutdown();
  }

  void StartServer() {
    // A child process object starts one child: each run gets a fresh one.
    m_server = std::make_unique<ChildProcess>();
    ASSERT_FALSE(m_server->Start({m_root.File("orvanta"), "-d"}));
    ASSERT_TRUE(WaitFor(
        [this] { return m_server->OutputSoFar().find("Debugging Orvanta.") != std::string::npos; },
        60s))
        << m_server->OutputSoFar();
  }

  void StopServer() {
    ASSERT_FALSE(m_server->Signal(SIGINT));
    ASSERT_TRUE(m_server->Wait(30s)) << "orvanta -d did not stop after SIGINT";
    EXPECT_EQ(0, m_server->ExitCode()) << m_server->ErrorOutput();
  }

  // The system log's entries, oldest first.
  std::vector<TLogEntry*> ReadLog() {
    TXmlSystemLog reader(60, TString(m_root.File("logs")));
    m_entries.DeleteData();
    EXPECT_TRUE(reader.Search(&m_entries, "2000-01-01 00:00:00", "2100-01-01 00:00:00", nullptr,
                              nullptr, nullptr, nullptr));
    std::vector<TLogEntry*> entries;
    for (const auto& entry : m_entries) entries.push_back(entry.Get());
    return entries;
  }

  // Whether the log written so far shows the agent "cpu" Ok again after the time.
  bool CpuOkSince(std::time_t since) {
    TXmlSystemLog reader(60, TString(m_root.File("logs")));
    TXmlSystemLog::TEntryList entries;
    // A file being written may not read whole: the next look sees it.
    if (!reader.Search(&entries, "2000-01-01 00:00:00", "2100-01-01 00:00:00", nullptr, nullptr,
                       nullptr, nullptr)) {
      return false;
    }
    for (const auto& entry : entries) {
      if (entry->m_agentName.Str() == "cpu" && entry->m_message.Str() == "Agent ok" &&
          EntryTime(*entry) > since) {
        return true;
      }
    }
    return false;
  }

  TTempDir m_root{true};
  std::unique_ptr<ChildProcess> m_server = std::make_unique<ChildProcess>();
  // Whether WriteSettings switches on the storage of the agents' status series.
  bool m_storeStatus = false;
  // The ids of the agents WriteSettings made, in order.
  std::vector<uint32_t> m_agentIds;
  TXmlSystemLog::TEntryList m_entries;
};

TEST_F(OrvantaAgentsEndToEndTest, AStoppedServerGivesAlarmAndItsReturnOk) {
  TSmtpPeer smtp;
  TDovecotPeer mail;
  TVsftpdPeer ftp;
  TTelnetdPeer telnet;
  for (const TScriptedPeer* peer :
       std::initializer_list<const TScriptedPeer*>{&smtp, &mail, &ftp, &telnet}) {
    ASSERT_TRUE(peer->IsRunning()) << peer->GetStartError();
  }
  WriteSettings({
      {"smtp", "TSMTPPlugin", smtp.GetPort(), "", ""},
      {"pop3", "TPOP3Plugin", mail.GetPop3Port(), mail.GetUser(), mail.GetPassword()},
      {"imap4", "TIMAP4Plugin", mail.GetImapPort(), mail.GetUser(), mail.GetPassword()},
      {"ftp", "TFTPPlugin", ftp.GetPort(), ftp.GetUser(), ftp.GetPassword()},
      {"telnet", "TTelnetPlugin", telnet.GetPort(), "", ""},
  });
  StartServer();

  // The SMTP agent tests the running server twice (Ok), then the server goes away for more
  // than enough failed tests to reach Alarm and to escalate.
  const int probes = smtp.CountConnections();  // the start script's own
  ASSERT_TRUE(WaitFor([&] { return smtp.CountConnections() >= probes + 2; }, 60s));
  smtp.Stop();
  const std::time_t stopped = std::time(nullptr);
  // Two failed tests reach Alarm and a third escalates (the log is written only every 60 s,
  // so the time is waited out and the order checked in the log at the end).
  std::this_thread::sleep_for(4 * kTickPause);
  ASSERT_TRUE(smtp.Start()) << smtp.GetStartError();
  const std::time_t restarted = std::time(nullptr);
  // The first test that reaches the server again ends the alarm; the next one runs on an
  // agent that is Ok again.
  const int before = smtp.CountConnections();
  ASSERT_TRUE(WaitFor([&] { return smtp.CountConnections() >= before + 2; }, 60s));
  StopServer();

  // The log is written at least at the stop: read it whole.
  std::vector<std::string> smtpLines;
  std::vector<std::time_t> smtpTimes;
  std::vector<std::string> otherAgentLines;
  std::string all;
  for (const TLogEntry* entry : ReadLog()) {
    all += entry->m_agentName.Str() + ": " + entry->m_message.Str() + "\n";
    const std::string agent = entry->m_agentName.Str();
    const std::string message = entry->m_message.Str();
    if (agent == "smtp") {
      smtpLines.push_back(message);
      smtpTimes.push_back(EntryTime(*entry));
    }
    else if (!agent.empty()) otherAgentLines.push_back(agent + ": " + message);
  }
  // Entering Alarm logs the agent's newest error (the failed connection) after the line.
  SCOPED_TRACE("system log:\n" + all + "console:\n" + m_server->Output());
  ASSERT_GE(smtpLines.size(), 3u);
  EXPECT_EQ("Agent entered alarm state", smtpLines[0]);
  // Alarm came with the second failed test, a tick after the first one (Failed); recovery
  // only after the server was back.
  EXPECT_GE(smtpTimes[0], stopped + kTickPause.count() - 1);
  EXPECT_LT(smtpTimes[0], restarted);
  EXPECT_GE(smtpTimes.back(), restarted);
  EXPECT_FALSE(smtpLines[1].empty());
  EXPECT_EQ("Agent ok", smtpLines.back());
  EXPECT_EQ(3u, smtpLines.size());
  // The other agents passed every test against their real servers.
  EXPECT_TRUE(otherAgentLines.empty()) << ::testing::PrintToString(otherAgentLines);
}

TEST_F(OrvantaAgentsEndToEndTest, AReplacedSshHostKeyGivesAlarmUntilItsRecordIsRemoved) {
  TSshdPeer sshd;
  ASSERT_TRUE(sshd.IsRunning()) << sshd.GetStartError();
  WriteSettings({{"ssh2", "TSSH2Plugin", sshd.GetPort(), "ovtest", "ssh-Secret1"}});
  StartServer();
  const std::string knownHosts = m_root.File("ssh_known_hosts");
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(knownHosts); }, 60s));
  // A few more passing tests with the recorded key.
  std::this_thread::sleep_for(2 * kTickPause);
  const std::time_t replaced = std::time(nullptr);
  sshd.Stop();
  for (const char* type : {"ed25519", "ecdsa", "rsa", "dsa"}) {
    const std::string key = sshd.GetWorkDir() + "/ssh_host_" + type + "_key";
    std::filesystem::remove(key);
    std::filesystem::remove(key + ".pub");
  }
  ASSERT_TRUE(sshd.Start()) << sshd.GetStartError();
  std::this_thread::sleep_for(4 * kTickPause);
  // The administrator accepts the new key by removing the old record.
  const std::time_t cleared = std::time(nullptr);
  ChildProcess keygen;
  ASSERT_FALSE(keygen.Start({"ssh-keygen", "-R",
                             "[127.0.0.1]:" + std::to_string(sshd.GetPort()), "-f", knownHosts}));
  ASSERT_TRUE(keygen.Wait(30s));
  EXPECT_EQ(0, keygen.ExitCode()) << keygen.ErrorOutput();
  std::this_thread::sleep_for(4 * kTickPause);
  StopServer();

  std::vector<std::string> agentLines;
  std::vector<std::time_t> agentTimes;
  std::string all;
  bool bothFingerprints = false;
  for (const TLogEntry* entry : ReadLog()) {
    const std::string message = entry->m_message.Str();
    all += entry->m_agentName.Str() + ": " + message + "\n";
    if (entry->m_agentName.Str() == "ssh2") {
      agentLines.push_back(message);
      agentTimes.push_back(EntryTime(*entry));
    }
    const std::size_t first = message.find("SHA256:");
    if (message.find("changed") != std::string::npos && first != std::string::npos &&
        message.find("SHA256:", first + 1) != std::string::npos) {
      bothFingerprints = true;
    }
  }
  SCOPED_TRACE("system log:\n" + all + "console:\n" + m_server->Output());
  ASSERT_GE(agentLines.size(), 2u);
  // Quiet while the key was the recorded one.
  EXPECT_GE(agentTimes[0], replaced - 1);
  EXPECT_EQ("Agent entered alarm state", agentLines[0]);
  EXPECT_NE(all.find("host key verification failed"), std::string::npos);
  EXPECT_TRUE(bothFingerprints);
  EXPECT_EQ("Agent ok", agentLines.back());
  EXPECT_GE(agentTimes.back(), cleared);
}

// The server's service agent queries the stub systemctl (first on PATH for the child too):
// Ok while the unit runs, Alarm once the stub has stopped it.
TEST_F(OrvantaAgentsEndToEndTest, AServiceAgentEntersAlarmOnceItsUnitStops) {
  TSystemctlStub systemctl;
  systemctl.AddUnit("watched.service", "active");
  WriteSettings({{"svc", "TServicePlugin", 0, "", "", [](TTavrixPlugin& agent) {
                    if (auto* service = dynamic_cast<TServicePlugin*>(&agent)) {
                      service->SetServiceNames("watched");
                    }
                  }}});
  StartServer();
  auto queries = [&] {
    int count = 0;
    for (const std::string& call : systemctl.Calls()) {
      if (call.find("show|") == 0 && call.find("|--|watched.service") != std::string::npos) {
        ++count;
      }
    }
    return count;
  };
  // Two passing tests, then the unit stops for long enough to reach Alarm.
  ASSERT_TRUE(WaitFor([&] { return queries() >= 2; }, 60s)) << m_server->OutputSoFar();
  systemctl.Set("watched.service", "ActiveState", "inactive");
  const std::time_t stopped = std::time(nullptr);
  const int before = queries();
  ASSERT_TRUE(WaitFor([&] { return queries() >= before + 3; }, 60s));
  StopServer();

  std::vector<std::string> lines;
  std::vector<std::time_t> times;
  std::string all;
  for (const TLogEntry* entry : ReadLog()) {
    all += entry->m_agentName.Str() + ": " + entry->m_message.Str() + "\n";
    if (entry->m_agentName.Str() == "svc") {
      lines.push_back(entry->m_message.Str());
      times.push_back(EntryTime(*entry));
    }
  }
  SCOPED_TRACE("system log:\n" + all + "console:\n" + m_server->Output());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("Agent entered alarm state", lines[0]);
  EXPECT_GE(times[0], stopped - 1);
  EXPECT_NE(lines[1].find("watched"), std::string::npos);
}

// An ODBC agent on a SQLite data source of the root folder's odbc.ini counts the rows of a
// table: quiet while the table is there, in alarm with the driver's complaint once the test
// drops it.
TEST_F(OrvantaAgentsEndToEndTest, AnOdbcAgentFailsOnceItsTableIsDropped) {
  const std::string database = m_root.File("agent.db");
  // The server's data source, in its own odbc.ini (odbcinst.ini is made by its start).
  std::ofstream(m_root.File("odbc.ini"))
      << "[Agent]\nDriver=SQLite3\nDatabase=" << database << "\nTimeout=5000\n";
  // The test reaches the same database through a data source of its own process's folder.
  TOdbcTestFolder::Use();
  TOdbcTestFolder::AddDataSource("[AppAgent]\nDriver=SQLite3\nDatabase=" + database + "\n");
  auto connection = platform::OdbcConnection::Create();
  const platform::OdbcError opened = connection->Open("DSN=AppAgent", 10s);
  ASSERT_FALSE(opened) << opened.Text();
  ASSERT_FALSE(connection->Execute("CREATE TABLE t (s VARCHAR(10))", {}));
  ASSERT_FALSE(connection->Execute("INSERT INTO t VALUES ('a')", {}));
  connection->Close();

  WriteSettings({{"odbc", "TODBCPlugin", 0, "", "", [](TTavrixPlugin& agent) {
                    auto* odbc = dynamic_cast<TODBCPlugin*>(&agent);
                    ASSERT_NE(odbc, nullptr);
                    odbc->SetDSN("Agent");
                    odbc->SetQuery("SELECT COUNT(*) FROM t");
                    odbc->GetComparison().SetCompareValue("0");
                    odbc->GetComparison().SetOperation(TValueComparison::kGreater);
                  }}});
  StartServer();
  // Several passing tests first.
  std::this_thread::sleep_for(3 * kTickPause);
  const std::time_t dropped = std::time(nullptr);
  ASSERT_FALSE(connection->Open("DSN=AppAgent", 10s));
  ASSERT_FALSE(connection->Execute("DROP TABLE t", {}));
  connection->Close();
  std::this_thread::sleep_for(4 * kTickPause);
  StopServer();

  std::vector<std::string> agentLines;
  std::vector<std::time_t> agentTimes;
  std::string all;
  for (const TLogEntry* entry : ReadLog()) {
    all += entry->m_agentName.Str() + ": " + entry->m_message.Str() + "\n";
    if (entry->m_agentName.Str() == "odbc") {
      agentLines.push_back(entry->m_message.Str());
      agentTimes.push_back(EntryTime(*entry));
    }
  }
  SCOPED_TRACE("system log:\n" + all + "console:\n" + m_server->Output());
  ASSERT_GE(agentLines.size(), 2u);
  EXPECT_GE(agentTimes[0], dropped - 1);
  EXPECT_EQ("Agent entered alarm state", agentLines[0]);
  EXPECT_NE(agentLines[1].find("no such table"), std::string::npos) << agentLines[1];
  EXPECT_TRUE(std::filesystem::exists(m_root.File("odbcinst.ini")));
}

// Statistics survive a restart: two runs of the server store an agent's status series, each
// stop writes what the last run kept, and the real database reads both runs back from the
// statistics folder with the gap, stop and start marks between them.
TEST_F(OrvantaAgentsEndToEndTest, StatusSamplesOfTwoRunsAreReadBackFromTheStatisticsFiles) {
  TLoopbackListener listener;
  m_storeStatus = true;
  WriteSettings({{"port", "TRDPPlugin", listener.Port(), "", ""}});
  ASSERT_EQ(m_agentIds.size(), 1u);
  // What the writer's own manager stored is not part of the server's runs.
  std::filesystem::remove_all(m_root.File("statistics"));
  const int64_t begin = std::time(nullptr);
  for (int run = 0; run < 2; ++run) {
    StartServer();
    std::this_thread::sleep_for(30s);
    StopServer();
  }
  std::string files;
  for (const auto& entry : std::filesystem::directory_iterator(m_root.File("statistics"))) {
    files += entry.path().filename().string() + " " + std::to_string(entry.file_size()) + "\n";
  }
  SCOPED_TRACE("statistics folder:\n" + files);
  ASSERT_TRUE(std::filesystem::exists(m_root.File("statistics/current.kvr")));

  class TFactory : public TCoreFactory {
   public:
    std::unique_ptr<IStatisticsDatabase> CreateStatisticsDatabase(TTavrixCore& core) override {
      return std::make_unique<TStatisticsDatabase>(core);
    }
  } parts;
  TTavrixCore core(parts);
  TPtrArray<IStatisticsDatabase::TRangeRequest> requests;
  requests.Add({m_agentIds[0], IStatisticsDatabase::kStatusType, begin, std::time(nullptr) + 60});
  std::vector<float> values;
  ASSERT_EQ(core.GetStatisticsDatabase()->ReadRange(
                requests,
                [&](uint32_t, const TStatSample* samples, int count) {
                  for (int i = 0; i < count; ++i) values.push_back(samples[i].value);
                }),
            IStatisticsDatabase::kReadOk);
  core.Shutdown();

  std::string seen;
  for (float value : values) seen += std::to_string(static_cast<int>(value)) + " ";
  // Run one: its start mark, then statuses (Ok, Failed or Alarm); then the gap and the stop
  // mark at the end of what it stored; run two: its start mark and statuses again.
  auto isStatus = [](float v) { return v >= 1.0f && v <= 3.0f; };
  const auto gap = std::find(values.begin(), values.end(), TStatSample::kNoValue);
  ASSERT_NE(gap, values.end()) << seen;
  ASSERT_GE(values.end() - gap, 3) << seen;
  EXPECT_EQ(gap[1], TStatSample::kStopped) << seen;
  EXPECT_EQ(gap[2], TStatSample::kStarted) << seen;
  EXPECT_TRUE(std::any_of(values.begin(), gap, isStatus)) << seen;
  EXPECT_TRUE(std::any_of(gap + 3, values.end(), isStatus)) << seen;
  EXPECT_EQ(values.front(), TStatSample::kStarted) << seen;
}

// The host agents read this machine's own performance data: a CPU load agent goes to Alarm
// while stress-ng keeps every processor busy and is Ok again after it; a NIC load agent on the
// loopback interface stays Ok throughout. The case loads the machine on purpose and runs
// alone.
TEST_F(OrvantaAgentsEndToEndTest, CpuAgentAlarmsUnderFullLoadAndTheNicAgentStaysOk) {
  WriteSettings({
      {"cpu", "TCPULoadPlugin", 0, "", "",
       [](TTavrixPlugin& agent) {
         auto& cpu = dynamic_cast<TCPULoadPlugin&>(agent);
         cpu.SetProcessor("_Total");
         cpu.SetMaxLoad(50.0f);
         cpu.GetAlarmState().SetAlarmGeneration(1);
       }},
      // The loopback carries every other test's traffic too: only a reading counts here.
      {"nic", "TNetworkBytesPlugin", 0, "", "",
       [](TTavrixPlugin& agent) {
         dynamic_cast<TNetworkBytesPlugin&>(agent).SetMaximum(0xFFFFFFFFu);
       }},
  });
  StartServer();
  // A few tests before the load.
  std::this_thread::sleep_for(2 * kTickPause);
  ChildProcess stress;
  ASSERT_FALSE(stress.Start({"stress-ng", "--cpu", "0", "--timeout", "20s"}));
  ASSERT_TRUE(stress.Wait(60s)) << "stress-ng did not end";
  const std::time_t unloaded = std::time(nullptr);
  // Other work on the machine may keep the load above the maximum for a while: the server
  // runs until its log (written about once a minute) shows the agent Ok again, or 180 s. The
  // test reads the load itself meanwhile: once the machine was below the maximum for two
  // ticks on end, the agent must have seen it.
  TPerfDataReader reader(std::make_unique<platform::LocalPerfSource>());
  const TRefPtr<TPerfHost> host = reader.GetHost("127.0.0.1");
  ASSERT_NE(host, nullptr);
  const TString total("_Total");
  int quietSeconds = 0;
  int longestQuiet = 0;
  int sinceLogRead = 0;
  const bool okSeen = WaitFor(
      [&] {
        double load = 100;
        PerfGetProcessorLoad(load, host.Get(), &total, "127.0.0.1");  // one second
        quietSeconds = load < 45.0 ? quietSeconds + 1 : 0;
        longestQuiet = std::max(longestQuiet, quietSeconds);
        if (++sinceLogRead < 5) return false;
        sinceLogRead = 0;
        return CpuOkSince(unloaded);
      },
      180s);
  StopServer();

  std::vector<std::string> cpuLines;
  std::vector<std::time_t> cpuTimes;
  std::vector<std::string> nicLines;
  std::string all;
  for (const TLogEntry* entry : ReadLog()) {
    const std::string agent = entry->m_agentName.Str();
    const std::string message = entry->m_message.Str();
    all += agent + ": " + message + "\n";
    if (agent == "nic") nicLines.push_back(message);
    if (agent != "cpu" || (message != "Agent entered alarm state" && message != "Agent ok")) {
      continue;
    }
    cpuLines.push_back(message);
    cpuTimes.push_back(EntryTime(*entry));
  }
  SCOPED_TRACE("system log:\n" + all + "console:\n" + m_server->Output());
  // When the load ended the agent was in Alarm (entered while the load ran, or earlier when
  // other work on the machine already kept it above the maximum).
  std::string stateAtEnd;
  for (std::size_t i = 0; i < cpuLines.size() && cpuTimes[i] <= unloaded; ++i) {
    stateAtEnd = cpuLines[i];
  }
  EXPECT_EQ("Agent entered alarm state", stateAtEnd);
  // Ok again after the load (other work may take it above the maximum again later), unless
  // other work kept the machine busy all along.
  bool okAfter = false;
  for (std::size_t i = 0; i < cpuLines.size(); ++i) {
    okAfter = okAfter || (cpuLines[i] == "Agent ok" && cpuTimes[i] > unloaded);
  }
  if (longestQuiet >= 2 * static_cast<int>(kTickPause.count()) + 2) {
    EXPECT_TRUE(okAfter) << "quiet for " << longestQuiet << " s";
  } else if (!okSeen && !okAfter) {
    std::cout << "[   NOTE   ] the machine never stayed below the maximum for two ticks "
                 "after the load: the return to Ok could not be seen\n";
  }
  EXPECT_TRUE(nicLines.empty()) << ::testing::PrintToString(nicLines);
}

// A MIB file dropped into mib_parser/ of a running server is imported at the thread's next
// look (at most 61 s later): renamed ".ok", tavrixmib.kvb written, the import logged.
TEST_F(OrvantaAgentsEndToEndTest, ADroppedMibFileIsImported) {
  std::filesystem::create_directory(m_root.File("mib_parser"));
  WriteSettings({});
  StartServer();
  {
    // Written aside and moved in, so that a pass never reads half a file.
    std::ofstream(m_root.File("if.tmp"))
        << "IF-MIB DEFINITIONS ::= BEGIN\n"
           "mib-2 OBJECT IDENTIFIER ::= { mgmt 1 }\n"
           "interfaces OBJECT IDENTIFIER ::= { mib-2 2 }\n"
           "ifNumber OBJECT-TYPE SYNTAX INTEGER ACCESS read-only STATUS mandatory\n"
           "    DESCRIPTION \"The number of network interfaces\" ::= { interfaces 1 }\n"
           "END\n";
  }
  std::filesystem::rename(m_root.File("if.tmp"), m_root.File("mib_parser/if.mib"));
  std::string marked;
  const bool imported = WaitFor(
      [&] {
        for (const auto& entry : std::filesystem::directory_iterator(m_root.File("mib_parser"))) {
          const std::string name = entry.path().filename().string();
          if (name.rfind("if_", 0) == 0) marked = name;
        }
        return !marked.empty();
      },
      90s);
  StopServer();
  ASSERT_TRUE(imported) << m_server->Output();
  EXPECT_TRUE(marked.ends_with(".ok")) << marked;
  EXPECT_TRUE(std::filesystem::exists(m_root.File("tavrixmib.kvb")));
  EXPECT_FALSE(std::filesystem::exists(m_root.File("mib_parser/if.mib")));

  std::string all;
  int importLines = 0;
  for (const TLogEntry* entry : ReadLog()) {
    const std::string message = entry->m_message.Str();
    all += message + "\n";
    if (message.starts_with("MIB file ") && message.find("/mib_parser/if.mib successfully imported, "
                                                         "60 new entries added.") !=
                                                std::string::npos) {
      ++importLines;
    }
  }
  EXPECT_EQ(importLines, 1) << all;
}

// One request to the XML command port on a fresh connection: the text zero-padded to a
// 1024-byte frame and enciphered; the deciphered answer up to its first zero byte (empty when
// none came or the port is closed).
std::string AskXmlPort(uint16_t port, const TXmlCommandPort::TKey& key,
                       const std::vector<std::string>& requests) {
  const int fd = ConnectToLoopback(port);
  if (fd < 0) return {};
  std::string answer;
  for (const std::string& request : requests) {
    std::string frame = request;
    frame.resize(1024, '\0');
    std::string sealed;
    TXmlCommandPort::Encipher(key, frame, sealed);
    if (::send(fd, sealed.data(), sealed.size(), MSG_NOSIGNAL) < 0) break;
    std::string bytes;
    char buffer[65536];
    pollfd entry{fd, POLLIN, 0};
    int wait = 10000;
    while (::poll(&entry, 1, wait) == 1) {
      const ssize_t count = ::recv(fd, buffer, sizeof(buffer), 0);
      if (count <= 0) break;
      bytes.append(buffer, static_cast<size_t>(count));
      wait = 300;
    }
    TXmlCommandPort::Decipher(key, bytes, answer);
    answer = answer.substr(0, answer.find('\0'));
  }
  ::close(fd);
  return answer;
}

// Another server of this kind logs on to the XML command port and fetches the objects its
// operator's group may see; the syslog server's port is taken, which the log says.
TEST_F(OrvantaAgentsEndToEndTest, TheXmlPortAnswersAndATakenSyslogPortIsLogged) {
  constexpr const char* kKey = "271828182845";
  const uint16_t xmlPort = FindClosedLoopbackPort();
  TSocket holder;
  ASSERT_TRUE(holder.Create(0, TSocket::kUdp));
  ASSERT_TRUE(holder.Bind(0));
  const uint16_t syslogPort = holder.GetLocalPort();
  {
    TCoreFactory parts;
    TTavrixCore core(parts);
    uint32_t groupId = 0;
    {
      TWriteGuard operators(core.GetOperatorLock());
      ASSERT_TRUE(operators.Lock(TReadWriteLock::kInfinite));
      TWriteGuard groups(core.GetOperatorGroupLock());
      ASSERT_TRUE(groups.Lock(TReadWriteLock::kInfinite));
      const TRefPtr<TOperator> op = MakeRef<TOperator>();
      op->SetUserName("peer");
      op->SetPassword("peer-secret");
      ASSERT_TRUE(core.AddOperator(op.Get()));
      const TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
      group->SetName("peers");
      group->AddOperatorId(op->GetId());
      ASSERT_TRUE(core.AddOperatorGroup(group.Get()));
      groupId = group->GetId();
    }
    {
      TWriteGuard objects(core.GetObjectLock());
      ASSERT_TRUE(objects.Lock(TReadWriteLock::kInfinite));
      const TRefPtr<TNetwork> network = MakeRef<TNetwork>();
      core.AddNetwork(network.Get());
      for (const char* name : {"router <core>", "switch"}) {
        const TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
        object->SetName(name);
        object->SetDestination("127.0.0.1");
        object->SetNetworkId(network->GetId());
        object->SetOperatorGroupId(groupId);
        core.AddNewObject(object.Get());
      }
    }
    core.SetXmlCommandPortKey(kKey);
    core.SetXmlCommandPortSettings(true, xmlPort);
    core.SetSyslogServerSettings(true, syslogPort, 600);
    core.SaveSettings(false);
    ASSERT_TRUE(core.SaveSettings(true));
    core.Shutdown();
  }
  StartServer();
  TXmlCommandPort::TKey key{};
  ASSERT_TRUE(TXmlCommandPort::ParseKey(TString(kKey), key));
  const std::vector<std::string> requests = {
      "<USERNAME>peer</USERNAME><PASSWORD>peer-secret</PASSWORD>", "<GET_INFO>"};
  std::string objects;
  EXPECT_TRUE(WaitFor(
      [&] {
        objects = AskXmlPort(xmlPort, key, requests);
        return !objects.empty();
      },
      60s))
      << m_server->OutputSoFar();
  EXPECT_NE(objects.find("<NAME>router &lt;core&gt;</NAME>"), std::string::npos) << objects;
  EXPECT_NE(objects.find("<NAME>switch</NAME>"), std::string::npos) << objects;
  EXPECT_EQ(objects.rfind("<WEB_SERVER_PORT>", 0), 0u) << objects;
  EXPECT_EQ("<ERROR>Invalid username or password.</ERROR>",
            AskXmlPort(xmlPort, key, {"<USERNAME>peer</USERNAME><PASSWORD>x</PASSWORD>"}));

  StopServer();

  // The stop writes what the log still held.
  const std::string bindLine = "Cannot bind syslog port " + std::to_string(syslogPort) +
                               ", Address already in use";
  std::string all;
  for (const TLogEntry* entry : ReadLog()) all += entry->m_message.Str() + "\n";
  EXPECT_NE(all.find(bindLine + "\n"), std::string::npos) << all;
  EXPECT_NE(all.find("Started XML server on port " + std::to_string(xmlPort)), std::string::npos)
      << all;
}

TEST_F(OrvantaAgentsEndToEndTest, TheTrapCollectorStartsOnItsPortOrSaysItCannot) {
  WriteSettings({});
  static const struct {
    bool taken;
    const char* line;
  } kCases[] = {{false, "Started SNMP trap collector"},
                {true, "Failed to start SNMP trap collector"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    std::filesystem::remove_all(m_root.File("logs"));
    platform::UdpEndpoint holder;
    ASSERT_FALSE(holder.Bind(platform::SocketAddress::AnyIPv4(0)));
    const uint16_t port = holder.LocalPort();
    if (!c.taken) holder.Close();
    WriteInitFile(port);
    StartServer();
    StopServer();
    std::string all;
    int lines = 0;
    for (const TLogEntry* entry : ReadLog()) {
      all += entry->m_message.Str() + "\n";
      if (entry->m_message == c.line) ++lines;
    }
    EXPECT_EQ(lines, 1) << all;
  }
}

}  // namespace
}  // namespace ov
