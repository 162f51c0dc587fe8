// The whole program against real servers: `orvanta -d` runs in a root folder of its own with
// a settings file of TCP service agents (written by the manager's own save) that test a
// private exim, dovecot, vsftpd and telnetd on loopback. The SMTP server is stopped: its
// agent fails, enters Alarm (the alarm road's lines in logs/systemlog.xml) and is Ok again
// once the server is back; the other agents stay quiet. An SSH2 agent logs on to a private
// sshd: a replaced host key is an alarm until its record is removed with ssh-keygen -R. A
// service agent watches a unit of the stub systemctl and enters Alarm once the unit stops. An
// ODBC agent queries a SQLite data source until its table is dropped. Two HTTP agents watch
// pages of a private nginx: one fails once its page changes, the other once nginx stops. The
// SNMP trap collector
// starts on init.cfg's port, or says that it cannot. A CPU load agent enters Alarm under a
// full load of stress-ng while a NIC load agent stays quiet. A one-shot maintenance window on
// the object stops its tests while it holds.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "actions/TScheduler.h"
#include "agents/BuiltAgentClasses.h"
#include "agents/TCPULoadPlugin.h"
#include "agents/THTTPPlugin.h"
#include "agents/TMailQOSPlugin.h"
#include "agents/TMemorySizePlugin.h"
#include "agents/TNetworkBytesPlugin.h"
#include "agents/TODBCPlugin.h"
#include "agents/TServicePlugin.h"
#include "agents/TTCPPortScanPlugin.h"
#include "clients/TSocket.h"
#include "clients/TXmlCommandPort.h"
#include "clients/perf/PerfQueries.h"
#include "clients/perf/TPerfDataReader.h"
#include "core/TAgentRegistry.h"
#include "core/TCoreFactory.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TStatisticsParameter.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "core/TXmlSystemLog.h"
#include "foundation/Escaping.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TIdCounter.h"
#include "foundation/TLanguage.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "model/TAlarmAction.h"
#include "model/TAlarmActionList.h"
#include "model/TReportComment.h"
#include "model/TReportImage.h"
#include "platform/ChildProcess.h"
#include "platform/LocalPerfSource.h"
#include "platform/OdbcConnection.h"
#include "platform/SocketAddress.h"
#include "platform/UdpEndpoint.h"
#include "statistics/TStatisticsDatabase.h"
#include "testing/LoopbackSockets.h"
#include "testing/PngTestSupport.h"
#include "testing/TDovecotPeer.h"
#include "testing/TFakeClock.h"
#include "testing/TLoopbackListener.h"
#include "testing/TNetworkLab.h"
#include "testing/TNginxPeer.h"
#include "testing/TOdbcTestFolder.h"
#include "testing/TRunningProgram.h"
#include "testing/TSlapdPeer.h"
#include "testing/TSmtpPeer.h"
#include "testing/TSshdPeer.h"
#include "testing/TSystemctlStub.h"
#include "testing/TTelnetdPeer.h"
#include "testing/TTempDir.h"
#include "testing/TVsftpdPeer.h"
#include "testing/WebTestClient.h"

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

