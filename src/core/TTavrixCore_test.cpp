#include "core/TTavrixCore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/TCoreFactory.h"
#include "core/TModel.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "platform/Clock.h"
#include "testing/TCallRecorder.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TRecordingServiceStatus.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using std::chrono::milliseconds;
using Calls = std::vector<std::string>;

// The manager works in its root folder, the current directory: every test gets a fresh one.
class TTavrixCoreTest : public ::testing::Test {
 protected:
  TTavrixCoreTest() : m_root(true), m_factory(m_recorder), m_service(m_recorder) {}

  std::unique_ptr<TTavrixCore> MakeCore() {
    auto core = std::make_unique<TTavrixCore>(m_factory, &m_service);
    core->GetSystemLog().SetLogObserver([this](const TString& text, uint32_t group) {
      m_recorder.Record("log " + std::to_string(group) + ": " + text.Str());
    });
    return core;
  }

  // The recorded calls from the first one that starts with `from` on, without the fake
  // threads' own "run" records (they come whenever the threads get to run).
  Calls CallsFrom(const std::string& from) const {
    Calls all = m_recorder.GetCalls();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const std::string& call) {
                               return call.size() > 4 && call.ends_with(": run");
                             }),
              all.end());
    auto start = std::find_if(all.begin(), all.end(), [&](const std::string& call) {
      return call.compare(0, from.size(), from) == 0;
    });
    return Calls(start, all.end());
  }

  std::string Root() const { return m_root.Path() + "/"; }

  // What Resume does with every part present and working.
  // CallsFrom without the stop-pending reports of the waits for the threads: a thread that
  // takes longer than one wait step to end (a loaded machine) adds reports of its own.
  Calls CallsFromWithoutWaitReports(const std::string& from) const {
    Calls calls = CallsFrom(from);
    std::erase(calls, std::string(kWaitReport));
    return calls;
  }
  static constexpr const char* kWaitReport = "service: stop pending 10000";

  Calls ResumeCalls() const {
    return {
        "snmp: start trap collector",
        "log 0: Started SNMP trap collector",
        "mib tree: start import thread",
        "web server: create",
        "web server: root " + Root(),
        "web server: start",
        "web server: modules +++++",
    };
  }

  TTempDir m_root;
  TCallRecorder m_recorder;
  TRecordingCoreFactory m_factory;
  TRecordingServiceStatus m_service;
};

TEST_F(TTavrixCoreTest, ConstructionBuildsMembersInOrderAndLeavesThreadsSuspended) {
  m_factory.comPorts.Add(1);
  m_factory.comPorts.Add(3);
  auto core = MakeCore();

  const Calls expected = {
      "setup guide: create",
      "statistics database: create",
      "tip list: create",
      "scheduler: create",
      "xml port: create",
      "mib tree: create",
      "bitmap font: create",
      "task manager: create",
      "snmp: create",
      "perf reader: create",
      "statistics database: build catalogue",
      "tip list: load tips",
      "user module: create",
      "operator module: create",
      "object module: create",
      "settings module: create",
      "report module: create",
      "action thread: create",
      "statistics thread: create",
      "scheduler: set context",
      "com ports: enumerate",
      "statistics database: open " + Root() + "statistics/",
  };
  EXPECT_EQ(m_recorder.GetCalls(), expected);

  EXPECT_TRUE(core->IsRunning());
  EXPECT_TRUE(core->AreThreadsSuspended());
  EXPECT_FALSE(core->GetActionThread()->IsStarted());
  EXPECT_FALSE(core->GetStatisticsThread()->IsStarted());
  EXPECT_EQ(core->GetWebServerSlot().GetServer(), nullptr);

  for (const char* folder : {"logs", "statistics", "reports", "reports/images"}) {
    SCOPED_TRACE(folder);
    EXPECT_TRUE(std::filesystem::is_directory(m_root.File(folder)));
  }
}

