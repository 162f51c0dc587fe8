// The manager's system log (TCoreLog): the fan-out to the destinations the factory builds,
// the forced flush at shutdown, the recent entries, and the syslog server following its
// settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/TCoreFactory.h"
#include "core/TModel.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixCore.h"
#include "platform/ChildProcess.h"
#include "testing/TCallRecorder.h"
#include "testing/TFakeLogDestinations.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using Calls = std::vector<std::string>;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Hands the manager's destinations to one shared recording fake, which the test keeps.
class TEventLogForward : public IEventLogDestination {
 public:
  explicit TEventLogForward(TFakeLogDestinations& fake) : m_fake(fake) {}
  void RegisterEventSource() override { m_fake.RegisterEventSource(); }
  void ReportSystemMessage(const char* text) override { m_fake.ReportSystemMessage(text); }
  void ReportAgentMessage(const char* objectText, const char* agentName,
                          const char* text) override {
    m_fake.ReportAgentMessage(objectText, agentName, text);
  }

 private:
  TFakeLogDestinations& m_fake;
};

class TOdbcLogForward : public IOdbcLogDestination {
 public:
  explicit TOdbcLogForward(TFakeLogDestinations& fake) : m_fake(fake) {}
  void CreateLogDatabase() override { m_fake.CreateLogDatabase(); }
  void InsertLogLine(const char* time, const char* object, const char* agent,
                     const char* message) override {
    m_fake.InsertLogLine(time, object, agent, message);
  }

 private:
  TFakeLogDestinations& m_fake;
};

class TSyslogForward : public ISyslogDestination {
 public:
  explicit TSyslogForward(TFakeLogDestinations& fake) : m_fake(fake) {}
  bool SendSystemMessage(const char* text) override { return m_fake.SendSystemMessage(text); }
  bool SendAgentMessage(const char* text) override { return m_fake.SendAgentMessage(text); }

 private:
  TFakeLogDestinations& m_fake;
};

class TLogFactory : public TRecordingCoreFactory {
 public:
  using TRecordingCoreFactory::TRecordingCoreFactory;

  TFakeLogDestinations destinations;
  bool withSyslogServer = true;

  std::unique_ptr<IEventLogDestination> CreateEventLog(TTavrixCore&) override {
    return std::make_unique<TEventLogForward>(destinations);
  }
  std::unique_ptr<IOdbcLogDestination> CreateOdbcLog(TTavrixCore&) override {
    return std::make_unique<TOdbcLogForward>(destinations);
  }
  std::unique_ptr<ISyslogDestination> CreateSyslogClient(TTavrixCore&) override {
    return std::make_unique<TSyslogForward>(destinations);
  }
  std::unique_ptr<ISyslogServer> CreateSyslogServer(TTavrixCore& core) override {
    if (!withSyslogServer) return nullptr;
    return TRecordingCoreFactory::CreateSyslogServer(core);
  }
};

class TCoreLogTest : public ::testing::Test {
 protected:
  // The shipped language file in the root keeps the start free of a load-failure line, so
  // the recent entries are the test's own.
  TCoreLogTest() : m_root(true), m_factory(m_recorder) {
    std::filesystem::copy_file(std::string(OV_BINARY_DIR) + "/bin/resource.lng",
                               m_root.File("resource.lng"));
  }

  std::unique_ptr<TTavrixCore> MakeCore() {
    auto core = std::make_unique<TTavrixCore>(m_factory);
    core->GetSystemLog().SetLogObserver(
        [this](const TString& text, uint32_t) { m_recorder.Record("log: " + text.Str()); });
    return core;
  }

  TTempDir m_root;
  TCallRecorder m_recorder;
  TLogFactory m_factory;
};

TEST_F(TCoreLogTest, ShutdownWritesEveryQueuedLine) {
  {
    auto core = MakeCore();
    core->Resume();
    core->LogSystemMessage("a line <&> of the run", 0);
    core->GetSystemLog().FlushLog(false);  // the first request only starts the interval
    EXPECT_FALSE(std::filesystem::exists(m_root.File("logs/systemlog.xml")));
    core->Shutdown();
  }
  const std::string path = m_root.File("logs/systemlog.xml");
  const std::string text = ReadText(path);
  EXPECT_NE(text.find("<MESSAGE>Started SNMP trap collector</MESSAGE>"), std::string::npos);
  EXPECT_NE(text.find("<MESSAGE>a line &lt;&amp;&gt; of the run</MESSAGE>"), std::string::npos);
  const platform::Error error = platform::ChildProcess::Run({"xmllint", "--noout", path});
  EXPECT_FALSE(error) << error.Text();
}