// Waits up to `timeout` for the condition, checking after 50 ms and then at pauses growing to
// half a second. Most conditions read a page of the server: checked ten times a second over a
// wait of minutes, the pages made cost the sanitizer build as much processor time as the
// rest of the case; the states waited for last a tick (5 s) or more. A condition that must
// be checked without gaps gives a shorter longest pause.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout,
             std::chrono::milliseconds longestPause = 500ms) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  std::chrono::milliseconds pause = std::min<std::chrono::milliseconds>(50ms, longestPause);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::milliseconds>(pause * 3 / 2, longestPause);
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
    for (const char* name : {"orvanta", "www.dat", "resource.lng", "font.kfv"}) {
      std::filesystem::copy_file(std::string(OV_BINARY_DIR) + "/bin/" + name, m_root.File(name));
    }
    WriteInitFile(FreeUdpPort());
    unsetenv("NOTIFY_SOCKET");
  }

  // Its own web server and trap ports, so that runs side by side do not meet.
  void WriteInitFile(uint16_t trapPort) {
    m_webPort = FindClosedLoopbackPort();
    std::ofstream(m_root.File("init.cfg")) << "webserver_port=" << m_webPort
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

  // The settings file of one object holding the agents, written by a manager of this process
  // into the root folder (the current directory). m_prepare (when set) runs on that manager
  // first, to add what the agents refer to (action lists); the object takes m_objectName,
  // m_destination and m_objectActive, and its id is left in m_objectId.
  // `schedule` (when given) fills the scheduler with the object's id before the save.
  void WriteSettings(const std::vector<TAgentSpec>& agents,
                     const std::function<void(TScheduler&, uint32_t)>& schedule = {}) {
    // With a statistics database the agents get their statistics parameters, whose storage
    // switch is saved with them. The scheduler's records are saved by the scheduler.
    class TStoringParts : public TCoreFactory {
     public:
      std::unique_ptr<IStatisticsDatabase> CreateStatisticsDatabase(TTavrixCore& core) override {
        return std::make_unique<TStatisticsDatabase>(core.GetStatisticsContext());
      }
      std::unique_ptr<IScheduler> CreateScheduler(TTavrixCore& core) override {
        return std::make_unique<TScheduler>(core.GetActionContext());
      }
    } storing;
    class TSchedulingParts : public TCoreFactory {
     public:
      std::unique_ptr<IScheduler> CreateScheduler(TTavrixCore& core) override {
        return std::make_unique<TScheduler>(core.GetActionContext());
      }
    } parts;
    TTavrixCore core(m_storeStatus ? static_cast<TCoreFactory&>(storing) : parts);
    if (m_prepare) m_prepare(core);
    {
      TWriteGuard objects(core.GetModel().GetObjectStore().GetLock());
      ASSERT_TRUE(objects.Lock(TReadWriteLock::kInfinite));
      const TRefPtr<TNetwork> network = MakeRef<TNetwork>();
      core.GetModel().GetObjectStore().AddNetwork(network.Get());
      const TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
      object->SetName(m_objectName.c_str());
      object->SetDestination(m_destination.c_str());
      object->SetNetworkId(network->GetId());
      object->SetType(m_objectType);
      object->SetActive(m_objectActive);
      for (const TAgentSpec& spec : agents) {
        TRefPtr<TTavrixPlugin> agent(TAgentRegistry::CreateAgent(GetClassRegistry(), spec.className, &core));
        ASSERT_TRUE(agent) << spec.className;
        // An id of its own, as an agent added on the pages gets: the pages find agents by id.
        agent->SetId(GetIdCounter().NextId());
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
      core.GetModel().GetObjectStore().AddNewObject(object.Get());
      m_objectId = object->GetId();
      if (schedule) schedule(*static_cast<TScheduler*>(core.GetScheduler()), object->GetId());
    }
    core.SaveSettings(false);
    ASSERT_TRUE(core.SaveSettings(true));
    core.Shutdown();
  }

  // Adds an action list of that name, holding the action when one is given; gives its id.
  static uint32_t AddActionList(TTavrixCore& core, const char* name,
                                const TRefPtr<TAlarmAction>& action = {}) {
    TWriteGuard lists(core.GetModel().GetActionListStore().GetLock());
    EXPECT_TRUE(lists.Lock(TReadWriteLock::kInfinite));
    TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
    list->SetId(GetIdCounter().NextId());
    list->SetName(name);
    core.GetModel().GetActionListStore().AddActionList(list);
    if (action) list->AddAction(action);
    return list->GetId();
  }

  void StartServer() {
    // A child process object starts one child: each run gets a fresh one.
    m_server = std::make_unique<ChildProcess>();
    m_session.clear();
    m_agentPages.clear();
    ASSERT_FALSE(m_server->Start({m_root.File("orvanta"), "-d"}));
    ASSERT_TRUE(WaitFor(
        [this] { return m_server->OutputSoFar().find("Debugging Orvanta.") != std::string::npos; },
        60s))
        << m_server->OutputSoFar();
  }

  // The web server starts behind the console's greeting: waits until its port answers.
  void WaitForWebServer() {
    ASSERT_TRUE(WaitFor(
        [this] {
          const int fd = ConnectToLoopback(m_webPort);
          if (fd >= 0) ::close(fd);
          return fd >= 0;
        },
        60s));
  }

  // SIGINT (Ctrl+C) or SIGTERM (a service manager's stop): both are an orderly stop.
  void StopServer(int signal = SIGINT) {
    ASSERT_FALSE(m_server->Signal(signal));
    ASSERT_TRUE(m_server->Wait(30s)) << "orvanta -d did not stop after " << strsignal(signal);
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

  // One agent's lines of the system log, oldest first, with their times.
  struct TAgentLines {
    std::vector<std::string> messages;
    std::vector<std::time_t> times;
  };

  // Reads the log whole into the lines of each agent named; gives back every line as
  // "agent: message", for a trace.
  std::string ReadAgentLines(const std::map<std::string, TAgentLines*>& agents) {
    std::string all;
    for (const TLogEntry* entry : ReadLog()) {
      const std::string agent = entry->m_agentName.Str();
      all += agent + ": " + entry->m_message.Str() + "\n";
      const auto found = agents.find(agent);
      if (found == agents.end()) continue;
      found->second->messages.push_back(entry->m_message.Str());
      found->second->times.push_back(EntryTime(*entry));
    }
    return all;
  }

  // The agent's page of the running server's web interface: its state as the server holds it
  // now, where the system log shows it only at its next write, up to a minute later. Logs on
  // as the administrator at the first call after each start; empty while the page cannot be
  // had (the web server still starting, the agent not listed yet).
  std::string AgentPage(const std::string& agent) {
    const auto get = [this](const std::string& url) {
      try {
        return TClient(m_webPort).Get(url, m_session).body;
      } catch (const std::runtime_error&) {
        return std::string();
      }
    };
    if (m_session.empty()) {
      try {
        const TResponse login = TClient(m_webPort).Post("login.xsi",
                                                        "txtUsername=Admin&txtPassword=Bexlo");
        const std::string cookie = login.Header("Set-Cookie");
        if (cookie.rfind("sessionid=", 0) != 0) return std::string();
        m_session = "Cookie: " + cookie.substr(0, cookie.find(';')) + "\r\n";
      } catch (const std::runtime_error&) {
        return std::string();
      }
    }
    std::string& url = m_agentPages[agent];
    if (url.empty()) {
      const std::string list = get("agent.list.xsi");
      const size_t name = list.find("\" title=\"" + agent + "\">");
      const size_t link = name == std::string::npos ? name : list.rfind("agent.info.xsi?", name);
      if (link == std::string::npos) return std::string();
      url = list.substr(link, name - link);
      // The name must be the title of this very link.
      if (url.find_first_of("<>\"") != std::string::npos) {
        url.clear();
        return std::string();
      }
      for (size_t amp = url.find("&amp;"); amp != std::string::npos; amp = url.find("&amp;")) {
        url.replace(amp, 5, "&");
      }
    }
    return get(url);
  }

  // Waits until the agent's page counts `count` more tests than at its first reading (the
  // count may go on from an earlier run of the same root folder).
  bool WaitForMoreTests(const std::string& agent, int count) {
    int first = -1;
    return WaitFor([&] { return (first = TestsDone(agent)) >= 0; }, 60s) &&
           WaitFor([&] { return TestsDone(agent) >= first + count; }, 120s);
  }

  // Whether the agent's page shows it in Alarm now; OutOfAlarm: whether it shows it out of it.
  bool InAlarm(const std::string& agent) {
    return AgentPage(agent).find("id=\"alarm-state\"") != std::string::npos;
  }
  bool OutOfAlarm(const std::string& agent) {
    const std::string page = AgentPage(agent);
    return page.find("id=\"tests-done\"") != std::string::npos &&
           page.find("id=\"alarm-state\"") == std::string::npos;
  }

  // The agent's tests so far as its page counts them; -1 while the page cannot be had.
  int TestsDone(const std::string& agent) {
    const std::string page = AgentPage(agent);
    const std::string mark = "id=\"tests-done\">";
    const size_t at = page.find(mark);
    if (at == std::string::npos) return -1;
    const size_t begin = at + mark.size();
    const size_t end = page.find_first_not_of("0123456789", begin);
    if (end == begin || end == std::string::npos) return -1;
    return std::stoi(page.substr(begin, end - begin));
  }

  TTempDir m_root{true};
  uint16_t m_webPort = 0;
  // The administrator's session header of the running server and the agents' page addresses
  // (AgentPage); a start forgets the session.
  std::string m_session;
  std::map<std::string, std::string> m_agentPages;
  std::unique_ptr<ChildProcess> m_server = std::make_unique<ChildProcess>();
  // Whether WriteSettings switches on the storage of the agents' status series.
  bool m_storeStatus = false;
  // The host type WriteSettings gives the object (a Unix host is tested over SSH2 or Telnet).
  uint32_t m_objectType = TTavrixObject::kTypeUnknown;
  // Run by WriteSettings on its manager before it makes the object.
  std::function<void(TTavrixCore&)> m_prepare;
  // The name, address and switch WriteSettings gives the object, and the id it got.
  std::string m_objectName = "peers";
  std::string m_destination = "127.0.0.1";
  bool m_objectActive = true;
  uint32_t m_objectId = 0;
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
  // Two failed tests reach Alarm and a third escalates: seen on the agent's page (the log has
  // the lines at the stop, where their order is checked).
  ASSERT_TRUE(WaitFor([&] { return InAlarm("smtp"); }, 60s));
  ASSERT_TRUE(WaitForMoreTests("smtp", 1));
  // Taken before the start: the start script returns only once the server has answered it,
  // and on a busy machine a test of the agent may reach the server first.
  const std::time_t restarted = std::time(nullptr);
  ASSERT_TRUE(smtp.Start()) << smtp.GetStartError();
  // The first test that reaches the server again ends the alarm; the next one runs on an
  // agent that is Ok again. Waited for on the agent's page: exim may log the start script's
  // probe after the start returned, and a stop cancels a test still on its way.
  ASSERT_TRUE(WaitFor([&] { return OutOfAlarm("smtp"); }, 60s));
  ASSERT_TRUE(WaitForMoreTests("smtp", 1));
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
  // Alarm came only after the server went away (the log stamps whole seconds), recovery only
  // after it was back.
  EXPECT_GE(smtpTimes[0], stopped - 1);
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
  ASSERT_TRUE(WaitForMoreTests("ssh2", 2)) << m_server->OutputSoFar();
  const std::time_t replaced = std::time(nullptr);
  // sshd appends to its log across the restart: what comes after this mark is the new key's.
  const std::size_t logMark = sshd.GetLog().size();
  const auto connectionsSinceRestart = [&] {
    const std::string log = sshd.GetLog();
    int count = 0;
    for (std::size_t at = log.find("Connection from", logMark); at != std::string::npos;
         at = log.find("Connection from", at + 1)) {
      ++count;
    }
    return count;
  };
  sshd.Stop();
  sshd.ReplaceHostKeys();
  ASSERT_TRUE(sshd.Start()) << sshd.GetStartError();
  // Tests against the new key, waited for rather than timed: a busy machine slows the ticks.
  // sshd logs a connection when it opens, and one test may have started before the restart:
  // the fourth connection means two tests with the new key have ended (Alarm at the second).
  ASSERT_TRUE(WaitFor([&] { return connectionsSinceRestart() >= 4; }, 150s)) << sshd.GetLog();
  // The administrator accepts the new key by removing the old record.
  const std::time_t cleared = std::time(nullptr);
  ChildProcess keygen;
  ASSERT_FALSE(keygen.Start({"ssh-keygen", "-R",
                             "[127.0.0.1]:" + std::to_string(sshd.GetPort()), "-f", knownHosts}));
  ASSERT_TRUE(keygen.Wait(30s));
  EXPECT_EQ(0, keygen.ExitCode()) << keygen.ErrorOutput();
  // The next passing test records the new key again, and the same test logs the Ok.
  const std::string record = "[127.0.0.1]:" + std::to_string(sshd.GetPort());
  EXPECT_TRUE(WaitFor(
      [&] {
        std::ifstream file(knownHosts);
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        return text.find(record) != std::string::npos;
      },
      120s));
  // The test that wrote the record ends the alarm once it returns: waited for on the agent's
  // page, as a stop cancels a test still on its way.
  EXPECT_TRUE(WaitFor([&] { return OutOfAlarm("ssh2"); }, 60s));
  StopServer();

  TAgentLines ssh2;
  const std::string all = ReadAgentLines({{"ssh2", &ssh2}});
  // The line of the changed key names both fingerprints.
  bool bothFingerprints = false;
  std::istringstream lines(all);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find("SHA256:");
    if (line.find("changed") != std::string::npos && first != std::string::npos &&
        line.find("SHA256:", first + 1) != std::string::npos) {
      bothFingerprints = true;
    }
  }
  SCOPED_TRACE("system log:\n" + all + "console:\n" + m_server->Output());
  ASSERT_GE(ssh2.messages.size(), 2u);
  // Quiet while the key was the recorded one.
  EXPECT_GE(ssh2.times[0], replaced - 1);
  EXPECT_EQ("Agent entered alarm state", ssh2.messages[0]);
  // The alarm's own line names the first failed test's error: the key's, or on a busy machine
  // the refused connection while sshd restarted. Either way the changed key kept the agent in
  // Alarm until its record was removed: one Ok, after that.
  EXPECT_TRUE(bothFingerprints);
  EXPECT_EQ(1, std::count(ssh2.messages.begin(), ssh2.messages.end(), "Agent ok"));
  EXPECT_EQ("Agent ok", ssh2.messages.back());
  EXPECT_GE(ssh2.times.back(), cleared);
}

// The server's service agent queries the stub systemctl (first on PATH for the child too):
// Ok while the unit runs, Alarm once the stub has stopped it.
TEST_F(OrvantaAgentsEndToEndTest, AMaintenanceWindowStopsTheObjectsTestsWhileItHolds) {
  TSmtpPeer smtp;
  ASSERT_TRUE(smtp.IsRunning()) << smtp.GetStartError();
  // A one-shot window of one minute (the shortest a window holds) that opens at the first full
  // minute at least 15 s away: room for the start (well under a second) and a few tests before
  // it, as the first tick comes with the start and then one each 5 s.
  const std::time_t opens = (std::time(nullptr) + 15 + 59) / 60 * 60;
  const std::time_t closes = opens + 60;
  WriteSettings({{"smtp", "TSMTPPlugin", smtp.GetPort(), "", ""}},
                [opens](TScheduler& scheduler, uint32_t objectId) {
                  TRefPtr<TMaintenance> window = MakeRef<TMaintenance>(TTime(opens));
                  window->SetDowntime(0, 1);
                  window->AddObject(objectId);
                  scheduler.AddMaintenance(window);
                });
  StartServer();
  // The agent's connections, counted every second: (time, count). The window has ended by
  // the tick after its closing second; the count then waits for a test after that tick rather
  // than for a fixed span.
  const std::time_t ended = closes + 7;
  std::vector<std::pair<std::time_t, int>> counts;
  int countAtEnd = -1;
  while (std::time(nullptr) < closes + 60) {
    const std::time_t now = std::time(nullptr);
    const int count = smtp.CountConnections();
    counts.emplace_back(now, count);
    if (now >= ended && countAtEnd < 0) countAtEnd = count;
    if (countAtEnd >= 0 && count > countAtEnd) break;
    std::this_thread::sleep_for(1s);
  }
  const std::time_t sampledUntil = counts.back().first;
  StopServer();

  std::vector<std::string> lines;
  std::time_t entered = 0;
  std::time_t exited = 0;
  std::string all;
  for (const TLogEntry* entry : ReadLog()) {
    all += entry->m_agentName.Str() + ": " + entry->m_message.Str() + "\n";
    const std::string message = entry->m_message.Str();
    if (message == "Entering maintenance mode") entered = EntryTime(*entry);
    if (message == "Exits from maintenance mode") exited = EntryTime(*entry);
    if (message.find("maintenance") != std::string::npos) lines.push_back(message);
  }
  SCOPED_TRACE("system log:\n" + all + "console:\n" + m_server->Output());
  EXPECT_EQ(lines, (std::vector<std::string>{"Entering maintenance mode", "Exits from maintenance mode"}));
  // In force from its opening second to its closing one, switched by the 5 s tick.
  EXPECT_GE(entered, opens);
  EXPECT_LT(entered, opens + 7);
  EXPECT_GT(exited, closes);
  EXPECT_LT(exited, closes + 7);
  // Tested before and after, never in between (a test started by the entering tick may still
  // connect in its first seconds).
  const auto countAt = [&](std::time_t time) {
    int count = 0;
    for (const auto& [when, seen] : counts) {
      if (when <= time) count = seen;
    }
    return count;
  };
  EXPECT_GT(countAt(entered), countAt(opens - 60));
  EXPECT_EQ(countAt(entered + 3), countAt(exited - 1));
  EXPECT_GT(countAt(sampledUntil), countAt(exited - 1));
}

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
  // Alarm at the second failed test: seen on the agent's page (the log has it at the stop).
  ASSERT_TRUE(WaitFor([&] { return InAlarm("svc"); }, 60s));
  StopServer();

  TAgentLines svc;
  SCOPED_TRACE("system log:\n" + ReadAgentLines({{"svc", &svc}}) + "console:\n" +
               m_server->Output());
  ASSERT_GE(svc.messages.size(), 2u);
  EXPECT_EQ("Agent entered alarm state", svc.messages[0]);
  EXPECT_GE(svc.times[0], stopped - 1);
  EXPECT_NE(svc.messages[1].find("watched"), std::string::npos);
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
  // Several passing tests first, counted on the agent's page.
  ASSERT_TRUE(WaitForMoreTests("odbc", 2)) << m_server->OutputSoFar();
  const std::time_t dropped = std::time(nullptr);
  ASSERT_FALSE(connection->Open("DSN=AppAgent", 10s));
  ASSERT_FALSE(connection->Execute("DROP TABLE t", {}));
  connection->Close();
  // Alarm at the second failed test: seen on the page (the log has it at the stop).
  ASSERT_TRUE(WaitFor([&] { return InAlarm("odbc"); }, 60s));
  StopServer();

  TAgentLines odbc;
  SCOPED_TRACE("system log:\n" + ReadAgentLines({{"odbc", &odbc}}) + "console:\n" +
               m_server->Output());
  ASSERT_GE(odbc.messages.size(), 2u);
  EXPECT_GE(odbc.times[0], dropped - 1);
  EXPECT_EQ("Agent entered alarm state", odbc.messages[0]);
  EXPECT_NE(odbc.messages[1].find("no such table"), std::string::npos) << odbc.messages[1];
  EXPECT_TRUE(std::filesystem::exists(m_root.File("odbcinst.ini")));
}