TEST_F(TTavrixCoreTest, ConstructionSetsTheDefaults) {
  // The manager's seconds come from the system clock; time() reads a coarser clock that can
  // still show the last second, so the bounds are read from the same clock.
  const int64_t before = platform::Clock::Real().SystemSeconds();
  auto core = MakeCore();
  const int64_t after = platform::Clock::Real().SystemSeconds();
  EXPECT_EQ(core->GetProgramSettings().GetProxyAddress(), "");
  EXPECT_EQ(core->GetProgramSettings().GetProxyPort(), 0u);
  EXPECT_EQ(core->GetProgramSettings().GetTelnetLoginPrompts(), "login");
  EXPECT_EQ(core->GetProgramSettings().GetTelnetPasswordPrompts(), "password");
  EXPECT_EQ(core->GetProgramSettings().GetTelnetCommandPrompts(), ">,$");
  EXPECT_EQ(core->GetProgramSettings().GetTelnetExitCommands(), "exit,quit");
  EXPECT_GE(core->GetStartTime(), before);
  EXPECT_LE(core->GetStartTime(), after);

  core->GetProgramSettings().SetProxyAddress("proxy.example");
  core->GetProgramSettings().SetProxyPort(3128);
  EXPECT_EQ(core->GetProgramSettings().GetProxyAddress(), "proxy.example");
  EXPECT_EQ(core->GetProgramSettings().GetProxyPort(), 3128u);
}

TEST_F(TTavrixCoreTest, StatisticsDatabaseThatCannotOpenStillGivesAManager) {
  m_factory.statisticsOpenThrows = true;
  auto core = MakeCore();
  EXPECT_EQ(m_recorder.Count("statistics database: open " + Root() + "statistics/"), 1);
  EXPECT_NE(core->GetStatisticsDatabase(), nullptr);
}

TEST_F(TTavrixCoreTest, ResumeStartsTrapCollectorWebServerAndThreads) {
  auto core = MakeCore();
  m_recorder.Clear();
  core->Resume();

  EXPECT_EQ(CallsFrom(""), ResumeCalls());
  EXPECT_FALSE(core->AreThreadsSuspended());
  EXPECT_TRUE(core->GetActionThread()->IsStarted());
  EXPECT_TRUE(core->GetStatisticsThread()->IsStarted());
  EXPECT_TRUE(m_recorder.WaitFor("action thread: run", 1, milliseconds(5000)));
  EXPECT_TRUE(m_recorder.WaitFor("statistics thread: run", 1, milliseconds(5000)));
}

TEST_F(TTavrixCoreTest, FailedTrapCollectorIsLogged) {
  m_factory.snmpStartSucceeds = false;
  auto core = MakeCore();
  core->StartTrapCollector();
  EXPECT_EQ(m_recorder.Count("log 0: Failed to start SNMP trap collector"), 1);
  EXPECT_EQ(m_recorder.Count("log 0: Started SNMP trap collector"), 0);
}

