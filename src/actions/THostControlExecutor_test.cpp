#include "actions/THostControlExecutor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actions/CommandExecutors.h"
#include "platform/EventStore.h"
#include "testing/TActionThreadCore.h"
#include "testing/TNetworkLab.h"
#include "testing/TSystemctlStub.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kGroup = 3;
constexpr const char* kReadError = "3: Cannot read the event log: ";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class THostControlExecutorTest : public TActionThreadCore {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(OV_BINARY_DIR + "/bin/resource.lng", m_root.File("resource.lng"));
    MakeCore(false);
    m_store = m_root.File("eventlog");
  }

  void Control(int32_t type, const std::string& service, const std::string& host = "localhost") {
    TServiceControlJob job(type, kGroup);
    job.serviceName = TString(service);
    job.host = TString(host);
    THostControlExecutor(Context()).ExecuteServiceControlJob(job);
  }
  void Clear(const std::string& log, const std::string& backup,
             const std::string& host = "localhost") {
    TClearEventLogJob job(kGroup);
    job.logName = TString(log);
    job.backupFileName = TString(backup);
    job.host = TString(host);
    THostControlExecutor(Context()).ExecuteClearEventLogJob(job);
  }
  std::string LastMessage() const {
    const Lines all = Messages();
    return all.empty() ? std::string() : all.back();
  }
  // Puts `count` records into the log of the root folder's event store.
  void Fill(const std::string& log, int count) {
    for (int i = 0; i < count; ++i) {
      platform::EventRecord record;
      record.eventType = 4;
      record.source = "test";
      record.message = "event " + std::to_string(i);
      ASSERT_FALSE(platform::AppendEventRecord(m_store, log, &record));
    }
  }
  size_t Count(const std::string& log) const {
    std::vector<platform::EventRecord> records;
    EXPECT_FALSE(platform::ReadEventRecords(m_store, log, &records));
    return records.size();
  }

  // The lines of the jobs' group only (the manager's own start and stop lines left out).
  Lines JobMessages() const {
    Lines lines;
    for (const std::string& line : Messages()) {
      if (line.rfind("3: ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  std::string m_store;
};

// Only the calls that act on a unit, not the state queries.
Lines ControlCalls(const TSystemctlStub& stub) {
  Lines calls;
  for (const std::string& call : stub.Calls()) {
    if (call.rfind("show|", 0) != 0) calls.push_back(call);
  }
  return calls;
}

TEST_F(THostControlExecutorTest, EachServiceTypeMakesItsCallsAndLogsItsText) {
  static const struct {
    const char* name;
    int32_t type;
    const char* activeState;
    const char* freezerState;
    Lines calls;
    std::string message;
  } kCases[] = {
      {"stop", 7, "active", "running", {"--no-block|stop|--|web.service"},
       "3: Stoped service web on machine localhost"},
      {"start", 8, "inactive", "running", {"--no-block|start|--|web.service"},
       "3: Started service web on machine localhost"},
      {"pause", 9, "active", "running", {"--no-block|freeze|--|web.service"},
       "3: Paused service web on machine localhost"},
      {"continue", 10, "active", "frozen", {"--no-block|thaw|--|web.service"},
       "3: Continued service web on macine localhost"},
      {"restart", 15, "active", "running",
       {"--no-block|stop|--|web.service", "--no-block|start|--|web.service"},
       "3: Restarted service web on machine localhost"},
  };
  TSystemctlStub stub;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    stub.AddUnit("web.service", c.activeState);
    stub.Set("web.service", "FreezerState", c.freezerState);
    stub.ClearCalls();
    Control(c.type, "web");
    EXPECT_EQ(ControlCalls(stub), c.calls);
    EXPECT_EQ(LastMessage(), c.message);
  }
}

TEST_F(THostControlExecutorTest, FailuresLogTheirTextAndARestartWhoseStopFailsDoesNotStart) {
  TSystemctlStub stub;
  stub.AddUnit("web.service", "active");
  stub.Set("web.service", "fail-stop", "Failed to stop web.service: Access denied");
  Control(15, "web");
  EXPECT_EQ(ControlCalls(stub), Lines{"--no-block|stop|--|web.service"});
  EXPECT_EQ(LastMessage().rfind("3: Cannot restart service web on machine localhost, ", 0), 0u)
      << LastMessage();
  EXPECT_NE(LastMessage().find("Access denied"), std::string::npos) << LastMessage();

  static const struct {
    int32_t type;
    const char* service;
    std::string message;
  } kCases[] = {
      // A name that systemctl would take for an option never reaches it.
      {7, "--force", "3: Cannot stop service --force on machine localhost, Invalid service name "
                     "--force"},
      {8, "a;b", "3: Cannot start service a;b on machine localhost, Invalid service name a;b"},
      {9, "nope", "3: Cannot pause service nope on machine localhost, "},
      {10, "web", "3: Cannot continue service web on machine localhost, "},
  };
  stub.Set("web.service", "ActiveState", "inactive");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.service);
    stub.ClearCalls();
    Control(c.type, c.service);
    EXPECT_EQ(LastMessage().rfind(c.message, 0), 0u) << LastMessage();
    if (std::string(c.service) == "--force" || std::string(c.service) == "a;b") {
      EXPECT_TRUE(stub.Calls().empty());
    }
  }
}