// The learned checksum comes back from each test's working copy: the watched page passes
// while it stands and fails once the test rewrites it; the other page passes until nginx
// stops.
TEST_F(OrvantaAgentsEndToEndTest, HttpAgentsFailOnAChangedPageAndOnAStoppedServer) {
  TNginxPeer nginx(std::string(OV_SOURCE_DIR) + "/../../tests/peers/nginx");
  ASSERT_TRUE(nginx.IsRunning()) << nginx.GetStartError();
  nginx.PutFile("watched.html", "<html>the page as it stands</html>");
  nginx.PutFile("steady.html", "<html>a page that stays</html>");
  const auto page = [](const char* path, bool checksum) {
    return [path, checksum](TTavrixPlugin& agent) {
      auto* http = dynamic_cast<THTTPPlugin*>(&agent);
      ASSERT_NE(http, nullptr);
      http->SetPage(path);
      http->SetChecksumOption(checksum);
    };
  };
  WriteSettings({{"watched", "THTTPPlugin", nginx.GetPort(), "", "", page("/watched.html", true)},
                 {"steady", "THTTPPlugin", nginx.GetPort(), "", "", page("/steady.html", false)}});
  StartServer();
  // Passing tests first: the first one learns the checksum, the next one compares.
  const auto watchedRequests = [&nginx] {
    const std::string log = nginx.GetRequests();
    size_t count = 0;
    for (size_t at = log.find("/watched.html"); at != std::string::npos;
         at = log.find("/watched.html", at + 1)) {
      ++count;
    }
    return count;
  };
  ASSERT_TRUE(WaitFor([&] { return watchedRequests() >= 2; }, 60s));
  const std::time_t changed = std::time(nullptr);
  nginx.PutFile("watched.html", "<html>the page after the change</html>");
  // Each agent's Alarm (at its second failed test) seen on its page; the log has it at the
  // stop.
  ASSERT_TRUE(WaitFor([&] { return InAlarm("watched"); }, 60s));
  // The log stamps whole seconds: nginx stops in a later one than the alarm.
  const std::time_t alarmed = std::time(nullptr);
  ASSERT_TRUE(WaitFor([&] { return std::time(nullptr) > alarmed; }, 5s));
  const std::time_t stopped = std::time(nullptr);
  nginx.Stop();
  ASSERT_TRUE(WaitFor([&] { return InAlarm("steady"); }, 60s));
  StopServer();

  TAgentLines watched;
  TAgentLines steady;
  SCOPED_TRACE("system log:\n" + ReadAgentLines({{"watched", &watched}, {"steady", &steady}}) +
               "console:\n" + m_server->Output());
  ASSERT_GE(watched.messages.size(), 2u);
  EXPECT_GE(watched.times[0], changed - 1);
  EXPECT_LT(watched.times[0], stopped);
  EXPECT_EQ("Agent entered alarm state", watched.messages[0]);
  EXPECT_NE(watched.messages[1].find("/watched.html has changed"), std::string::npos)
      << watched.messages[1];
  ASSERT_GE(steady.messages.size(), 2u);
  EXPECT_GE(steady.times[0], stopped - 1);
  EXPECT_EQ("Agent entered alarm state", steady.messages[0]);
  EXPECT_NE(steady.messages[1].find("Cannot connect to host"), std::string::npos)
      << steady.messages[1];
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
  // Each run stores the statuses of a few tests (counted on the agent's page rather than
  // timed) and stops long before the statistics thread's first flush: only the flush of the
  // orderly stop, SIGTERM the first time and SIGINT the second, writes them.
  for (int run = 0; run < 2; ++run) {
    StartServer();
    ASSERT_TRUE(WaitForMoreTests("port", 2)) << m_server->OutputSoFar();
    StopServer(run == 0 ? SIGTERM : SIGINT);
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
      return std::make_unique<TStatisticsDatabase>(core.GetStatisticsContext());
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
  ASSERT_TRUE(WaitForMoreTests("cpu", 2)) << m_server->OutputSoFar();
  // The load holds until the agent's page shows the Alarm (stress-ng's own time-out only
  // bounds it), so that it ends while the agent is in Alarm.
  ChildProcess stress;
  ASSERT_FALSE(stress.Start(FullCpuLoadCommand(90)));
  WaitFor([&] { return InAlarm("cpu"); }, 80s);
  // The log stamps whole seconds: the load ends in a later one than the Alarm seen.
  const std::time_t unloaded = std::time(nullptr);
  ASSERT_TRUE(WaitFor([&] { return std::time(nullptr) > unloaded; }, 5s));
  ASSERT_FALSE(stress.Signal(SIGINT));
  ASSERT_TRUE(stress.Wait(60s)) << "stress-ng did not end";
  // Other work on the machine may keep the load above the maximum for a while: the server
  // runs until the agent's page shows it out of Alarm again (the log has the Ok at the stop),
  // or 180 s, or until the machine was busy for a minute on end (a shared machine can stay
  // so for good, and then the Ok cannot be seen however long the case waits). The test reads
  // the load itself meanwhile: once the machine was below the maximum for two ticks on end,
  // the agent must have seen it.
  TPerfDataReader reader(std::make_unique<platform::LocalPerfSource>());
  const TRefPtr<TPerfHost> host = reader.GetHost("127.0.0.1");
  ASSERT_NE(host, nullptr);
  const TString total("_Total");
  constexpr int kBusySecondsToGiveUp = 60;
  int quietSeconds = 0;
  int busySeconds = 0;
  int longestQuiet = 0;
  bool okSeen = false;
  WaitFor(
      [&] {
        double load = 100;
        PerfGetProcessorLoad(load, host.Get(), &total, "127.0.0.1");  // one second
        quietSeconds = load < 45.0 ? quietSeconds + 1 : 0;
        busySeconds = load < 45.0 ? 0 : busySeconds + 1;
        longestQuiet = std::max(longestQuiet, quietSeconds);
        okSeen = OutOfAlarm("cpu");
        return okSeen || busySeconds >= kBusySecondsToGiveUp;
      },
      180s, 100ms);  // the readings of the load follow each other closely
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
      TWriteGuard operators(core.GetModel().GetOperatorStore().GetOperatorLock());
      ASSERT_TRUE(operators.Lock(TReadWriteLock::kInfinite));
      TWriteGuard groups(core.GetModel().GetOperatorStore().GetOperatorGroupLock());
      ASSERT_TRUE(groups.Lock(TReadWriteLock::kInfinite));
      const TRefPtr<TOperator> op = MakeRef<TOperator>();
      op->SetUserName("peer");
      op->SetPassword("peer-secret");
      ASSERT_TRUE(core.GetModel().GetOperatorStore().AddOperator(op.Get()));
      const TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
      group->SetName("peers");
      group->AddOperatorId(op->GetId());
      ASSERT_TRUE(core.GetModel().GetOperatorStore().AddOperatorGroup(group.Get()));
      groupId = group->GetId();
    }
    {
      TWriteGuard objects(core.GetModel().GetObjectStore().GetLock());
      ASSERT_TRUE(objects.Lock(TReadWriteLock::kInfinite));
      const TRefPtr<TNetwork> network = MakeRef<TNetwork>();
      core.GetModel().GetObjectStore().AddNetwork(network.Get());
      for (const char* name : {"router <core>", "switch"}) {
        const TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
        object->SetName(name);
        object->SetDestination("127.0.0.1");
        object->SetNetworkId(network->GetId());
        object->SetOperatorGroupId(groupId);
        core.GetModel().GetObjectStore().AddNewObject(object.Get());
      }
    }
    core.GetProgramSettings().SetXmlCommandPortKey(kKey);
    core.GetProgramSettings().SetXmlCommandPortSettings(true, xmlPort);
    core.GetProgramSettings().SetSyslogServerSettings(true, syslogPort, 600);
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

// The action-list pages of the running program: a settings file with an escalation list
// (positions 1, 2, a list reset at 3 and 4) and a pager list named by an object and its
// agents; the default administrator creates a night list, makes it the default and deletes
// the pager list. After SIGINT and a second start the lists, the default, the actions and the
// repaired list ids of the object and its agents are as the pages left them.
TEST_F(OrvantaAgentsEndToEndTest, ActionListPagesChangesSurviveARestart) {
  uint32_t escalation = 0;
  uint32_t pager = 0;
  std::vector<uint32_t> actionIds;
  {
    TCoreFactory parts;
    TTavrixCore core(parts);
    {
      TWriteGuard lists(core.GetModel().GetActionListStore().GetLock());
      ASSERT_TRUE(lists.Lock(TReadWriteLock::kInfinite));
      for (const char* name : {"escalation", "pager"}) {
        TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
        list->SetId(GetIdCounter().NextId());
        list->SetName(name);
        list->SetDescription(TString(name) + " steps");
        core.GetModel().GetActionListStore().AddActionList(list);
        (escalation == 0 ? escalation : pager) = list->GetId();
      }
      const std::pair<uint32_t, uint32_t> steps[] = {{TAlarmAction::kSendMail, 1},
                                                     {TAlarmAction::kSendSms, 2},
                                                     {TAlarmAction::kListReset, 3},
                                                     {TAlarmAction::kRebootHost, 4}};
      for (const auto& [type, position] : steps) {
        TRefPtr<TAlarmAction> action = MakeRef<TAlarmAction>();
        action->SetId(GetIdCounter().NextId());
        action->SetType(type);
        action->SetPosition(position);
        action->SetExtraRecipients("ops@example.org");
        core.GetModel().GetActionListStore().FindActionList(escalation)->AddAction(action);
        actionIds.push_back(action->GetId());
      }
    }
    TWriteGuard objects(core.GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(TReadWriteLock::kInfinite));
    const TRefPtr<TNetwork> network = MakeRef<TNetwork>();
    core.GetModel().GetObjectStore().AddNetwork(network.Get());
    const TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
    object->SetName("lists");
    object->SetDestination("127.0.0.1");
    object->SetNetworkId(network->GetId());
    object->SetActive(false);  // nothing is tested: only the list ids matter here
    object->SetActionListId(pager);
    object->SetRestartListId(pager);
    for (const char* name : {"first", "second"}) {
      TRefPtr<TTavrixPlugin> agent(
          TAgentRegistry::CreateAgent(GetClassRegistry(), "TSMTPPlugin", &core));
      ASSERT_TRUE(agent);
      agent->SetName(name);
      agent->SetActive(false);
      agent->SetAlarmListId(std::string(name) == "first" ? escalation : pager);
      agent->SetRestartListId(std::string(name) == "first" ? pager : escalation);
      object->AddAgent(agent.Get());
    }
    core.GetModel().GetObjectStore().AddNewObject(object.Get());
    objects.Unlock();
    core.SaveSettings(false);
    ASSERT_TRUE(core.SaveSettings(true));
    core.Shutdown();
  }

  StartServer();
  ASSERT_NO_FATAL_FAILURE(WaitForWebServer());
  uint32_t night = 0;
  {
    TClient web(m_webPort);
    TResponse login = web.Post("login.xsi", "txtUsername=Admin&txtPassword=Bexlo");
    const std::string cookie = login.Header("Set-Cookie");
    ASSERT_EQ(cookie.rfind("sessionid=", 0), 0u) << login.status << " " << cookie;
    // A click inside the pages says so: command links act only then.
    const std::string session = "Cookie: " + cookie.substr(0, cookie.find(';')) +
                                "\r\nSec-Fetch-Site: same-origin\r\n";

    TResponse page = web.Post("settings.actionlist_store.xsi",
                              "txtName=+night+&txtDescription=after+hours&lasturl=index.xsi",
                              session);
    const std::string prefix = "settings.actionlist_edit.xsi?listid=";
    ASSERT_EQ(page.Header("Location").rfind(prefix, 0), 0u) << page.status << page.body;
    night = static_cast<uint32_t>(std::stoul(page.Header("Location").substr(prefix.size())));
    page = web.Get("settings.actionlist_makedefault.xsi?listid=" + std::to_string(night), session);
    EXPECT_EQ(page.Header("Location"), prefix + std::to_string(night));
    page = web.Get("settings.deletelist.xsi?listid=" + std::to_string(pager), session);
    EXPECT_EQ(page.status, "HTTP/1.1 302 Moved");
    EXPECT_EQ(page.Header("Location"), "settings.actionlist.xsi");
    // The escalation as the list view shows it.
    page = web.Get(prefix + std::to_string(escalation), session);
    EXPECT_NE(page.body.find("<b>1</b> <i>(4,7,10...)</i>"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("<b>3</b> <i>(6,9,12...)</i>"), std::string::npos);
    EXPECT_NE(page.body.find(">--<"), std::string::npos);
  }
  StopServer();
  // A second run reads and writes the file again.
  StartServer();
  StopServer();

  TCoreFactory parts;
  TTavrixCore core(parts);
  ASSERT_TRUE(core.Start());
  {
    TReadGuard lists(core.GetModel().GetActionListStore().GetLock());
    ASSERT_TRUE(lists.Lock(TReadWriteLock::kInfinite));
    std::vector<std::string> names;
    for (int i = 0; i < core.GetModel().GetActionListStore().GetActionListCount(); ++i) {
      names.push_back(core.GetModel().GetActionListStore().GetActionList(i)->GetName().Str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"escalation", "night"}));
    EXPECT_EQ(core.GetModel().GetActionListStore().GetDefaultActionListId(), night);
    ASSERT_NE(core.GetModel().GetActionListStore().FindActionList(night), nullptr);
    EXPECT_EQ(core.GetModel().GetActionListStore().FindActionList(night)->GetDescription().Str(),
              "after hours");
    EXPECT_EQ(core.GetModel().GetActionListStore().FindActionList(night)->GetActionCount(), 0);
    const TAlarmActionList* steps = core.GetModel().GetActionListStore().FindActionList(escalation);
    ASSERT_NE(steps, nullptr);
    ASSERT_EQ(steps->GetActionCount(), 4);
    const uint32_t types[] = {TAlarmAction::kSendMail, TAlarmAction::kSendSms,
                              TAlarmAction::kListReset, TAlarmAction::kRebootHost};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(steps->GetActionAt(i)->GetId(), actionIds[static_cast<size_t>(i)]);
      EXPECT_EQ(steps->GetActionAt(i)->GetType(), types[i]);
      EXPECT_EQ(steps->GetActionAt(i)->GetPosition(), static_cast<uint32_t>(i + 1));
      EXPECT_EQ(steps->GetActionAt(i)->GetExtraRecipients().Str(), "ops@example.org");
    }
  }
  {
    TReadGuard objects(core.GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(TReadWriteLock::kInfinite));
    ASSERT_EQ(core.GetModel().GetObjectStore().GetObjects().GetCount(), 1);
    TTavrixObject* object = core.GetModel().GetObjectStore().GetObject(0);
    // The object's alarm list went to the default (night); its recovery list and the
    // agents' lists that named the deleted list are none.
    EXPECT_EQ(object->GetActionListId(), night);
    EXPECT_EQ(object->GetRestartListId(), 0u);
    ASSERT_EQ(object->GetAgentCount(), 2);
    EXPECT_EQ(object->GetAgent(0)->GetAlarmListId(), escalation);
    EXPECT_EQ(object->GetAgent(0)->GetRestartListId(), 0u);
    EXPECT_EQ(object->GetAgent(1)->GetAlarmListId(), 0u);
    EXPECT_EQ(object->GetAgent(1)->GetRestartListId(), escalation);
  }
  core.Shutdown();
}