TEST_F(TTavrixCoreTest, WebServerStartFailuresAreLoggedAndTheModulesFollowTheFirstSuccess) {
  static const struct {
    bool unknown;
    const char* message;
  } kCases[] = {
      {false, "log 0: Failed to start webserver - port in use"},
      {true, "log 0: Failed to start webserver"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    m_recorder.Clear();
    m_factory.webServerFailures = 1;
    m_factory.webServerThrowsUnknown = c.unknown;
    {
      auto core = MakeCore();
      EXPECT_FALSE(core->GetWebServerSlot().Start());
      EXPECT_EQ(m_recorder.Count(c.message), 1);
      EXPECT_EQ(m_recorder.GetCallsStartingWith("web server: modules").size(), 0u);

      // Started again later, the same server gets its modules once.
      EXPECT_TRUE(core->GetWebServerSlot().Stop());
      EXPECT_TRUE(core->GetWebServerSlot().Start());
      EXPECT_TRUE(core->GetWebServerSlot().Start());
      EXPECT_EQ(m_recorder.Count("web server: create"), 1);
      EXPECT_EQ(m_recorder.Count("web server: start"), 3);
      EXPECT_EQ(m_recorder.Count("web server: modules +++++"), 1);
      core->Shutdown();
    }
  }
}

TEST_F(TTavrixCoreTest, ShutdownEndsEverythingInOrder) {
  auto core = MakeCore();
  core->Resume();
  m_recorder.Clear();
  core.reset();

  const Calls expected = {
      "statistics thread: destroy",
      "snmp: close",
      "mib tree: stop import thread",
      "web server: stop",
      "web server: destroy",
      "xml port: close",
      // What the tests stored since the statistics thread's last flush, while the action
      // thread can still take a mail.
      "statistics database: flush " + Root() + "statistics/",
      "action thread: destroy",
      "user module: destroy",
      "operator module: destroy",
      "object module: destroy",
      "settings module: destroy",
      "report module: destroy",
      "log 0: Resource string not found",
      "service: event Resource string not found",
      "service: stop pending 1000",
      // The remaining members, in reverse order of construction.
      "perf reader: destroy",
      "snmp: destroy",
      "task manager: destroy",
      "bitmap font: destroy",
      "mib tree: destroy",
      "xml port: destroy",
      "scheduler: destroy",
      "tip list: destroy",
      "statistics database: destroy",
      "setup guide: destroy",
  };
  EXPECT_EQ(CallsFromWithoutWaitReports(""), expected);
  // The trap collector's stop (with the MIB import's) is reported at once, whatever the waits
  // reported.
  const Calls all = CallsFrom("snmp: close");
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[1], "mib tree: stop import thread");
  EXPECT_EQ(all[2], kWaitReport);
}

TEST_F(TTavrixCoreTest, ShutdownStopsARunningSyslogServerWhateverItsSwitchSaysNow) {
  static const bool kSwitchAtShutdown[] = {true, false};
  for (bool on : kSwitchAtShutdown) {
    SCOPED_TRACE(on ? "switched on" : "switched off without an update");
    m_recorder.Clear();
    auto core = MakeCore();
    core->Resume();
    core->GetProgramSettings().SetSyslogServerSettings(true, 5514, 600);
    core->GetSystemLog().UpdateSyslogServer();
    ASSERT_TRUE(m_recorder.WaitFor("syslog server: run", 1, milliseconds(5000)));
    core->GetProgramSettings().SetSyslogServerSettings(on, 5514, 600);
    m_recorder.Clear();
    core->Shutdown();

    const Calls calls = CallsFromWithoutWaitReports("xml port: close");
    const Calls expected = {"xml port: close", "syslog server: signal stop",
                            "syslog server: destroy",
                            "statistics database: flush " + Root() + "statistics/",
                            "action thread: destroy"};
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + expected.size()), expected);
    const Calls all = CallsFrom("syslog server: destroy");
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[1], kWaitReport);
  }
}

TEST_F(TTavrixCoreTest, StopMessageComesFromTheLanguageFile) {
  // The language file the build packs beside the executable.
  std::filesystem::copy_file(std::string(OV_BINARY_DIR) + "/bin/resource.lng",
                             m_root.File("resource.lng"));
  auto core = MakeCore();
  EXPECT_STREQ(core->GetLanguageString(126), "Orvanta stopped.");
  core.reset();
  EXPECT_EQ(m_recorder.Count("log 0: Orvanta stopped."), 1);
  EXPECT_EQ(m_recorder.Count("service: event Orvanta stopped."), 1);
}

TEST_F(TTavrixCoreTest, ShutdownBeforeResumeResumesFirst) {
  auto core = MakeCore();
  m_recorder.Clear();
  core->Shutdown();
  EXPECT_FALSE(core->IsRunning());

  const Calls calls = CallsFromWithoutWaitReports("");
  Calls expected = ResumeCalls();
  expected.push_back("statistics thread: destroy");
  ASSERT_GE(calls.size(), expected.size());
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + expected.size()), expected);
  // Each thread ran once it was resumed and ended at its next look at the running flag; the
  // tick thread ended at its first, before any tick.
  EXPECT_EQ(m_recorder.Count("action thread: run"), 1);
  EXPECT_EQ(m_recorder.Count("statistics thread: run"), 1);
  EXPECT_EQ(m_recorder.Count("scheduler: run"), 0);

  // Shutdown runs once; the destructor does nothing more.
  m_recorder.Clear();
  core->Shutdown();
  core.reset();
  EXPECT_EQ(m_recorder.Count("snmp: close"), 0);
  EXPECT_EQ(m_recorder.Count("snmp: destroy"), 1);
}

