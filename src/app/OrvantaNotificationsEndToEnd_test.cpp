// The whole program wakes its operator by mail: `orvanta -d` runs in a root folder of its own,
// inside a private network, with a settings file (written by the manager's own save) holding
// a TCP agent against a socat listener whose alarm and restart lists mail the operator
// through the private exim on port 25 of 127.0.0.1. Stopping the listener puts the alarm mail
// into exim's Maildir, starting it again the restart mail.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agents/BuiltAgentClasses.h"
#include "core/TAgentRegistry.h"
#include "core/TCoreFactory.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TWriteGuard.h"
#include "model/TAlarmAction.h"
#include "model/TAlarmActionList.h"
#include "platform/ChildProcess.h"
#include "testing/TNetworkLab.h"
#include "testing/TSmtpPeer.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using namespace std::chrono_literals;
using platform::ChildProcess;

// Any port will do: the private network has nothing else.
constexpr uint16_t kListenerPort = 3389;
constexpr const char* kOperatorMail = "ops@orvanta.test";

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

bool Accepts(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

class OrvantaNotificationsEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterBuiltAgentClasses(GetClassRegistry()); });
    for (const char* name : {"orvanta", "resource.lng", "font.kfv"}) {
      std::filesystem::copy_file(std::string(OV_BINARY_DIR) + "/bin/" + name, m_root.File(name));
    }
    // The web server and the trap collector on ports of the private network.
    std::ofstream(m_root.File("init.cfg")) << "webserver_port=8080\nsnmptrap_port=1162\n";
    std::filesystem::permissions(m_root.File("init.cfg"), std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
    unsetenv("NOTIFY_SOCKET");
  }

  // The operator in the object's group, the alarm and restart lists that mail the group, and
  // the agent: saved by a manager of this process into the root folder.
  void WriteSettings() {
    TCoreFactory parts;
    TTavrixCore core(parts);
    core.GetProgramSettings().SetPrimarySmtpServer("127.0.0.1");
    core.GetProgramSettings().SetMailReturnAddress("orvanta@orvanta.test");
    TRefPtr<TOperator> op = MakeRef<TOperator>();
    op->SetUserName("ops");
    op->SetEmail(kOperatorMail);
    {
      TWriteGuard operators(core.GetModel().GetOperatorStore().GetOperatorLock());
      ASSERT_TRUE(operators.Lock(TTavrixCore::kLockTimeoutMs));
      ASSERT_TRUE(core.GetModel().GetOperatorStore().AddOperator(op.Get()));
    }
    TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
    group->SetName("ops");
    group->AddOperatorId(op->GetId());
    {
      TWriteGuard groups(core.GetModel().GetOperatorStore().GetOperatorGroupLock());
      ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
      ASSERT_TRUE(core.GetModel().GetOperatorStore().AddOperatorGroup(group.Get()));
    }
    std::vector<uint32_t> listIds;
    for (uint32_t id : {1u, 2u}) {
      TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
      list->SetId(id);
      list->SetName(id == 1 ? "alarm mail" : "restart mail");
      TRefPtr<TAlarmAction> action = MakeRef<TAlarmAction>();
      action->SetPosition(1);
      action->SetType(TAlarmAction::kSendMail);
      action->SetMailToGroup(1);
      list->AddAction(action);
      TWriteGuard lists(core.GetModel().GetActionListStore().GetLock());
      ASSERT_TRUE(lists.Lock(TTavrixCore::kLockTimeoutMs));
      core.GetModel().GetActionListStore().AddActionList(list);
      listIds.push_back(list->GetId());
    }
    {
      TWriteGuard objects(core.GetModel().GetObjectStore().GetLock());
      ASSERT_TRUE(objects.Lock(TReadWriteLock::kInfinite));
      const TRefPtr<TNetwork> network = MakeRef<TNetwork>();
      core.GetModel().GetObjectStore().AddNetwork(network.Get());
      const TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
      object->SetName("listener");
      object->SetDestination("127.0.0.1");
      object->SetNetworkId(network->GetId());
      object->SetOperatorGroupId(group->GetId());
      TRefPtr<TTavrixPlugin> agent(
          TAgentRegistry::CreateAgent(GetClassRegistry(), "TRDPPlugin", &core));
      ASSERT_TRUE(agent);
      agent->SetName("tcp");
      agent->SetPort(kListenerPort);
      // Due at every tick (one each 5 s), Alarm at the second failure.
      agent->SetTestInterval(2);
      agent->GetAlarmState().SetAlarmGeneration(2);
      agent->GetAlarmState().SetAlarmDelay(2);
      agent->SetAlarmListId(listIds[0]);
      agent->SetRestartListId(listIds[1]);
      agent->SetAlarmSubject("listener down");
      agent->SetRestartSubject("listener up");
      object->AddAgent(agent.Get());
      core.GetModel().GetObjectStore().AddNewObject(object.Get());
    }
    core.SaveSettings(false);
    ASSERT_TRUE(core.SaveSettings(true));
    core.Shutdown();
  }

  void StartListener() {
    m_listener = std::make_unique<ChildProcess>();
    ASSERT_FALSE(m_listener->Start(
        {"socat", "TCP-LISTEN:" + std::to_string(kListenerPort) + ",bind=127.0.0.1,reuseaddr,fork",
         "EXEC:/bin/true"}));
    ASSERT_TRUE(WaitFor([] { return Accepts(kListenerPort); }, 10s));
  }
  void StopListener() {
    ASSERT_FALSE(m_listener->Signal(SIGTERM));
    ASSERT_TRUE(m_listener->Wait(10s));
  }

  TTempDir m_root{true};
  std::unique_ptr<ChildProcess> m_listener;
};