// Free-memory agents on an object known as a Unix host read "free -m" from the private sshd:
// one with a minimum of 1 MB stays quiet, one whose minimum no host reaches enters Alarm with
// the shortage as its error. The object's type is written with the settings.
TEST_F(OrvantaAgentsEndToEndTest, FreeMemoryAgentsOnAUnixHostReadItOverSsh2) {
  TSshdPeer sshd;
  ASSERT_TRUE(sshd.IsRunning()) << sshd.GetStartError();
  constexpr uint32_t kUnreachable = 0xFFFFFFF0u;
  m_objectType = TTavrixObject::kTypeUnix;
  std::vector<TAgentSpec> agents;
  for (const auto& [name, minimum] :
       {std::pair<const char*, uint32_t>{"quiet", 1}, {"short", kUnreachable}}) {
    agents.push_back({name, "TMemorySizePlugin", sshd.GetPort(), sshd.GetUser(),
                      sshd.GetPassword(), [minimum = minimum](TTavrixPlugin& agent) {
                        dynamic_cast<TMemorySizePlugin&>(agent).SetMinimum(minimum);
                      }});
  }
  WriteSettings(agents);
  StartServer();
  // The first log-on records the host key; then enough tests for the alarm and beyond.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(m_root.File("ssh_known_hosts")); },
                      60s));
  ASSERT_TRUE(WaitFor([&] { return InAlarm("short"); }, 60s));
  StopServer();

  TLanguage language;
  language.Load(m_root.File("resource.lng").c_str());
  ASSERT_TRUE(language.SelectLanguage("ENG"));
  const std::string shortage = language.GetString(TMemorySizePlugin::kBelowMinimumText);
  const std::string shortageHead = shortage.substr(0, shortage.find('%'));
  std::vector<std::string> quietLines;
  std::vector<std::string> shortLines;
  std::string all;
  for (const TLogEntry* entry : ReadLog()) {
    const std::string agent = entry->m_agentName.Str();
    const std::string message = entry->m_message.Str();
    all += agent + ": " + message + "\n";
    if (agent == "quiet") quietLines.push_back(message);
    if (agent == "short") shortLines.push_back(message);
  }
  SCOPED_TRACE("system log:\n" + all + "console:\n" + m_server->Output());
  EXPECT_TRUE(quietLines.empty()) << ::testing::PrintToString(quietLines);
  ASSERT_GE(shortLines.size(), 2u);
  EXPECT_EQ("Agent entered alarm state", shortLines[0]);
  EXPECT_EQ(shortLines[1].rfind(shortageHead, 0), 0u) << shortLines[1];
  EXPECT_NE(shortLines[1].find(std::to_string(kUnreachable)), std::string::npos)
      << shortLines[1];
}