TEST_F(TCoreLogTest, AnyTextGivesAWellFormedFileAndReadsBack) {
  static const struct {
    const char* logged;
    const char* readBack;
  } kCases[] = {
      {"Gy\xC5\x91r", "Gy\xC5\x91r"},
      {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"},
      {"lone \xE9 byte", "lone \xC3\xA9 byte"},
      {"lone \x91 byte", "lone \xE2\x80\x98 byte"},
      {"control\x01\x02\x1B\x7F bytes", "control bytes"},
      {"<&>", "<&>"},
  };
  {
    auto core = MakeCore();
    for (const auto& c : kCases) core->LogSystemMessage(c.logged, 0);
    TLogFanOut::TAgentSource source;
    source.networkName = "Gy\xC5\x91r";
    source.objectName = "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1";
    source.objectAddress = "<&>";
    source.agentName = "ping \xE9";
    source.objectId = 3;
    source.agentId = 4;
    core->GetSystemLog().LogAgentMessage(source, "agent line");
  }
  const std::string path = m_root.File("logs/systemlog.xml");
  const platform::Error error = platform::ChildProcess::Run({"xmllint", "--noout", path});
  EXPECT_FALSE(error) << error.Text();

  TXmlSystemLog reader(60, TString(m_root.File("logs")));
  TXmlSystemLog::TEntryList found;
  ASSERT_TRUE(reader.Search(&found, "2000-01-01 00:00:00", "2100-01-01 00:00:00", nullptr, nullptr,
                            nullptr, nullptr));
  std::vector<std::string> messages;
  for (const auto& entry : found) messages.push_back(entry->m_message.Str());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.logged);
    EXPECT_NE(std::find(messages.begin(), messages.end(), c.readBack), messages.end());
  }
  const auto agent = std::find_if(found.begin(), found.end(),
                                  [](const auto& e) { return e->m_message == "agent line"; });
  ASSERT_NE(agent, found.end());
  EXPECT_EQ((*agent)->m_networkName.Str(), "Gy\xC5\x91r");
  EXPECT_EQ((*agent)->m_objectName.Str(), "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1");
  EXPECT_EQ((*agent)->m_objectAddress.Str(), "<&>");
  EXPECT_EQ((*agent)->m_agentName.Str(), "ping \xC3\xA9");
  EXPECT_EQ((*agent)->m_objectId, 3);
  EXPECT_EQ((*agent)->m_agentId, 4);
}

TEST_F(TCoreLogTest, MessagesReachTheFactoryDestinationsThatAreSwitchedOn) {
  auto core = MakeCore();
  TLogFanOut& log = core->GetSystemLog().GetLog();
  EXPECT_TRUE(log.IsFileLogOn());
  log.SetEventLogOn(true);
  log.SetSysLogOn(true);
  core->GetSystemLog().StartLogTargets();
  core->LogSystemMessage("system line", 2);
  TLogFanOut::TAgentSource source;
  source.objectName = "router";
  source.objectAddress = "10.0.0.1";
  source.agentName = "ping";
  core->GetSystemLog().LogAgentMessage(source, "agent line");
  EXPECT_EQ(m_factory.destinations.Calls(),
            (Calls{"event:register", "event:system:system line", "syslog:system:system line",
                   "event:agent:router (10.0.0.1)|ping|agent line",
                   "syslog:agent:router - 10.0.0.1 - ping : agent line"}));
  EXPECT_EQ(m_recorder.Count("log: system line"), 1);
}