TEST_F(OrvantaNotificationsEndToEndTest, AStoppedListenerMailsAlarmAndRestart) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  TSmtpPeer::TOptions options = TSmtpPeer::TOptions::Maildir();
  options.port = 25;
  TSmtpPeer smtp(options);
  ASSERT_TRUE(smtp.IsRunning()) << smtp.GetStartError();
  StartListener();
  WriteSettings();

  ChildProcess server;
  ASSERT_FALSE(server.Start({m_root.File("orvanta"), "-d"}));
  ASSERT_TRUE(WaitFor(
      [&] { return server.OutputSoFar().find("Debugging Orvanta.") != std::string::npos; }, 60s))
      << server.OutputSoFar();
  // A few passing tests first: nothing is mailed.
  std::this_thread::sleep_for(10s);
  EXPECT_TRUE(smtp.DeliveredMails().empty());

  StopListener();
  ASSERT_TRUE(smtp.WaitForMails(1, 90s)) << server.OutputSoFar();
  const std::string alarm = smtp.DeliveredMails()[0];
  EXPECT_NE(alarm.find("Subject: listener down"), std::string::npos) << alarm;
  EXPECT_NE(alarm.find(std::string("To: ") + kOperatorMail), std::string::npos) << alarm;

  const size_t before = smtp.DeliveredMails().size();
  StartListener();
  ASSERT_TRUE(smtp.WaitForMails(before + 1, 90s)) << server.OutputSoFar();
  const std::string restart = smtp.DeliveredMails().back();
  EXPECT_NE(restart.find("Subject: listener up"), std::string::npos) << restart;
  EXPECT_NE(restart.find(std::string("To: ") + kOperatorMail), std::string::npos) << restart;

  ASSERT_FALSE(server.Signal(SIGINT));
  ASSERT_TRUE(server.Wait(30s)) << "orvanta -d did not stop after SIGINT";
  EXPECT_EQ(0, server.ExitCode()) << server.ErrorOutput();
  StopListener();
}

}  // namespace
}  // namespace ov