// A dependency tree made over the pages: two FTP agents of one vsftpd, the first at the root
// and the second below it. With the server stopped the root fails, and while it stays Failed
// the child is left untested by the tree (its test count stays); once the root's next try
// finds the server back, both are tested again. A pass over the tree takes its test time of
// 60 s (the least a tree takes), so each step waits for a pass.
TEST_F(OrvantaAgentsEndToEndTest, ADependencyTreeSkipsTheChildOfAFailedRoot) {
  TVsftpdPeer ftp;
  ASSERT_TRUE(ftp.IsRunning()) << ftp.GetStartError();
  // Ids of their own, as agents added on the pages get: the tree names its agents by id.
  const auto alarmAtFive = [](TTavrixPlugin& agent) {
    agent.SetId(GetIdCounter().NextId());
    agent.GetAlarmState().SetAlarmGeneration(5);
  };
  WriteSettings({
      {"ftp-root", "TFTPPlugin", ftp.GetPort(), ftp.GetUser(), ftp.GetPassword(), alarmAtFive},
      {"ftp-child", "TFTPPlugin", ftp.GetPort(), ftp.GetUser(), ftp.GetPassword(), alarmAtFive},
  });
  StartServer();
  ASSERT_NO_FATAL_FAILURE(WaitForWebServer());
  std::string session;
  {
    TClient web(m_webPort);
    const TResponse login = web.Post("login.xsi", "txtUsername=Admin&txtPassword=Bexlo");
    const std::string cookie = login.Header("Set-Cookie");
    ASSERT_EQ(cookie.rfind("sessionid=", 0), 0u) << login.status << " " << cookie;
    // A click inside the pages says so: command links act only then.
    session = "Cookie: " + cookie.substr(0, cookie.find(';')) +
              "\r\nSec-Fetch-Site: same-origin\r\n";
  }
  // Each request on a connection of its own: the waits outlast an idle connection.
  const auto get = [&](const std::string& url) { return TClient(m_webPort).Get(url, session); };
  const auto post = [&](const std::string& url, const std::string& body) {
    return TClient(m_webPort).Post(url, body, session);
  };
  // The text between `start` and the next `end`, from the first `start` at or after `from`.
  const auto between = [](const std::string& text, const std::string& start,
                          const std::string& end, size_t from = 0) {
    const size_t begin = text.find(start, from);
    if (begin == std::string::npos) return std::string();
    const size_t stop = text.find(end, begin + start.size());
    if (stop == std::string::npos) return std::string();
    return text.substr(begin + start.size(), stop - begin - start.size());
  };

  TResponse page = post("settings.deptree_store.xsi",
                        "txtName=ftp+chain&txtDescription=&txtTesttime=60&txtAlarmgen=5&"
                        "chkActive=1&lasturl=settings.depgroup2.xsi");
  ASSERT_EQ(page.Header("Location"), "settings.depgroup2.xsi") << page.body;
  const std::string treeId =
      between(get("settings.depgroup2.xsi").body, "deptree_edit.xsi?treeid=", "\"");
  ASSERT_FALSE(treeId.empty());
  const std::string view = "settings.deptree_edit.xsi?treeid=" + treeId;
  const auto choice = [&](const std::string& nodeId, const char* agent) {
    const std::string body =
        get("settings.deptree_selectagent.xsi?treeid=" + treeId + "&nodeid=" + nodeId).body;
    const size_t option = body.find(std::string("\">") + agent + "<");
    if (option == std::string::npos) return std::string();
    return between(body, "value=\"", "\"", body.rfind("value=\"", option));
  };
  const std::string rootChoice = choice("0", "ftp-root");
  ASSERT_FALSE(rootChoice.empty());
  page = post("settings.deptree_setagent.xsi",
              "treeid=" + treeId + "&nodeid=0&lstAgents=" + rootChoice);
  ASSERT_EQ(page.Header("Location"), view);
  const std::string rootView = get(view).body;
  const std::string rootNode = between(rootView, "id=\"node-", "\"");
  ASSERT_FALSE(rootNode.empty()) << rootChoice << "\n" << rootView;
  ASSERT_EQ(get("settings.deptree_addchild.xsi?treeid=" + treeId + "&parent=" + rootNode)
                .Header("Location"),
            view);
  const std::string tree = get(view).body;
  const std::string childNode =
      between(tree, "id=\"node-", "\"", tree.find("id=\"node-" + rootNode + "\"") + 1);
  ASSERT_FALSE(childNode.empty());
  const std::string childChoice = choice(childNode, "ftp-child");
  ASSERT_FALSE(childChoice.empty());
  page = post("settings.deptree_setagent.xsi",
              "treeid=" + treeId + "&nodeid=" + childNode + "&lstAgents=" + childChoice);
  ASSERT_EQ(page.Header("Location"), view);
  const std::string rows = get(view).body;
  const size_t rootRow = rows.find("ftp-root");
  const size_t childRow = rows.find("ftp-child");
  ASSERT_NE(rootRow, std::string::npos);
  ASSERT_NE(childRow, std::string::npos);
  EXPECT_LT(rootRow, childRow);

  // The status icon of a node's row on the tree view, and an agent's test count on the
  // network list ("... (count)" in its next-test column).
  const auto icon = [&](const char* agent) {
    const std::string body = get(view).body;
    const size_t at = body.find(std::string(">peers - ") + agent + "<");
    if (at == std::string::npos) return std::string();
    return between(body.substr(at, body.find("</tr>", at) - at), "/img/", "\"");
  };
  // The network list unfolded down to the agents: the network, then the host.
  const std::string networkId = between(get("network.list.xsi").body, "data-node=\"", "\"");
  get("network.list_shownode.xsi?nodeid=" + networkId);
  const std::string hostId = between(get("network.list.xsi").body,
                                     "class=\"tree-object\" data-node=\"", "\"");
  get("network.list_shownode.xsi?nodeid=" + hostId);
  const auto tests = [&](const char* agent) {
    const std::string body = get("network.list.xsi").body;
    const size_t at = body.find(std::string("title=\"") + agent + "\"");
    if (at == std::string::npos) return -1;
    const std::string row = body.substr(at, body.find("</tr>", at) - at);
    const size_t close = row.rfind(")</td>");
    const size_t open = close == std::string::npos ? close : row.rfind('(', close);
    const std::string count =
        open == std::string::npos ? std::string() : row.substr(open + 1, close - open - 1);
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(count);
  };
  SCOPED_TRACE("console:\n" + m_server->OutputSoFar());
  EXPECT_EQ(icon("ftp-root"), "sym_on.gif");

  ftp.Stop();
  ASSERT_TRUE(WaitFor([&] { return icon("ftp-root") == "sym_yellow.gif"; }, 150s))
      << icon("ftp-root");
  const int childTests = tests("ftp-child");
  const int rootTests = tests("ftp-root");
  ASSERT_GE(childTests, 0) << get("network.list.xsi").body;
  // vsftpd is back at once: the root stays Failed until the tree tries it again in the next
  // pass, so the child's turn in this pass still finds it failed.
  ASSERT_TRUE(ftp.Start()) << ftp.GetStartError();
  // A further test of the root means the child's turn came and went (the child's next turn
  // is a slot of the tree's time away).
  ASSERT_TRUE(WaitFor([&] { return tests("ftp-root") > rootTests; }, 150s));
  EXPECT_EQ(tests("ftp-child"), childTests);
  EXPECT_EQ(icon("ftp-child"), "sym_on.gif");

  ASSERT_TRUE(WaitFor([&] { return icon("ftp-root") == "sym_on.gif"; }, 150s));
  ASSERT_TRUE(WaitFor([&] { return tests("ftp-child") > childTests; }, 150s));
  // A freshly started vsftpd on a busy machine may fail the child's first test: Ok by the
  // pass after at the latest.
  const bool childOk = WaitFor([&] { return icon("ftp-child") == "sym_on.gif"; }, 150s);
  const std::string childIcon = icon("ftp-child");
  StopServer();
  // The agents' lines say why a test failed (the log is whole only after the stop).
  const std::string log = ReadAgentLines({});
  std::ifstream ftpLog(ftp.GetWorkDir() + "/vsftpd.log");
  const std::string ftpLines((std::istreambuf_iterator<char>(ftpLog)),
                             std::istreambuf_iterator<char>());
  EXPECT_TRUE(childOk) << childIcon << "\n" << log << "vsftpd:\n" << ftpLines;
}

// An SNMP trap agent (Alarm at its first failure) on an object whose address the trap names:
// one trap from Debian's snmptrap to init.cfg's trap port puts it into Alarm at its next test,
// with the trap's report logged, and the test after that brings it back to Ok.
TEST_F(OrvantaAgentsEndToEndTest, ASnmpTrapGivesAlarmAndTheNextTestOk) {
  const uint16_t trapPort = FreeUdpPort();
  WriteInitFile(trapPort);
  WriteSettings({{"traps", "TSNMPTrapPlugin", 0, "", "", [](TTavrixPlugin& agent) {
                    agent.GetAlarmState().SetAlarmGeneration(1);
                  }}});
  StartServer();
  // The collector holds its port once it listens: nobody else can bind it then.
  ASSERT_TRUE(WaitFor(
      [&] {
        platform::UdpEndpoint probe;
        return static_cast<bool>(probe.Bind(platform::SocketAddress::AnyIPv4(trapPort)));
      },
      60s));
  const std::time_t sent = std::time(nullptr);
  ChildProcess snmptrap;
  ASSERT_FALSE(snmptrap.Start({"snmptrap", "-v", "1", "-c", "public", "-Lf", "/dev/null",
                               "127.0.0.1:" + std::to_string(trapPort), ".1.3.6.1.4.1.8072.2.3",
                               "127.0.0.1", "6", "42", "100", ".1.3.6.1.2.1.1.5.0", "s",
                               "door open"}));
  ASSERT_TRUE(snmptrap.Wait(30s));
  EXPECT_EQ(0, snmptrap.ExitCode()) << snmptrap.ErrorOutput();
  // Alarm at the next test, Ok at the one after: seen on the agent's page (the log has both
  // at the stop).
  EXPECT_TRUE(WaitFor([&] { return InAlarm("traps"); }, 120s));
  EXPECT_TRUE(WaitFor([&] { return OutOfAlarm("traps"); }, 120s));
  StopServer();

  TAgentLines traps;
  SCOPED_TRACE("system log:\n" + ReadAgentLines({{"traps", &traps}}) + "console:\n" +
               m_server->Output());
  // Quiet until the trap; Alarm with the trap's report at the next test; Ok at the one after.
  ASSERT_EQ(traps.messages.size(), 3u);
  EXPECT_EQ("Agent entered alarm state", traps.messages[0]);
  EXPECT_GE(traps.times[0], sent - 1);
  EXPECT_NE(traps.messages[1].find("Agent: 127.0.0.1"), std::string::npos);
  EXPECT_NE(traps.messages[1].find("Data: door open"), std::string::npos);
  EXPECT_EQ("Agent ok", traps.messages[2]);
}

}  // namespace
}  // namespace ov