TEST_F(TTavrixCoreTest, ShutdownWaitsForAHangingThreadAndKeepsReportingStopPending) {
  auto core = MakeCore();
  core->Resume();
  m_factory.holdThreads = true;

  std::thread releaser([this] {
    // Let the shutdown report several times that it still waits, then let the threads end.
    m_recorder.WaitFor("service: stop pending 10000", 5, milliseconds(10000));
    m_factory.holdThreads = false;
  });
  core->Shutdown();
  releaser.join();

  EXPECT_GE(m_recorder.Count("service: stop pending 10000"), 5);
  EXPECT_EQ(m_recorder.Count("statistics thread: destroy"), 1);
  EXPECT_EQ(m_recorder.Count("action thread: destroy"), 1);
}

TEST_F(TTavrixCoreTest, ShutdownWaitsForRegisteredThreadsAndRefusesNewOnes) {
  auto core = MakeCore();
  core->Resume();

  TThreadRegistry::TTicket ticket = core->RegisterThread();
  ASSERT_TRUE(ticket);
  EXPECT_EQ(core->GetRegisteredThreadCount(), 1);

  std::atomic<bool> refusedDuringShutdown{false};
  std::thread worker([&] {
    // A thread that ends on its own, still busy when the shutdown starts.
    m_recorder.WaitFor("xml port: close", 1, milliseconds(10000));
    refusedDuringShutdown = !core->RegisterThread();
    m_recorder.Record("worker: done");
    ticket.Release();
  });
  core->Shutdown();
  worker.join();

  EXPECT_TRUE(refusedDuringShutdown);
  const Calls calls = CallsFrom("worker: done");
  ASSERT_FALSE(calls.empty());
  // The action thread (which may still get the worker's jobs) goes only after the worker.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "action thread: destroy"), calls.end());
  EXPECT_EQ(core->GetRegisteredThreadCount(), 0);
}

TEST_F(TTavrixCoreTest, ShutdownWaitsForEveryLockHolder) {
  using LockOf = std::function<void(TTavrixCore&, std::function<void()>)>;
  // `lock` is a member of the manager or a callable that finds the lock from it.
  auto writer = [](auto lock) -> LockOf {
    return [lock](TTavrixCore& core, std::function<void()> whileHeld) {
      TWriteGuard guard(std::invoke(lock, core));
      ASSERT_TRUE(guard.Lock(TReadWriteLock::kInfinite));
      whileHeld();
    };
  };
  static const char* const kNames[] = {"operators", "operator groups", "action lists", "objects",
                                       "scheduler", "reports", "log semaphore", "dependency trees"};
  const LockOf kLocks[] = {
      writer([](TTavrixCore& core) -> TReadWriteLock& {
        return core.GetModel().GetOperatorStore().GetOperatorLock();
      }),
      writer([](TTavrixCore& core) -> TReadWriteLock& {
        return core.GetModel().GetOperatorStore().GetOperatorGroupLock();
      }),
      writer([](TTavrixCore& core) -> TReadWriteLock& {
        return core.GetModel().GetActionListStore().GetLock();
      }),
      writer([](TTavrixCore& core) -> TReadWriteLock& {
        return core.GetModel().GetObjectStore().GetLock();
      }),
      writer(&TTavrixCore::GetSchedulerLock),
      writer([](TTavrixCore& core) -> TReadWriteLock& {
        return core.GetModel().GetReportStore().GetLock();
      }),
      [](TTavrixCore& core, std::function<void()> whileHeld) {
        core.GetSystemLog().GetLog().GetSemaphore().Acquire();
        whileHeld();
        core.GetSystemLog().GetLog().GetSemaphore().Release();
      },
  };
  for (size_t i = 0; i < std::size(kLocks); ++i) {
    SCOPED_TRACE(kNames[i]);
    m_recorder.Clear();
    auto core = MakeCore();
    core->Resume();
    std::atomic<bool> held{false};
    std::thread holder([&] {
      kLocks[i](*core, [&] {
        held = true;
        // Keep the lock a while after the shutdown has begun.
        while (core->IsRunning()) std::this_thread::sleep_for(milliseconds(1));
        std::this_thread::sleep_for(milliseconds(30));
        m_recorder.Record("holder: release");
      });
    });
    while (!held) std::this_thread::sleep_for(milliseconds(1));
    core->Shutdown();
    holder.join();
    const Calls calls = CallsFrom("holder: release");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "statistics thread: destroy"), calls.end());
  }
}