TEST_F(THostControlExecutorTest, AnEventLogIsClearedWithAndWithoutABackup) {
  Fill("Application", 3);
  Clear("Application", "");
  EXPECT_EQ(LastMessage(), "3: Cleared event log Application on host localhost");
  EXPECT_EQ(Count("Application"), 0u);

  // The backup is the log's own file, readable as a log of its own.
  Fill("Application", 4);
  Clear("Application", "saved-app.evt");
  EXPECT_EQ(LastMessage(), "3: Cleared event log Application on host localhost");
  EXPECT_EQ(Count("Application"), 0u);
  EXPECT_EQ(Count("saved-app"), 4u);
  EXPECT_EQ(std::filesystem::status(m_store + "/saved-app.evt").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(THostControlExecutorTest, ABackupNameStaysInTheStoreAndNeverOverwrites) {
  // A path is cut to its base name inside the store's folder.
  Fill("Application", 2);
  Clear("Application", "../x");
  EXPECT_EQ(LastMessage(), "3: Cleared event log Application on host localhost");
  EXPECT_FALSE(std::filesystem::exists(m_root.File("x")));
  EXPECT_TRUE(std::filesystem::exists(m_store + "/x"));
  Fill("Application", 2);
  Clear("Application", "C:\\backup\\win.evt");
  EXPECT_TRUE(std::filesystem::exists(m_store + "/win.evt"));

  // An existing file stays as it was and nothing is cleared.
  Fill("Application", 2);
  std::ofstream(m_store + "/taken.evt") << "keep me";
  Clear("Application", "taken.evt");
  EXPECT_EQ(LastMessage().rfind(kReadError, 0), 0u) << LastMessage();
  EXPECT_NE(LastMessage().find("File exists"), std::string::npos) << LastMessage();
  EXPECT_EQ(ReadFile(m_store + "/taken.evt"), "keep me");
  EXPECT_EQ(Count("Application"), 2u);

  // A name without a base name is refused the same way.
  Clear("Application", "../");
  EXPECT_EQ(LastMessage().rfind(kReadError, 0), 0u) << LastMessage();
  EXPECT_EQ(Count("Application"), 2u);
}

TEST_F(THostControlExecutorTest, ALogThatCannotBeOpenedIsNotCleared) {
  Clear("No Such Log", "");
  EXPECT_EQ(LastMessage(), std::string(kReadError) + "failed to open eventlog No Such Log");
}

TEST_F(THostControlExecutorTest, OtherHostsAndNetSendAreNotSupportedHere) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  ASSERT_TRUE(lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << lab.Error();
  TSystemctlStub stub;
  stub.AddUnit("web.service", "active");

  Control(7, "web", "10.77.0.1");
  EXPECT_EQ(LastMessage(),
            "3: Cannot stop service web on machine 10.77.0.1, Service control of remote hosts "
            "is not supported on this platform");
  EXPECT_TRUE(stub.Calls().empty());

  Fill("Application", 1);
  Clear("Application", "", "10.77.0.1");
  EXPECT_EQ(LastMessage(), std::string(kReadError) +
                               "failed to open eventlog Application, the event log of another "
                               "machine is not supported on this platform");
  EXPECT_EQ(Count("Application"), 1u);

  TNetSendJob send(kGroup);
  send.server = "fileserver";
  send.recipientName = "operator";
  send.message = "disk full";
  THostControlExecutor(Context()).ExecuteNetSendJob(send);
  EXPECT_EQ(LastMessage(),
            "3: Cannot send net message to operator, net send is not supported on this platform");
}

TEST(THostControlExecutorNetSendTest, ServerNamesAndResultTexts) {
  static const struct {
    const char* server;
    const char* name;
  } kServers[] = {
      {"", ""},
      {"fileserver", "\\\\fileserver"},
      {"\\\\fileserver", "\\\\fileserver"},
      {"\\odd", "\\odd"},
  };
  for (const auto& c : kServers) {
    EXPECT_EQ(THostControlExecutor::NetSendServerName(c.server), c.name) << c.server;
  }
  static const struct {
    uint32_t result;
    const char* text;
  } kResults[] = {
      {0, "Net send message sent to user ops"},
      {5, "Cannot send net message to ops, access denied"},
      {50, "Cannot send net message to ops, remote server does not support net send"},
      {87, "Cannot send net message to ops, access denied"},
      {2136, "Cannot send net message to ops, network hardware error"},
      {2273, "Cannot send net message to ops, user not found"},
      // Only a send that succeeded counts as sent.
      {53, "Cannot send net message to ops, error 53"},
      {0xFFFFFFFFu, "Cannot send net message to ops, net send is not supported on this platform"},
  };
  for (const auto& c : kResults) {
    EXPECT_EQ(THostControlExecutor::NetSendResultText(c.result, "ops"), c.text) << c.result;
  }
}

TEST_F(THostControlExecutorTest, TheActionThreadRunsEachKindThroughTheRegisteredExecutors) {
  TSystemctlStub stub;
  stub.AddUnit("web.service", "active");
  Fill("Application", 1);
  m_core->Shutdown();
  m_core.reset();
  m_factory.recordJobs = false;
  MakeCore(false);
  RegisterCommandExecutors(Thread(), Context());
  StartThread();
  auto control = std::make_unique<TServiceControlJob>(7, kGroup);
  control->host = "localhost";
  control->serviceName = "web";
  m_core->GetActionContext().QueueActionJob(std::move(control));
  auto clear = std::make_unique<TClearEventLogJob>(kGroup);
  clear->host = "localhost";
  clear->logName = "Application";
  m_core->GetActionContext().QueueActionJob(std::move(clear));
  auto send = std::make_unique<TNetSendJob>(kGroup);
  send->recipientName = "ops";
  m_core->GetActionContext().QueueActionJob(std::move(send));
  ASSERT_TRUE(WaitUntil([&] { return JobMessages().size() >= 3; }, kWait));
  EXPECT_EQ(JobMessages(),
            (Lines{"3: Stoped service web on machine localhost",
                   "3: Cleared event log Application on host localhost",
                   "3: Cannot send net message to ops, net send is not supported on this "
                   "platform"}));
}

}  // namespace
}  // namespace ov