namespace ov {
namespace {

// A one-shot report event: the server reads the statistics a manager of this process wrote,
// draws the report and writes the page with its charts, image and logo into an output folder
// of the build, where the browser check of the report page reads it.
TEST_F(OrvantaAgentsEndToEndTest, AScheduledReportIsWrittenToItsOutputFolder) {
  const std::string out = OV_BINARY_DIR + "/report_end_to_end";
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(m_root.File("reports/images/logo"));
  for (const auto& [from, to] : {std::pair<const char*, const char*>{"baseimg/sym_ping.gif",
                                                                      "reports/images/ping.gif"},
                                 {"baseimg/logo_top.gif", "reports/images/logo/logo.gif"}}) {
    std::filesystem::copy_file(OV_SOURCE_DIR + "/../../www/" + from, m_root.File(to));
  }
  // A one-shot event runs at the first tick in its minute, also in a minute that began before
  // the server started: the minute that holds the time 40 s from now lasts until the server
  // is up at least, and often began already.
  const std::time_t at = std::time(nullptr) + 40;
  const std::time_t yesterday = TTime(at).GetLocalDayNumber() - 1;
  {
    class TParts : public TCoreFactory {
     public:
      std::unique_ptr<IStatisticsDatabase> CreateStatisticsDatabase(TTavrixCore& core) override {
        return std::make_unique<TStatisticsDatabase>(core.GetStatisticsContext());
      }
      std::unique_ptr<IScheduler> CreateScheduler(TTavrixCore& core) override {
        return std::make_unique<TScheduler>(core.GetActionContext());
      }
    } parts;
    // The collections take each value at its own time, as the agents' tests would.
    TFakeClock clock(TTime::FromLocalDay(yesterday, 0, 0, 0).GetValue());
    TTavrixCore core(parts);
    core.SetClock(clock);
    // Two agents (not tested) whose report inputs the server keeps.
    std::vector<uint32_t> ids;
    {
      TWriteGuard objects(core.GetModel().GetObjectStore().GetLock());
      ASSERT_TRUE(objects.Lock(TReadWriteLock::kInfinite));
      const TRefPtr<TNetwork> network = MakeRef<TNetwork>();
      core.GetModel().GetObjectStore().AddNetwork(network.Get());
      const TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
      object->SetName("peers");
      object->SetDestination("127.0.0.1");
      object->SetNetworkId(network->GetId());
      for (const char* name : {"gateway", "relay"}) {
        TRefPtr<TTavrixPlugin> agent(
            TAgentRegistry::CreateAgent(GetClassRegistry(), "TSMTPPlugin", &core));
        ASSERT_TRUE(agent);
        agent->SetId(GetIdCounter().NextId());
        agent->SetName(name);
        agent->SetActive(false);
        object->AddAgent(agent.Get());
        ids.push_back(agent->GetId());
      }
      core.GetModel().GetObjectStore().AddNewObject(object.Get());
    }
    auto& database = static_cast<TStatisticsDatabase&>(*core.GetStatisticsDatabase());
    // Two series of yesterday, a value every 2 minutes (one in every column of the chart),
    // through the real database.
    for (const uint32_t agent : ids) {
      TRefPtr<IStatisticsCollection> values =
          database.GetCollection(agent, IStatisticsDatabase::kTestTimeType);
      ASSERT_TRUE(values);
      values->SetStatusSeries(true);
      values->SetStorageOpen(true);
      for (int k = 0; k < 720; ++k) {
        const int64_t t = TTime::FromLocalDay(yesterday, 0, 0, 0).GetValue() + 120 * k;
        clock.Set(t);
        values->StoreValue(t, static_cast<float>(agent == ids[0] ? 40 + k % 7 : 20 + k % 3));
      }
    }
    ASSERT_TRUE(database.WriteOut(core.GetStatisticsFolder()));

    TRefPtr<TReportTemplate> look = MakeRef<TReportTemplate>();
    look->SetSchemeId(1);
    look->SetHeader("Daily report");
    look->SetFooter("Orvanta");
    look->SetLogo("logo.gif");
    look->SetLogoPosition(1);
    TRefPtr<TReport> report = MakeRef<TReport>();
    report->SetName("Peers");
    TRefPtr<TReportGraph> graph = MakeRef<TReportGraph>();
    graph->SetPeriod(TReportGraph::kLastDay);
    // Legend, average line and per-input summary: without a line bit the chart draws no series.
    graph->SetFlags(0x01 | 0x02 | 0x20);
    graph->SetWidth(640);
    graph->SetHeight(240);
    graph->SetHeading("Test time %P");
    graph->SetDataType(IStatisticsDatabase::kTestTimeType);
    for (const uint32_t agent : ids) {
      TRefPtr<TReportInput> input = MakeRef<TReportInput>();
      input->SetAgentId(agent);
      input->SetParameterType(IStatisticsDatabase::kTestTimeType);
      input->SetInputType(IStatisticsDatabase::kTestTimeType);
      graph->AddInput(input);
    }
    TRefPtr<TReportComment> comment = MakeRef<TReportComment>();
    comment->SetText("All links were checked every two minutes.");
    TRefPtr<TReportImage> image = MakeRef<TReportImage>();
    image->SetImage("ping.gif");
    report->AddItem(graph);
    report->AddItem(comment);
    report->AddItem(image);
    {
      TWriteGuard reports(core.GetModel().GetReportStore().GetLock());
      ASSERT_TRUE(reports.Lock(TReadWriteLock::kInfinite));
      core.GetModel().GetReportStore().AddReportTemplate(look);
      report->SetTemplateId(look->GetId());
      core.GetModel().GetReportStore().AddReport(report, true);
    }
    TRefPtr<TScheduledEvent> event = MakeRef<TScheduledEvent>(TTime(at));
    event->SetActionType(TAlarmAction::kCreateReport);
    event->SetParam(0, TString::Formatted("%u", report->GetId()));
    event->SetParam(4, out.c_str());
    static_cast<TScheduler*>(core.GetScheduler())->AddEvent(event);
    core.SaveSettings(false);
    ASSERT_TRUE(core.SaveSettings(true));
    core.Shutdown();
  }

  StartServer();
  const bool written = WaitFor(
      [&] { return std::filesystem::exists(out + "/logo.gif"); },
      std::chrono::seconds(at - std::time(nullptr) + 90));
  StopServer();
  ASSERT_TRUE(written) << m_server->Output();
  for (const char* name : {"index.htm", "graph_0.png", "ping.gif", "logo.gif"}) {
    EXPECT_GT(std::filesystem::file_size(out + "/" + name), 0u) << name;
  }
  std::ifstream in(out + "/index.htm", std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(page.find("<img src=\"graph_0.png\""), std::string::npos) << page;
  // The inputs carry their labels from the live model: object - agent - parameter.
  EXPECT_NE(page.find("peers - gateway - "), std::string::npos) << page;
  EXPECT_NE(page.find("peers - relay - "), std::string::npos) << page;
  EXPECT_NE(page.find("\r\n"), std::string::npos);
  // Each input's line is drawn across the day in its legend colour.
  std::ifstream chart(out + "/graph_0.png", std::ios::binary);
  const std::vector<uint8_t> png((std::istreambuf_iterator<char>(chart)),
                                 std::istreambuf_iterator<char>());
  TDecodedPng decoded;
  ASSERT_EQ(DecodePng(png, decoded), "");
  ASSERT_EQ(decoded.width, 640u);
  size_t swatch = 0;
  int inputs = 0;
  while ((swatch = page.find("class=\"swatch\" style=\"background:#", swatch)) !=
         std::string::npos) {
    swatch += std::strlen("class=\"swatch\" style=\"background:#");
    const uint32_t rgb = static_cast<uint32_t>(std::stoul(page.substr(swatch, 6), nullptr, 16));
    std::vector<bool> columns(decoded.width, false);
    for (size_t at = 0; at + 2 < decoded.pixels.size(); at += 3) {
      const uint32_t pixel = (uint32_t{decoded.pixels[at]} << 16) |
                             (uint32_t{decoded.pixels[at + 1]} << 8) | decoded.pixels[at + 2];
      if (pixel == rgb) columns[(at / 3) % decoded.width] = true;
    }
    const auto drawn = std::count(columns.begin(), columns.end(), true);
    // The plot area is some 580 columns wide; the line spans nearly all of it.
    EXPECT_GT(drawn, 500) << "input " << inputs << " colour " << page.substr(swatch, 6);
    ++inputs;
  }
  EXPECT_EQ(inputs, 2) << page;
}

// The network service agents in the running server: an LDAP agent binds to a private slapd
// with a SASL password mechanism, and a port scan agent in inverted mode wants slapd's port
// open. Both are quiet while slapd runs and enter Alarm once it stops.
TEST_F(OrvantaAgentsEndToEndTest, LdapAndPortScanAgentsAlarmOnceSlapdStops) {
  TSlapdPeer slapd;
  ASSERT_TRUE(slapd.IsRunning()) << slapd.GetStartError();
  const std::string port = std::to_string(slapd.GetPort());
  WriteSettings({
      {"ldap", "TLDAPPlugin", slapd.GetPort(), slapd.GetUser(), slapd.GetPassword(),
       [](TTavrixPlugin& agent) { agent.SetDSN(TSlapdPeer::GetRealm()); }},
      {"ports", "TTCPPortScanPlugin", 0, "", "",
       [port](TTavrixPlugin& agent) {
         agent.SetDSN(TString(port));
         dynamic_cast<TTCPPortScanPlugin&>(agent).SetInverted(true);
       }},
  });
  StartServer();
  // Two SASL binds in slapd's log: the LDAP agent has passed two tests.
  const auto saslBinds = [&slapd] {
    const std::string log = slapd.GetLog();
    int count = 0;
    for (size_t at = log.find("method=163"); at != std::string::npos;
         at = log.find("method=163", at + 1)) {
      ++count;
    }
    return count;
  };
  ASSERT_TRUE(WaitFor([&] { return saslBinds() >= 2; }, 60s)) << slapd.GetLog();
  slapd.Stop();
  // Both agents' Alarm seen on their pages; the log has it at the stop.
  ASSERT_TRUE(WaitFor([&] { return InAlarm("ldap") && InAlarm("ports"); }, 60s));
  StopServer();

  std::vector<std::string> ldapLines;
  std::vector<std::string> portLines;
  std::string all;
  for (const TLogEntry* entry : ReadLog()) {
    all += entry->m_agentName.Str() + ": " + entry->m_message.Str() + "\n";
    if (entry->m_agentName.Str() == "ldap") ldapLines.push_back(entry->m_message.Str());
    if (entry->m_agentName.Str() == "ports") portLines.push_back(entry->m_message.Str());
  }
  SCOPED_TRACE("system log:\n" + all + "console:\n" + m_server->Output());
  // Nothing before slapd stopped; then Alarm with the newest failure after it.
  ASSERT_GE(ldapLines.size(), 2u);
  EXPECT_EQ(ldapLines[0], "Agent entered alarm state");
  EXPECT_FALSE(ldapLines[1].empty());
  ASSERT_GE(portLines.size(), 2u);
  EXPECT_EQ(portLines[0], "Agent entered alarm state");
  EXPECT_NE(portLines[1].find(" " + port), std::string::npos) << portLines[1];
}

}  // namespace
}  // namespace ov

// ---- Text-file scan agent in the running server ----
#include <sys/inotify.h>

#include "agents/TTextFileScanPlugin.h"

namespace ov {
namespace {

// An inverted text-file scan watches a file of the root folder that nobody writes: the
// reference length the first test takes comes back from each working copy, so the next
// tests find the file unchanged and the agent enters Alarm; a line appended ends it, for
// one test. Each test opens the file: the case counts the opens instead of guessing times.
TEST_F(OrvantaAgentsEndToEndTest, AnUnchangedFileAlarmsAnInvertedScanUntilItGrows) {
  const std::string watched = m_root.File("watched.log");
  std::ofstream(watched) << "opened\n";
  const int notes = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(notes, 0);
  ASSERT_GE(::inotify_add_watch(notes, watched.c_str(), IN_OPEN), 0);
  int opened = 0;
  const auto opens = [&] {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(notes, buffer, sizeof(buffer))) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_OPEN) != 0) ++opened;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opened;
  };
  WriteSettings({{"scan", "TTextFileScanPlugin", 0, "", "", [&](TTavrixPlugin& agent) {
                    if (auto* scan = dynamic_cast<TTextFileScanPlugin*>(&agent)) {
                      scan->SetPath(TString(watched));
                      scan->SetSearchStrings("ERROR");
                      scan->SetInverted(true);
                    }
                  }}});
  opens();
  opened = 0;
  StartServer();
  // The reference, then two unchanged files: Alarm, seen on the agent's page (the log has it
  // at the stop).
  ASSERT_TRUE(WaitFor([&] { return opens() >= 3 && InAlarm("scan"); }, 120s))
      << m_server->OutputSoFar();
  std::ofstream(watched, std::ios::app) << "a new line\n";
  const std::time_t grown = std::time(nullptr);
  // The grown file passes: the page shows the agent out of Alarm.
  ASSERT_TRUE(WaitFor([&] { return OutOfAlarm("scan"); }, 120s));
  StopServer();
  ::close(notes);

  TAgentLines scan;
  SCOPED_TRACE("system log:\n" + ReadAgentLines({{"scan", &scan}}) + "console:\n" +
               m_server->Output());
  ASSERT_GE(scan.messages.size(), 3u);
  EXPECT_EQ("Agent entered alarm state", scan.messages[0]);
  EXPECT_LT(scan.times[0], grown + 1);
  EXPECT_EQ("The file " + watched + " has not been changed since last test", scan.messages[1]);
  // The grown file passes once; unchanged from then on, it alarms again.
  EXPECT_EQ("Agent ok", scan.messages[2]);
  EXPECT_GE(scan.times[2], grown - 1);
}

}  // namespace
}  // namespace ov