TEST_F(TCoreLogTest, RecentEntriesForOperatorsWithoutGroups) {
  auto core = MakeCore();
  core->LogSystemMessage("one", 0);
  core->LogSystemMessage("two", 4);
  TXmlSystemLog::TEntryList all;
  core->GetSystemLog().GetLogEntries(all, 0, 0);
  EXPECT_EQ(all.GetCount(), 2);
  TXmlSystemLog::TEntryList none;
  core->GetSystemLog().GetLogEntries(none, 17, 0);  // an operator in no group
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(TCoreLogTest, RecentEntriesOfTheOperatorsGroups) {
  auto core = MakeCore();
  // Operator 17 belongs to groups 5 and 7 (added in that order), operator 18 to none.
  for (uint32_t id : {5u, 6u, 7u}) {
    TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
    group->SetId(id);
    if (id != 6) group->AddOperatorId(17);
    core->GetModel().GetOperatorStore().AddLoadedOperatorGroup(group.Get());
  }
  core->LogSystemMessage("group 0", 0);
  core->LogSystemMessage("group 5", 5);
  core->LogSystemMessage("group 6", 6);
  core->LogSystemMessage("group 7", 7);
  TLogFanOut::TAgentSource source;
  source.operatorGroupId = 7;
  core->GetSystemLog().LogAgentMessage(source, "agent of group 7");
  static const struct {
    uint32_t operatorId;
    int32_t kind;
    std::vector<std::string> texts;
  } kCases[] = {
      {0, 0, {"group 0", "group 5", "group 6", "group 7", "agent of group 7"}},
      {17, 0, {"group 5", "group 7", "agent of group 7"}},
      {17, 1, {"group 5", "group 7"}},
      {17, 2, {"agent of group 7"}},
      {18, 0, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.operatorId << " kind " << c.kind);
    TXmlSystemLog::TEntryList list;
    core->GetSystemLog().GetLogEntries(list, c.operatorId, c.kind);
    std::vector<std::string> texts;
    for (const auto& entry : list) texts.push_back(entry->m_message.Str());
    EXPECT_EQ(texts, c.texts);
  }
}

TEST_F(TCoreLogTest, SyslogServerFollowsItsSetting) {
  auto core = MakeCore();
  core->GetSystemLog().UpdateSyslogServer();  // off and none running: nothing
  EXPECT_TRUE(m_recorder.GetCallsStartingWith("syslog server").empty());

  core->GetProgramSettings().SetSyslogServerSettings(true, 5514, 600);
  core->GetSystemLog().UpdateSyslogServer();
  EXPECT_TRUE(m_recorder.WaitFor("syslog server: run", 1, std::chrono::seconds(10)));
  EXPECT_EQ(m_recorder.GetCallsStartingWith("syslog server"),
            (Calls{"syslog server: create", "syslog server: port 5514",
                   "syslog server: time to live 600", "syslog server: run"}));

  // Unchanged port: the running thread is kept and only gets the settings again.
  m_recorder.Clear();
  core->GetProgramSettings().SetSyslogServerSettings(true, 5514, 300);
  core->GetSystemLog().UpdateSyslogServer();
  EXPECT_EQ(m_recorder.GetCallsStartingWith("syslog server"),
            (Calls{"syslog server: port 5514", "syslog server: time to live 300"}));

  // A new port replaces the thread.
  m_recorder.Clear();
  core->GetProgramSettings().SetSyslogServerSettings(true, 6514, 300);
  core->GetSystemLog().UpdateSyslogServer();
  EXPECT_TRUE(m_recorder.WaitFor("syslog server: run", 1, std::chrono::seconds(10)));
  EXPECT_EQ(
      m_recorder.GetCallsStartingWith("syslog server"),
      (Calls{"syslog server: signal stop", "syslog server: destroy", "syslog server: create",
             "syslog server: port 6514", "syslog server: time to live 300", "syslog server: run"}));

  m_recorder.Clear();
  core->GetProgramSettings().SetSyslogServerSettings(false, 6514, 300);
  core->GetSystemLog().UpdateSyslogServer();
  EXPECT_EQ(m_recorder.GetCallsStartingWith("syslog server"),
            (Calls{"syslog server: signal stop", "syslog server: destroy"}));
}

TEST_F(TCoreLogTest, NoSyslogServerInThisBuild) {
  m_factory.withSyslogServer = false;
  auto core = MakeCore();
  core->GetProgramSettings().SetSyslogServerSettings(true, 514, 600);
  core->GetSystemLog().UpdateSyslogServer();
  EXPECT_TRUE(m_recorder.GetCallsStartingWith("syslog server").empty());
  EXPECT_TRUE(m_recorder.GetCallsStartingWith("log:").empty());
}

}  // namespace
}  // namespace ov