TEST_F(TTavrixCoreTest, XmlServerFollowsItsSetting) {
  static const struct {
    bool createSucceeds;
    bool listenSucceeds;
    Calls expected;
    bool onAfter;
  } kCases[] = {
      {true,
       true,
       {"xml port: create socket 9081", "xml port: listen", "log 0: Started XML server on port 9081"},
       true},
      {false,
       true,
       {"xml port: create socket 9081", "log 0: Can not start XML server, Address already in use",
        "xml port: close"},
       false},
      {true,
       false,
       {"xml port: create socket 9081", "xml port: listen", "log 0: Address already in use",
        "log 0: Can not start XML server, Address already in use", "xml port: close"},
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.createSucceeds << c.listenSucceeds);
    m_factory.xmlPortCreateSucceeds = c.createSucceeds;
    m_factory.xmlPortListenSucceeds = c.listenSucceeds;
    auto core = MakeCore();
    core->GetProgramSettings().SetXmlCommandPortSettings(true, 9081);
    m_recorder.Clear();
    core->UpdateXmlServer();
    EXPECT_EQ(m_recorder.GetCalls(), c.expected);
    EXPECT_EQ(core->GetProgramSettings().IsXmlCommandPortOn(), c.onAfter);
    if (c.onAfter) {
      m_recorder.Clear();
      core->UpdateXmlServer();  // already open: nothing
      EXPECT_TRUE(m_recorder.GetCalls().empty());
      core->GetProgramSettings().SetXmlCommandPortSettings(false, 9081);
      core->UpdateXmlServer();
      EXPECT_EQ(m_recorder.GetCalls(), (Calls{"xml port: close", "log 0: XML server closed"}));
    }
  }
}

TEST_F(TTavrixCoreTest, InitFileValuesAreFoundIgnoringCase) {
  std::ofstream(m_root.File("init.cfg")) << "# web server\nWEBSERVER_PORT = 8088\n";
  auto core = MakeCore();
  EXPECT_EQ(core->GetInitSettings().GetWebServerPort(), 8088);
  EXPECT_EQ(core->GetInitSettings().GetUpdateHost(), "");
}

TEST_F(TTavrixCoreTest, ObjectsXmlStartsWithTheWebServerPortWhenInitFileSetsIt) {
  static const struct {
    const char* initFile;  // null: no init.cfg
    uint32_t group;
    const char* expected;
  } kCases[] = {
      {"webserver_port=8080\n", 0, "<WEB_SERVER_PORT>8080</WEB_SERVER_PORT>"},
      {"webserver_port=8080\n", 7, "<WEB_SERVER_PORT>8080</WEB_SERVER_PORT>"},
      // Whatever init.cfg holds, the peer gets well-formed XML: the port the server uses.
      {"webserver_port=80<&>\n", 0, "<WEB_SERVER_PORT>8080</WEB_SERVER_PORT>"},
      {"other=1\n", 0, ""},
      {nullptr, 7, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.initFile ? c.initFile : "(no init.cfg)");
    std::filesystem::remove(m_root.File("init.cfg"));
    if (c.initFile) std::ofstream(m_root.File("init.cfg")) << c.initFile;
    auto core = MakeCore();
    TString xml("<prefix/>");
    EXPECT_TRUE(core->GetObjectsXml(xml, c.group));
    EXPECT_EQ(xml.Str(), std::string("<prefix/>") + c.expected);
  }
}