namespace ov {
namespace {

// An agent that enters alarm runs its list's HTTP action: the request reaches the web hook
// with the object's name URL-encoded into the query.
TEST_F(OrvantaAgentsEndToEndTest, AnAlarmCallsTheWebHookOfItsHttpAction) {
  TNginxPeer nginx(TScriptedPeer::ScriptsRoot() + "/nginx", true);
  ASSERT_TRUE(nginx.IsRunning()) << nginx.GetStartError();
  const char* kObjectName = "web & db/1";
  uint32_t listId = 0;
  m_prepare = [&](TTavrixCore& core) {
    TRefPtr<TAlarmAction> action = MakeRef<TAlarmAction>();
    action->SetId(GetIdCounter().NextId());
    action->SetType(TAlarmAction::kHttpRequest);
    action->SetPosition(1);
    action->SetRequestType(1);
    action->SetHttpUrl(TString::Formatted("http://127.0.0.1:%u/hook?object=%%O",
                                          static_cast<unsigned>(nginx.GetPort())));
    listId = AddActionList(core, "hook", action);
  };
  m_objectName = kObjectName;
  WriteSettings({{"closed", "TSMTPPlugin", FindClosedLoopbackPort(), "", "",
                  [&](TTavrixPlugin& agent) { agent.SetAlarmListId(listId); }}});
  StartServer();
  const bool called = WaitFor([&] { return !nginx.GetHookLog().empty(); }, 90s);
  StopServer();
  ASSERT_TRUE(called) << m_server->Output();
  const std::string hook = nginx.GetHookLog();
  EXPECT_EQ(hook.substr(0, hook.find('\n') + 1),
            "GET /hook?object=" + UrlEncodeReserved(kObjectName).Str() + " body=\"-\"\n");
  EXPECT_NE(hook.find("web%20%26%20db%2F1"), std::string::npos) << hook;
}

}  // namespace
}  // namespace ov

#include "agents/TDiskSizePlugin.h"
#include "agents/TProcessPlugin.h"

namespace ov {
namespace {

// A free-disk-space agent and a process agent on an object known as a Unix host read "df -k"
// and "ps -e -f" from the private sshd. Both stay quiet while the watched sleep runs; once it
// is killed the process agent enters Alarm with the missing process as its error. The sleep's
// own duration makes its command line one no other test's sleep has.
TEST_F(OrvantaAgentsEndToEndTest, AProcessAgentAlarmsOnceItsProcessIsKilled) {
  TSshdPeer sshd;
  ASSERT_TRUE(sshd.IsRunning()) << sshd.GetStartError();
  // The file system that holds "/", as df's first column names it.
  ChildProcess df;
  ASSERT_FALSE(df.Start({"/usr/bin/df", "-k", "/"}));
  df.Wait();
  TPtrArray<TPtrArray<TString>> dfLines;
  THostResourcePlugin::TakeListLines(TString(df.Output()), dfLines);
  ASSERT_GT(dfLines.GetCount(), 0) << df.Output();
  const std::string device = dfLines.GetAt(0).GetAt(0).Str();
  ASSERT_EQ(device[0], '/') << "df cannot be asked for the root file system " << device;
  const std::string watched = "sleep 777." + std::to_string(::getpid() % 100000);
  auto sleeper = std::make_unique<ChildProcess>();
  ASSERT_FALSE(sleeper->Start({"sleep", watched.substr(6)}));
  m_objectType = TTavrixObject::kTypeUnix;
  WriteSettings({{"disk", "TDiskSizePlugin", sshd.GetPort(), sshd.GetUser(), sshd.GetPassword(),
                  [&](TTavrixPlugin& agent) {
                    auto& disk = dynamic_cast<TDiskSizePlugin&>(agent);
                    disk.SetUnixDisk(TString(device));
                    disk.SetMinimum(1);
                  }},
                 {"process", "TProcessPlugin", sshd.GetPort(), sshd.GetUser(),
                  sshd.GetPassword(), [&](TTavrixPlugin& agent) {
                    dynamic_cast<TProcessPlugin&>(agent).SetUnixProcessName(TString(watched));
                  }}});
  StartServer();
  // The first log-on records the host key; then a few tests while the sleep runs.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(m_root.File("ssh_known_hosts")); },
                      60s));
  ASSERT_TRUE(WaitForMoreTests("process", 2)) << m_server->OutputSoFar();
  const std::time_t killed = std::time(nullptr);
  ASSERT_FALSE(sleeper->Signal(SIGKILL));
  sleeper->Wait();
  const bool alarmed = WaitFor([&] { return InAlarm("process"); }, 120s);
  StopServer();

  TLanguage language;
  language.Load(m_root.File("resource.lng").c_str());
  ASSERT_TRUE(language.SelectLanguage("ENG"));
  const std::string missing =
      TString::Formatted(language.GetString(TProcessPlugin::kNotRunningText), watched.c_str())
          .Str();
  std::vector<std::string> diskLines;
  std::vector<std::string> processLines;
  std::string all;
  for (const TLogEntry* entry : ReadLog()) {
    const std::string agent = entry->m_agentName.Str();
    const std::string message = entry->m_message.Str();
    all += agent + ": " + message + "\n";
    if (agent == "disk") diskLines.push_back(message);
    if (agent != "process") continue;
    processLines.push_back(message);
    // Nothing while the sleep ran.
    EXPECT_GE(EntryTime(*entry), killed - 1) << message;
  }
  SCOPED_TRACE("system log:\n" + all + "console:\n" + m_server->Output());
  EXPECT_TRUE(alarmed);
  EXPECT_TRUE(diskLines.empty()) << ::testing::PrintToString(diskLines);
  ASSERT_GE(processLines.size(), 2u);
  EXPECT_EQ("Agent entered alarm state", processLines[0]);
  EXPECT_NE(std::find(processLines.begin(), processLines.end(), missing), processLines.end())
      << missing;
}

}  // namespace
}  // namespace ov

#include "agents/TPingPlugin.h"