// An alarm runs a program of this server: an SMTP agent against a closed port goes into alarm,
// and its list starts a script with the last error (%E) as a parameter. The error text, blanks
// and all, reaches the script as one argument; no shell reads it.
#include "agents/TSMTPPlugin.h"
#include "testing/TNginxPeer.h"

namespace ov {
namespace {

TEST_F(OrvantaNotificationsEndToEndTest, AnAlarmCommandGetsTheErrorTextAsOneArgument) {
  // A private network: the server's own ports cannot meet another test's.
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  const std::string script = m_root.File("alarm.sh");
  // The count of its arguments on the first line, then each argument (which may hold line
  // breaks) ended by a line "--".
  std::ofstream(script) << "#!/bin/sh\n{ echo $#; for a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; "
                        << "done; } > \"" << m_root.File("argv.part") << "\"\nmv \""
                        << m_root.File("argv.part") << "\" \"" << m_root.File("argv") << "\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  {
    TCoreFactory parts;
    TTavrixCore core(parts);
    TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
    list->SetName("alarm command");
    TRefPtr<TAlarmAction> action = MakeRef<TAlarmAction>();
    action->SetPosition(1);
    action->SetType(TAlarmAction::kWindowsCommand);
    action->SetExecute(TString(script));
    action->SetExecuteParameters("%E 'last word'");
    list->AddAction(action);
    {
      TWriteGuard lists(core.GetModel().GetActionListStore().GetLock());
      ASSERT_TRUE(lists.Lock(TTavrixCore::kLockTimeoutMs));
      core.GetModel().GetActionListStore().AddActionList(list);
    }
    TWriteGuard objects(core.GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(TReadWriteLock::kInfinite));
    const TRefPtr<TNetwork> network = MakeRef<TNetwork>();
    core.GetModel().GetObjectStore().AddNetwork(network.Get());
    const TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
    object->SetName("mail relay");
    object->SetDestination("127.0.0.1");
    object->SetNetworkId(network->GetId());
    TRefPtr<TTavrixPlugin> agent(
        TAgentRegistry::CreateAgent(GetClassRegistry(), "TSMTPPlugin", &core));
    ASSERT_TRUE(agent);
    agent->SetName("smtp");
    agent->SetPort(FindClosedLoopbackPort());
    // Due at every tick; Alarm at the first failure.
    agent->SetTestInterval(2);
    agent->GetAlarmState().SetAlarmGeneration(1);
    agent->GetAlarmState().SetAlarmDelay(2);
    agent->SetAlarmListId(list->GetId());
    object->AddAgent(agent.Get());
    core.GetModel().GetObjectStore().AddNewObject(object.Get());
    objects.Unlock();
    core.SaveSettings(false);
    ASSERT_TRUE(core.SaveSettings(true));
    core.Shutdown();
  }

  ChildProcess server;
  ASSERT_FALSE(server.Start({m_root.File("orvanta"), "-d"}));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(m_root.File("argv")); }, 120s))
      << server.OutputSoFar();
  std::ifstream in(m_root.File("argv"));
  std::string count;
  std::getline(in, count);
  std::vector<std::string> arguments(1);
  for (std::string line; std::getline(in, line);) {
    if (line == "--") {
      arguments.emplace_back();
    } else {
      arguments.back() += (arguments.back().empty() ? "" : "\n") + line;
    }
  }
  arguments.pop_back();
  EXPECT_EQ(count, "2");
  ASSERT_EQ(arguments.size(), 2u) << ::testing::PrintToString(arguments);
  // The agent's last error in one piece (with its blanks and line breaks), then the quoted
  // word pair.
  EXPECT_NE(arguments[0].find("Cannot connect to the host."), std::string::npos) << arguments[0];
  EXPECT_EQ(arguments[1], "last word");
  ASSERT_FALSE(server.Signal(SIGINT));
  ASSERT_TRUE(server.Wait(30s)) << "orvanta -d did not stop after SIGINT";
  EXPECT_EQ(0, server.ExitCode()) << server.ErrorOutput();
}

}  // namespace
}  // namespace ov