TEST_F(TTavrixCoreTest, ObjectsXmlFailsWhenTheObjectsStayLocked) {
  auto core = MakeCore();
  std::atomic<bool> held{false};
  std::atomic<bool> done{false};
  std::thread writer([&] {
    TWriteGuard objects(core->GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(TReadWriteLock::kInfinite));
    held = true;
    while (!done) std::this_thread::sleep_for(milliseconds(1));
  });
  while (!held) std::this_thread::sleep_for(milliseconds(1));

  const auto start = std::chrono::steady_clock::now();
  TString xml;
  EXPECT_FALSE(core->GetObjectsXml(xml, 0));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(TTavrixCore::kLockTimeoutMs));
  done = true;
  writer.join();
}

TEST_F(TTavrixCoreTest, AbsentSubsystemsAreSkippedAndNothingClaimsSuccess) {
  TCoreFactory nothing;
  TTavrixCore core(nothing, &m_service);
  core.GetSystemLog().SetLogObserver([this](const TString& text, uint32_t) { m_recorder.Record(text.Str()); });

  EXPECT_EQ(core.GetScheduler(), nullptr);
  EXPECT_EQ(core.GetSnmpManager(), nullptr);
  EXPECT_FALSE(core.GetWebServerSlot().Start());
  EXPECT_TRUE(core.GetWebServerSlot().Stop());
  core.Resume();
  EXPECT_FALSE(core.AreThreadsSuspended());
  core.Shutdown();

  // The stop is reported at once; a thread that takes more than a wait step to end adds a
  // report of its own, as many as the machine's speed makes.
  const Calls calls = m_recorder.GetCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), kWaitReport);
  const Calls expected = {"Resource string not found", "service: event Resource string not found",
                          "service: stop pending 1000"};
  EXPECT_EQ(CallsFromWithoutWaitReports(""), expected);
}

TEST_F(TTavrixCoreTest, RootPathEndsInExactlyOneSeparator) {
  static const struct {
    const char* folder;
    const char* name;
    const char* expected;
  } kCases[] = {
      {"/", nullptr, "/"},
      {"/", "settings.kvd", "/settings.kvd"},
      {"/tmp", nullptr, "/tmp/"},
      {"/tmp", "statistics/", "/tmp/statistics/"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.folder) + " " + (c.name ? c.name : "(none)"));
    ASSERT_EQ(::chdir(c.folder), 0);
    auto core = MakeCore();
    ASSERT_EQ(::chdir(m_root.Path().c_str()), 0);
    EXPECT_EQ(core->MakeRootPath(c.name).Str(), c.expected);
  }
  EXPECT_EQ(MakeCore()->MakeRootPath().Str(), Root());
}

TEST_F(TTavrixCoreTest, RootPathIsTheFolderOfTheStartEvenAfterAChangeOfFolder) {
  auto core = MakeCore();
  TTempDir elsewhere;
  ASSERT_EQ(::chdir(elsewhere.Path().c_str()), 0);
  EXPECT_EQ(core->MakeRootPath("settings.kvd").Str(), Root() + "settings.kvd");
  ASSERT_EQ(::chdir(m_root.Path().c_str()), 0);
}

TEST_F(TTavrixCoreTest, FreeDiskSpaceOfTheRootFolder) {
  uint64_t bytes = 0;
  EXPECT_TRUE(MakeCore()->GetFreeDiskSpace(bytes));
  EXPECT_GT(bytes, 0u);
}

TEST_F(TTavrixCoreTest, FreeDiskSpaceFailsWithZeroWhenTheRootFolderIsGone) {
  TTempDir gone;
  ASSERT_EQ(::chdir(gone.Path().c_str()), 0);
  auto core = MakeCore();
  // The manager may have made its folders there already.
  std::filesystem::remove_all(gone.Path());
  ASSERT_FALSE(std::filesystem::exists(gone.Path()));

  uint64_t bytes = 12345;
  EXPECT_FALSE(core->GetFreeDiskSpace(bytes));
  EXPECT_EQ(bytes, 0u);
  ASSERT_EQ(::chdir(m_root.Path().c_str()), 0);
}

}  // namespace
}  // namespace ov