namespace ov {
namespace {

// A ping agent tests a target two routers away, with `orvanta -d` started inside a network
// namespace of its own (the client): Ok, then Failed and Alarm while the client's namespace
// drops ICMP input (nft), then Ok again once the rule is gone.
class OrvantaPingEndToEndTest : public OrvantaAgentsEndToEndTest {
 protected:
  // The settings file of one object on `address` with one ping agent, written by the
  // manager's own save.
  void WritePingSettings(const char* address) {
    m_objectName = "target";
    m_destination = address;
    WriteSettings({{"ping", "TPingPlugin", TPingPlugin::kDefaultPort, "", ""}});
  }
};

TEST_F(OrvantaPingEndToEndTest, DroppedIcmpGivesAlarmAndItsEndOk) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  ASSERT_TRUE(lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << lab.Error();
  ASSERT_TRUE(lab.AddHostBehind(0, "10.77.1.2", "02:00:5e:10:00:02", "10.77.1.1")) << lab.Error();
  ASSERT_TRUE(lab.AddHostBehind(1, "10.77.2.2", "02:00:5e:10:00:03", "10.77.2.1")) << lab.Error();
  WritePingSettings("10.77.2.2");
  StartServer();
  // A few passing tests first.
  ASSERT_TRUE(WaitForMoreTests("ping", 2)) << m_server->OutputSoFar();
  ASSERT_TRUE(lab.Run({"nft", "add", "table", "ip", "ovping"})) << lab.Error();
  ASSERT_TRUE(lab.Run({"nft", "add", "chain", "ip", "ovping", "input",
                       "{ type filter hook input priority 0 ; }"}))
      << lab.Error();
  ASSERT_TRUE(lab.Run({"nft", "add", "rule", "ip", "ovping", "input", "ip", "protocol", "icmp",
                       "drop"}))
      << lab.Error();
  // Each failed test waits 6 s for its first echo; two of them reach Alarm, and the Ok comes
  // once the echoes pass again: seen on the agent's page (the log has it at the stop).
  const bool alarmed = WaitFor([&] { return InAlarm("ping"); }, 150s);
  ASSERT_TRUE(lab.Run({"nft", "delete", "table", "ip", "ovping"})) << lab.Error();
  const bool ok = alarmed && WaitFor([&] { return OutOfAlarm("ping"); }, 150s);
  StopServer();

  TAgentLines ping;
  SCOPED_TRACE("system log:\n" + ReadAgentLines({{"ping", &ping}}) + "console:\n" +
               m_server->Output());
  const std::vector<std::string>& lines = ping.messages;
  EXPECT_TRUE(alarmed);
  EXPECT_TRUE(ok);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ("Agent entered alarm state", lines[0]);
  // The newest error of the agent: the host's silence.
  EXPECT_NE(lines[1].find("did not answer"), std::string::npos) << lines[1];
  EXPECT_EQ("Agent ok", lines.back());
  EXPECT_EQ(3u, lines.size());
}

// The mail round-trip agent sends through exim into dovecot's mailbox and fetches the mail
// back over POP3: Ok while both run, Failed (and then Alarm) once dovecot is stopped.
TEST_F(OrvantaAgentsEndToEndTest, AMailRoundTripAgentFailsOnceThePop3ServerStops) {
  TDovecotPeer mail;
  ASSERT_TRUE(mail.IsRunning()) << mail.GetStartError();
  TSmtpPeer::TOptions options;
  options.maildirFolder = mail.GetMaildir();
  TSmtpPeer smtp(options);
  ASSERT_TRUE(smtp.IsRunning()) << smtp.GetStartError();
  const uint16_t smtpPort = smtp.GetPort();
  WriteSettings({{"mailqos", "TMailQOSPlugin", mail.GetPop3Port(), mail.GetUser(),
                  mail.GetPassword(), [smtpPort](TTavrixPlugin& agent) {
                    auto* qos = dynamic_cast<TMailQOSPlugin*>(&agent);
                    ASSERT_NE(qos, nullptr);
                    qos->SetSmtpServer("127.0.0.1");
                    qos->SetSmtpPort(smtpPort);
                    qos->SetMailAddress("qos@peer.orvanta.test");
                    qos->SetMailTimeout(1);
                  }}});
  StartServer();
  // A test sent its mail, found it and deleted it: dovecot logs the deletion at the logout.
  const auto fetched = [&] {
    std::ifstream log(mail.GetWorkDir() + "/dovecot.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    return text.find("del=1/1") != std::string::npos;
  };
  ASSERT_TRUE(WaitFor(fetched, 60s)) << m_server->OutputSoFar();
  mail.Stop();
  const std::time_t stopped = std::time(nullptr);
  // Two failed tests reach Alarm: each still sends its mail first, and the second one ends
  // within its 1 s mail time-out after that.
  const int sent = smtp.CountConnections();
  ASSERT_TRUE(WaitFor([&] { return smtp.CountConnections() >= sent + 2; }, 60s));
  ASSERT_TRUE(WaitFor([&] { return InAlarm("mailqos"); }, 60s));
  StopServer();

  TAgentLines qos;
  SCOPED_TRACE("system log:\n" + ReadAgentLines({{"mailqos", &qos}}) + "console:\n" +
               m_server->Output());
  ASSERT_GE(qos.messages.size(), 2u);
  EXPECT_GE(qos.times[0], stopped - 1);
  EXPECT_EQ("Agent entered alarm state", qos.messages[0]);
  EXPECT_EQ("Cannot connect to POP3 server, unable to connect to server", qos.messages[1]);
}

}  // namespace
}  // namespace ov

namespace ov {
namespace {

// An HTTP action added through the action form, its two parameters typed into the text area
// (the browser's CR LF line ends): once the FTP agent on a closed port enters alarm, nginx's
// web hook logs a GET whose request data carries both parameters, without a stray carriage
// return (the request data of a GET goes as its body, as for a POST).
TEST_F(OrvantaAgentsEndToEndTest, AnHttpActionFromTheFormSendsItsParametersOnAlarm) {
  TNginxPeer nginx(TScriptedPeer::ScriptsRoot() + "/nginx", true);
  ASSERT_TRUE(nginx.IsRunning()) << nginx.GetStartError();
  uint32_t listId = 0;
  m_prepare = [&](TTavrixCore& core) { listId = AddActionList(core, "form"); };
  m_objectName = "ftp host";
  // Switched on through the pages once the action is there, so the alarm finds it.
  m_objectActive = false;
  WriteSettings({{"ftp", "TFTPPlugin", FindClosedLoopbackPort(), "", "",
                  [&](TTavrixPlugin& agent) {
                    agent.GetAlarmState().SetAlarmGeneration(1);
                    agent.SetAlarmListId(listId);
                  }}});
  StartServer();
  ASSERT_NO_FATAL_FAILURE(WaitForWebServer());
  {
    TClient web(m_webPort);
    const TResponse login = web.Post("login.xsi", "txtUsername=Admin&txtPassword=Bexlo");
    const std::string cookie = login.Header("Set-Cookie");
    ASSERT_EQ(cookie.rfind("sessionid=", 0), 0u) << login.status << " " << cookie;
    // A click inside the pages says so: command links act only then.
    const std::string session = "Cookie: " + cookie.substr(0, cookie.find(';')) +
                                "\r\nSec-Fetch-Site: same-origin\r\n";
    // The form's port field gives the port (empty would mean 80).
    TResponse page = web.Post(
        "settings.storeaction.xsi",
        "listid=" + std::to_string(listId) +
            "&actiontype=httpgetpost&txtOrder=1&txtURL=http%3A%2F%2F127.0.0.1%2Fhook"
            "&btnType=1&txtPort=" + std::to_string(nginx.GetPort()) +
            "&txtParameters=first%3Dalpha%0D%0Asecond%3Dbeta%0D%0A"
            "&txtUsername=&txtPassword=&txtProxyServer=&txtProxyPort=",
        session);
    ASSERT_EQ(page.Header("Location"), "settings.actionlist_edit.xsi?listid=" +
                                           std::to_string(listId))
        << page.status << page.body;
    page = web.Get("object.activate.xsi?objectid=" + std::to_string(m_objectId), session);
    ASSERT_EQ(page.status, "HTTP/1.1 302 Moved") << page.body;
  }
  const bool called = WaitFor([&] { return !nginx.GetHookLog().empty(); }, 90s);
  StopServer();
  TAgentLines ftp;
  ASSERT_TRUE(called) << "system log:\n" << ReadAgentLines({{"ftp", &ftp}}) << "console:\n"
                      << m_server->Output();
  const std::string hook = nginx.GetHookLog();
  EXPECT_EQ(hook.substr(0, hook.find('\n')), "GET /hook body=\"first=alpha&second=beta\"")
      << hook;
  EXPECT_EQ(hook.find("%0D"), std::string::npos) << hook;
}

}  // namespace
}  // namespace ov

// ---- Performance-counter agent ----
#include "agents/TPDHPlugin.h"

namespace ov {
namespace {

// A counter agent on the local host's available memory: "Less" than 0 cannot hold, so the
// agent goes Failed, then Alarm, its newest error naming the value; with "Greater" than 0 in
// the settings of a second run it stays quiet.
TEST_F(OrvantaAgentsEndToEndTest, APerformanceCounterAgentAlarmsOnAComparisonThatFails) {
  const auto counterAgent = [](uint32_t operation) {
    return TAgentSpec{"perf", "TPDHPlugin", 0, "", "", [operation](TTavrixPlugin& agent) {
                        auto& pdh = dynamic_cast<TPDHPlugin&>(agent);
                        pdh.SetObject("Memory");
                        pdh.SetCounter("Available MBytes");
                        pdh.SetFactor(1024.0f);
                        pdh.SetUnit("GB");
                        pdh.SetCompareValue("0");
                        pdh.SetOperation(operation);
                      }};
  };
  WriteSettings({counterAgent(TPDHPlugin::kLess)});
  const std::time_t started = std::time(nullptr);
  StartServer();
  // The first failed test gives Failed, the second Alarm: seen on the agent's page (the log
  // has it at the stop).
  const bool alarmed = WaitFor([&] { return InAlarm("perf"); }, 150s);
  StopServer();
  const std::time_t stopped = std::time(nullptr);

  WriteSettings({counterAgent(TPDHPlugin::kGreater)});
  StartServer();
  ASSERT_TRUE(WaitForMoreTests("perf", 2)) << m_server->OutputSoFar();
  StopServer();

  std::vector<std::string> first;
  std::vector<std::time_t> firstTimes;
  std::vector<std::string> second;
  std::string all;
  for (const TLogEntry* entry : ReadLog()) {
    all += entry->m_agentName.Str() + ": " + entry->m_message.Str() + "\n";
    if (entry->m_agentName.Str() != "perf") continue;
    if (EntryTime(*entry) <= stopped) {
      first.push_back(entry->m_message.Str());
      firstTimes.push_back(EntryTime(*entry));
    } else {
      second.push_back(entry->m_message.Str());
    }
  }
  SCOPED_TRACE("system log:\n" + all + "console:\n" + m_server->Output());
  EXPECT_TRUE(alarmed);
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ("Agent entered alarm state", first[0]);
  EXPECT_GE(firstTimes[0], started);
  // The newest error: the operation's text with the value and its unit.
  const std::string& error = first[1];
  EXPECT_NE(error.find("is not less than the compare value"), std::string::npos) << error;
  EXPECT_NE(error.find(" GB"), std::string::npos) << error;
  EXPECT_NE(error.find_first_of("0123456789"), std::string::npos) << error;
  EXPECT_TRUE(second.empty()) << ::testing::PrintToString(second);
}

// Two servers side by side, each in its own root folder with its own ports and the same
// message key: the second's peer-server agent watches the first, passes while it runs and
// enters alarm once it stops.
TEST_F(OrvantaAgentsEndToEndTest, APeerServerAgentWatchesAnotherServer) {
  constexpr const char* kKey = "161803398874";
  TTempDir watchedRoot;
  for (const char* name : {"orvanta", "www.dat", "resource.lng", "font.kfv"}) {
    std::filesystem::copy_file(std::string(OV_BINARY_DIR) + "/bin/" + name,
                               watchedRoot.File(name));
  }
  std::ofstream(watchedRoot.File("init.cfg"))
      << "webserver_port=" << FindClosedLoopbackPort() << "\nsnmptrap_port=" << FreeUdpPort()
      << "\n";
  std::filesystem::permissions(watchedRoot.File("init.cfg"),
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::owner_write);
  const uint16_t watchedXmlPort = FindClosedLoopbackPort();
  // The settings of one server, written by a manager of this process into the current
  // folder: the key, its own XML and syslog ports, and (for the watcher) the agent.
  const auto writeSettings = [&](uint16_t xmlPort, bool watcher) {
    TCoreFactory parts;
    TTavrixCore core(parts);
    if (!watcher) {
      TWriteGuard operators(core.GetModel().GetOperatorStore().GetOperatorLock());
      ASSERT_TRUE(operators.Lock(TReadWriteLock::kInfinite));
      const TRefPtr<TOperator> op = MakeRef<TOperator>();
      op->SetUserName("peer");
      op->SetPassword("peer-secret");
      ASSERT_TRUE(core.GetModel().GetOperatorStore().AddOperator(op.Get()));
    } else {
      TWriteGuard objects(core.GetModel().GetObjectStore().GetLock());
      ASSERT_TRUE(objects.Lock(TReadWriteLock::kInfinite));
      const TRefPtr<TNetwork> network = MakeRef<TNetwork>();
      core.GetModel().GetObjectStore().AddNetwork(network.Get());
      const TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
      object->SetName("watched");
      object->SetDestination("127.0.0.1");
      object->SetNetworkId(network->GetId());
      TRefPtr<TTavrixPlugin> agent(
          TAgentRegistry::CreateAgent(GetClassRegistry(), "TTavrixTestPlugin", &core));
      ASSERT_TRUE(agent);
      agent->SetName("peer");
      agent->SetPort(watchedXmlPort);
      agent->SetUserName("peer");
      agent->SetPassword("peer-secret");
      agent->SetTestInterval(kInterval);
      agent->GetAlarmState().SetAlarmGeneration(kAlarmGeneration);
      agent->GetAlarmState().SetAlarmDelay(kAlarmDelay);
      object->AddAgent(agent.Get());
      core.GetModel().GetObjectStore().AddNewObject(object.Get());
    }
    core.GetProgramSettings().SetXmlCommandPortKey(kKey);
    core.GetProgramSettings().SetXmlCommandPortSettings(true, xmlPort);
    core.GetProgramSettings().SetSyslogServerSettings(true, FreeUdpPort(), 600);
    core.SaveSettings(false);
    ASSERT_TRUE(core.SaveSettings(true));
    core.Shutdown();
  };
  writeSettings(watchedXmlPort, false);
  std::filesystem::rename(m_root.File("settings.kvd"), watchedRoot.File("settings.kvd"));
  writeSettings(FindClosedLoopbackPort(), true);

  ChildProcess watched;
  ASSERT_FALSE(watched.Start({watchedRoot.File("orvanta"), "-d"}));
  ASSERT_TRUE(WaitFor(
      [&] {
        const int fd = ConnectToLoopback(watchedXmlPort);
        if (fd >= 0) ::close(fd);
        return fd >= 0;
      },
      60s))
      << watched.OutputSoFar();
  StartServer();
  // Tested at every tick while the other runs (counted on the agent's page): two failures
  // would have reached Alarm.
  ASSERT_TRUE(WaitForMoreTests("peer", 2)) << m_server->OutputSoFar();
  const std::time_t stopped = std::time(nullptr);
  ASSERT_FALSE(watched.Signal(SIGINT));
  ASSERT_TRUE(watched.Wait(30s));
  // Two failed tests reach Alarm: seen on the page, the log has it at the stop.
  ASSERT_TRUE(WaitFor([&] { return InAlarm("peer"); }, 60s));
  StopServer();

  TAgentLines peer;
  SCOPED_TRACE("system log:\n" + ReadAgentLines({{"peer", &peer}}) + "console:\n" +
               m_server->Output());
  ASSERT_EQ(peer.messages.size(), 2u);
  EXPECT_EQ("Agent entered alarm state", peer.messages[0]);
  EXPECT_EQ("Cannot connect to the host.", peer.messages[1]);
  EXPECT_GE(peer.times[0], stopped);
}

}  // namespace
}  // namespace ov
