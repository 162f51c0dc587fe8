#include "core/TTavrixPlugin.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/TInitSettings.h"
#include "core/TTavrixCore.h"
#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"
#include "testing/TBlockFile.h"
#include "testing/TCallRecorder.h"
#include "testing/TFakeAgentContext.h"
#include "testing/TFakeClock.h"
#include "testing/TLoopbackListener.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TScriptServer.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using Calls = std::vector<std::string>;

class TTestOwner : public IAgentOwner {
 public:
  explicit TTestOwner(const char* address) : m_address(address) {}
  TString GetDestinationAddress() const override { return m_address; }

 private:
  TString m_address;
};

// A clock that moves in milliseconds.
class TMsClock : public platform::Clock {
 public:
  SteadyTime SteadyNow() const override { return SteadyTime(std::chrono::milliseconds(m_ms)); }
  SystemTime SystemNow() const override {
    return SystemTime(std::chrono::milliseconds(1700000000000LL + m_ms));
  }
  void Advance(int64_t ms) { m_ms += ms; }

 private:
  std::atomic<int64_t> m_ms{0};
};

// An agent class that notes the keys the common block hands it.
class TKeyNotingPlugin : public TTavrixPlugin {
 public:
  TKeyNotingPlugin() : TTavrixPlugin(0x09) {}
  void LoadSettings(TDataFile* file, const TString& key) override {
    keys.push_back(key.Str());
    if (key == "OWN_VALUE") file->GetFile()->ReadLong(&ownValue);
  }
  void SaveSettings(TDataFile* file) override {
    file->BeginEntry("OWN_VALUE");
    file->GetFile()->WriteLong(&ownValue);
    file->EndEntry(0, 0);
  }
  std::vector<std::string> keys;
  uint32_t ownValue = 0;
};

// Agents take their defaults and statistics catalogue from the manager: every test runs with
// one, in a fresh root folder, whose statistics database records into m_recorder.
class TTavrixPluginTest : public ::testing::Test {
 protected:
  // Agents made here take the manager as their context, as the registry would hand it.
  void Attach(TTavrixPlugin& agent) {
    agent.SetContext(m_core.get());
    agent.ApplyContextDefaults();
  }

  TTavrixPluginTest() : m_root(true), m_factory(m_recorder) {
    m_core = std::make_unique<TTavrixCore>(m_factory);
  }

  Calls StatisticsCalls() const { return m_recorder.GetCallsStartingWith("series "); }

  std::string SaveToFile(TTavrixPlugin& agent, const std::string& name) {
    const std::string path = m_root.File(name);
    WriteAgentBlockFile(path, agent);
    return path;
  }

  void LoadFromFile(TTavrixPlugin& agent, const std::string& path) {
    ASSERT_TRUE(ReadAgentBlockFile(path, agent));
  }

  static std::string ReadBytes(const std::string& path) { return ReadFileBytes(path); }

  TTempDir m_root;
  TCallRecorder m_recorder;
  TRecordingCoreFactory m_factory;
  std::unique_ptr<TTavrixCore> m_core;
};

std::vector<int> ParameterIds(TTavrixPlugin& agent) {
  std::vector<int> ids;
  for (int i = 0; i < agent.GetStatisticsParameterCount(); ++i) {
    ids.push_back(agent.GetStatisticsParameterAt(i)->GetId());
  }
  return ids;
}

TEST_F(TTavrixPluginTest, NewAgentHasTheDefaults) {
  const auto before = static_cast<uint32_t>(time(nullptr));
  TTavrixPlugin agent(0x09);
  Attach(agent);
  EXPECT_EQ(agent.GetName(), "DYN Create");
  EXPECT_EQ(agent.GetStatus(), 1u);
  EXPECT_EQ(agent.GetTestInterval(), 60u);
  EXPECT_EQ(agent.GetAlarmDelay(), 600u);
  EXPECT_EQ(agent.GetAlarmGeneration(), 5u);
  EXPECT_EQ(agent.GetAlarmState().GetAlarmFlag(), 1);
  EXPECT_EQ(agent.GetAlarmState().GetAlarmLevel(), 1u);
  EXPECT_EQ(agent.GetFlags(), 0x09u);
  EXPECT_TRUE(agent.IsActive());
  EXPECT_TRUE(agent.HasNoLogonFields());
  EXPECT_FALSE(agent.CanAutoScan());
  EXPECT_EQ(agent.GetIcon(), "sym_server.gif");
  EXPECT_EQ(agent.GetId(), 0u);
  EXPECT_EQ(agent.GetPort(), 0u);
  EXPECT_EQ(agent.GetAlarmListId(), 0u);
  EXPECT_EQ(agent.GetOwner(), nullptr);
  EXPECT_FALSE(agent.IsManualTest());
  EXPECT_FALSE(agent.GetTelnetOption());
  EXPECT_GE(agent.GetStatusSince(), before);
  EXPECT_EQ(ParameterIds(agent), (std::vector<int>{3, 2}));
  EXPECT_EQ(agent.GetStatisticsCollectionCount(), 0);
  EXPECT_EQ(agent.GetErrorLogCount(), 0);
  EXPECT_EQ(agent.GetStatusHistoryCount(), 0);
  EXPECT_EQ(agent.GetUptimeStatistics(), TTavrixPlugin::TUptimeStatistics());

  TTavrixPlugin direct(0x05);

  Attach(direct);
  EXPECT_EQ(direct.GetTestInterval(), 10u);
  EXPECT_EQ(direct.GetAlarmGeneration(), 1u);
  EXPECT_EQ(direct.GetAlarmDelay(), 60u);

  auto owner = MakeRef<TTestOwner>("10.0.0.1");
  agent.SetLastTestTime(99);
  agent.CountTest();
  agent.SetOwner(owner.Get());
  EXPECT_EQ(agent.GetOwner(), owner.Get());
  EXPECT_EQ(agent.GetHostAddress(), "10.0.0.1");
  EXPECT_EQ(agent.GetLastTestTime(), 0u);
  EXPECT_EQ(agent.GetTestCount(), 0u);
}

TEST_F(TTavrixPluginTest, StatisticsParametersAreDeclaredFromTheCatalogue) {
  TTavrixPlugin agent;
  Attach(agent);
  agent.AddStatisticsParameter(200, 0, 0);
  EXPECT_EQ(ParameterIds(agent), (std::vector<int>{3, 2}));
  agent.AddStatisticsParameter(TRecordingCoreFactory::kValueParameter, 0x05, 7);
  agent.AddStatisticsParameter(TRecordingCoreFactory::kValueParameter, 0x04, 8);
  EXPECT_EQ(ParameterIds(agent), (std::vector<int>{3, 2, 9, 9}));
  TStatisticsParameter* value = agent.FindStatisticsParameter(9);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetFlags(), 0x07u);  // displayed in the catalogue, plus 0x05
  EXPECT_EQ(agent.FindStatisticsParameter(8, true)->GetFlags(), 0x06u);
  EXPECT_EQ(agent.FindStatisticsParameterByFlag(0x01), value);
  EXPECT_EQ(agent.FindStatisticsParameterByFlag(0x02)->GetId(), 2);
  EXPECT_EQ(agent.FindStatisticsParameter(200), nullptr);
  TPtrArray<TStatisticsParameter*> list;
  agent.FindStatisticsParameters(list, 9, 0);
  EXPECT_EQ(list.GetCount(), 2);
  TPtrArray<TStatisticsParameter*> bySub;
  agent.FindStatisticsParameters(bySub, 9, 8);
  ASSERT_EQ(bySub.GetCount(), 1);
  EXPECT_EQ(bySub[0]->GetSubId(), 8);
  EXPECT_EQ(agent.GetStatisticsParameterAt(4), nullptr);
  EXPECT_EQ(agent.GetStatisticsParameterAt(-1), nullptr);
}

void FillEveryCommonField(TTavrixPlugin& agent) {
  agent.SetName("Web <front> & back");
  agent.SetPassword("s3cret");
  agent.SetId(4242);
  agent.SetUserName("admin");
  agent.SetPort(8021);
  agent.SetDSN("dsn1");
  agent.SetLogDowntime(true);
  agent.SetAcknowledgeGroupId(17);
  agent.SetAlarmListId(31);
  agent.SetRestartListId(32);
  agent.SetAlarmMessage("alarm %A");
  agent.SetRestartMessage("restart %A");
  agent.SetAlarmSubject("subject a");
  agent.SetRestartSubject("subject r");
  agent.SetTestInterval(300);
  agent.GetAlarmState().SetAlarmDelay(900);
  agent.GetAlarmState().SetAlarmGeneration(3);
  agent.GetAlarmState().SetAlarmFlag(0);
  TTavrixPlugin::TUptimeStatistics uptime;
  for (int i = 0; i < 6; ++i) uptime.values[i] = 10.5f * static_cast<float>(i + 1);
  uptime.periodStart = 1700000000;
  uptime.periodEnd = 1700086399;
  agent.SetUptimeStatistics(uptime);
  agent.FindStatisticsParameter(2)->SetFlags(0x03);
}

TEST_F(TTavrixPluginTest, CommonSettingsRoundTripByteForByte) {
  TKeyNotingPlugin agent;
  Attach(agent);
  FillEveryCommonField(agent);
  agent.ownValue = 77;
  const std::string first = SaveToFile(agent, "first.kvd");

  TKeyNotingPlugin loaded;

  Attach(loaded);
  LoadFromFile(loaded, first);
  EXPECT_EQ(loaded.GetName(), "Web <front> & back");
  EXPECT_EQ(loaded.GetPassword(), "s3cret");
  EXPECT_EQ(loaded.GetId(), 4242u);
  EXPECT_EQ(loaded.GetUserName(), "admin");
  EXPECT_EQ(loaded.GetPort(), 8021u);
  EXPECT_EQ(loaded.GetDSN(), "dsn1");
  EXPECT_EQ(loaded.GetFlags(), 0x29u);
  EXPECT_EQ(loaded.GetAcknowledgeGroupId(), 17u);
  EXPECT_EQ(loaded.GetAlarmListId(), 31u);
  EXPECT_EQ(loaded.GetRestartListId(), 32u);
  EXPECT_EQ(loaded.GetAlarmMessage(), "alarm %A");
  EXPECT_EQ(loaded.GetRestartMessage(), "restart %A");
  EXPECT_EQ(loaded.GetAlarmSubject(), "subject a");
  EXPECT_EQ(loaded.GetRestartSubject(), "subject r");
  EXPECT_EQ(loaded.GetTestInterval(), 300u);
  EXPECT_EQ(loaded.GetAlarmState(), agent.GetAlarmState());
  EXPECT_EQ(loaded.GetUptimeStatistics(), agent.GetUptimeStatistics());
  EXPECT_EQ(loaded.FindStatisticsParameter(2)->GetFlags(), 0x03u);
  EXPECT_EQ(loaded.ownValue, 77u);
  EXPECT_EQ(loaded.keys, (std::vector<std::string>{"OWN_VALUE", ""}));
  EXPECT_GE(GetIdCounter().GetCurrent(), 4242u);

  const std::string second = SaveToFile(loaded, "second.kvd");
  EXPECT_EQ(ReadBytes(first), ReadBytes(second));

  // The keys, in the order they are written.
  TDataFile file;
  file.Open(first.c_str());
  while (file.GetNext() != "AGENT") {
  }
  file.GetSubDir();
  std::vector<std::string> keys;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name != TDataFile::kDirectoryHeader) keys.push_back(name.Str());
  }
  const std::vector<std::string> expected = {
      "TAVRIX_PL_UEST",  "TAVRIX_PL_AT",    "TAVRIX_PL_AG",    "TAVRIX_PL_AR",
      "PLUGIN_TIME",     "PLUGIN_NAME",     "TAVRIX_PL_PW",    "TAVRIX_PLUGID",
      "TAVRIX_PL_UN",    "TAVRIX_PL_PORT",  "TAVRIX_PL_DSN",   "TAVRX_PL_TYPE",
      "TAVRIX_PL_GRP",   "TAVRIX_AA",       "TAVRIX_AR",       "TAVRIX_PL_AAMSG",
      "TAVRIX_PL_RAMSG", "TAVRIX_PL_AASUB", "TAVRIX_PL_RASUB", "TAVRIX_PL_SPBGN",
      "TAVRIX_PL_SPBGN", "OWN_VALUE"};
  EXPECT_EQ(keys, expected);
}

TEST_F(TTavrixPluginTest, LoadsOlderValuesAsStored) {
  const uint32_t storedId = GetIdCounter().GetCurrent() + 480;
  const std::string path = m_root.File("old.kvd");
  {
    TDataFile file;
    file.Create(path.c_str());
    file.BeginEntry("AGENT");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    auto writeLong = [&](const char* key, uint32_t value) {
      file.BeginEntry(key);
      file.GetFile()->WriteLong(&value);
      file.EndEntry(0, 0);
    };
    auto writeParameter = [&](uint8_t id, uint32_t flags) {
      file.BeginEntry("TAVRIX_PL_SPBGN");
      file.EndEntry(0, 0);
      file.BeginSubDir();
      TStatisticsParameter parameter(id, "x", flags);
      parameter.Save(file);
      file.EndSubDir();
    };
    writeLong("TAVRX_PL_TYPE", 0x05);
    writeLong("TAVRIX_AA", 0xFFFFFFFF);
    writeLong("TAVRIX_AR", 0xFFFFFFFF);
    writeLong("TAVRIX_PLUGID", storedId);
    writeLong("UNKNOWN_KEY", 5);
    writeParameter(9, 0x03);
    writeParameter(2, 0x03);
    file.EndSubDir();
    file.Close();
  }
  TKeyNotingPlugin agent;
  Attach(agent);
  agent.SetAlarmListId(12);
  LoadFromFile(agent, path);
  EXPECT_EQ(agent.GetFlags(), 0x09u);  // direct alarm dropped, no-logon-fields kept
  EXPECT_EQ(agent.GetAlarmListId(), 0u);
  EXPECT_EQ(agent.GetRestartListId(), 0u);
  EXPECT_EQ(agent.GetId(), storedId);
  EXPECT_EQ(GetIdCounter().NextId(), storedId + 1);
  EXPECT_EQ(agent.GetTestInterval(), 60u);  // missing: the manager's default
  EXPECT_EQ(agent.GetName(), "DYN Create");
  EXPECT_EQ(ParameterIds(agent), (std::vector<int>{3, 2}));  // no parameter 9 appears
  EXPECT_EQ(agent.FindStatisticsParameter(2)->GetFlags(), 0x03u);
  EXPECT_EQ(agent.keys, (std::vector<std::string>{"UNKNOWN_KEY", ""}));
}

TEST_F(TTavrixPluginTest, EntryWithoutSubDirectoryReadsNothingAndKeepsTheLevel) {
  const std::string path = m_root.File("bare.kvd");
  {
    TDataFile file;
    file.Create(path.c_str());
    file.BeginEntry("AGENT");
    file.EndEntry(0, 0);
    file.BeginEntry("PLUGIN_NAME");  // a sibling, not the agent's
    file.GetFile()->WriteString("not mine");
    file.EndEntry(0, 0);
    file.Close();
  }
  TKeyNotingPlugin agent;
  Attach(agent);
  TDataFile file;
  file.Open(path.c_str());
  while (file.GetNext() != "AGENT") {
  }
  agent.LoadCommonSettings(&file);
  EXPECT_EQ(agent.GetName(), "DYN Create");
  EXPECT_TRUE(agent.keys.empty());
  EXPECT_EQ(file.GetNext(), "PLUGIN_NAME");
}

TEST_F(TTavrixPluginTest, StartOffsetsStayBelowTwentyAndNeverRepeat) {
  int previous = -1;
  bool seen[20] = {};
  for (int i = 0; i < 400; ++i) {
    const int offset = m_core->NextStartOffset();
    ASSERT_GE(offset, 0);
    ASSERT_LT(offset, 20);
    ASSERT_NE(offset, previous);
    seen[offset] = true;
    previous = offset;
  }
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(seen[i]) << i;
}

TEST_F(TTavrixPluginTest, TelnetOptionIsItsOwnEntry) {
  const std::string path = m_root.File("telnet.kvd");
  {
    TTavrixPlugin agent;
    Attach(agent);
    agent.SetTelnetOption(true);
    TDataFile file;
    file.Create(path.c_str());
    agent.SaveTelnetOption(&file);
    file.Close();
  }
  TTavrixPlugin agent;
  Attach(agent);
  TDataFile file;
  file.Open(path.c_str());
  TString name = file.GetNext();
  while (name != "TELNET_OPT") name = file.GetNext();
  agent.LoadTelnetOption(&file, "OTHER");
  EXPECT_FALSE(agent.GetTelnetOption());
  agent.LoadTelnetOption(&file, name);
  EXPECT_TRUE(agent.GetTelnetOption());
}

TEST_F(TTavrixPluginTest, CopyTakesTheCommonPartAndSharesTheErrorLog) {
  auto owner = MakeRef<TTestOwner>("host-a");
  TTavrixPlugin agent(0x0B);
  Attach(agent);
  FillEveryCommonField(agent);
  agent.SetOwner(owner.Get());
  agent.SetStatus(3);
  agent.SetLastTestTime(1234);
  agent.CountTest();
  agent.SetEditLocked(true);
  agent.SetManualTest(true);
  agent.SetTelnetOption(true);
  agent.SetResultText("last result");
  agent.AddError("boom");
  agent.AddStatusHistory("entered", 2, 55);

  TTavrixPlugin copy;

  Attach(copy);
  copy.CopyFrom(agent);
  EXPECT_EQ(copy.GetName(), agent.GetName());
  EXPECT_EQ(copy.GetOwner(), owner.Get());
  EXPECT_EQ(copy.GetStatus(), 3u);
  EXPECT_EQ(copy.GetFlags(), agent.GetFlags());
  EXPECT_EQ(copy.GetAlarmState(), agent.GetAlarmState());
  EXPECT_EQ(copy.GetLastTestTime(), 1234u);
  EXPECT_EQ(copy.GetTestCount(), 1u);
  EXPECT_EQ(copy.GetPassword(), "s3cret");
  EXPECT_EQ(copy.GetAlarmSubject(), "subject a");
  EXPECT_EQ(copy.GetResultText(), "last result");
  EXPECT_TRUE(copy.IsEditLocked());
  EXPECT_TRUE(copy.GetTelnetOption());
  EXPECT_EQ(copy.GetStatusSince(), agent.GetStatusSince());
  ASSERT_EQ(copy.GetErrorLogCount(), 1);
  EXPECT_EQ(copy.GetErrorLogEntry(0), agent.GetErrorLogEntry(0));
  EXPECT_FALSE(copy.IsManualTest());
  EXPECT_EQ(copy.GetStatusHistoryCount(), 0);
  EXPECT_EQ(copy.GetUptimeStatistics(), TTavrixPlugin::TUptimeStatistics());
  EXPECT_EQ(copy.FindStatisticsParameter(2)->GetFlags(), 0x03u);
  EXPECT_TRUE(copy.IsSameAgent(agent));

  copy.ResetForCopy();
  EXPECT_EQ(copy.GetStatus(), 1u);
  EXPECT_EQ(copy.GetLastTestTime(), 0u);
  EXPECT_EQ(copy.GetTestCount(), 0u);
  copy.RequestImmediateTest();
  EXPECT_EQ(copy.GetLastTestTime(), 1u);
  EXPECT_GT(agent.GetSize(), sizeof(TTavrixPlugin) + 64);
}

TEST_F(TTavrixPluginTest, SameAgentComparesAddressPortLogonTypeAndSource) {
  auto first = MakeRef<TTestOwner>("10.1.1.1");
  auto second = MakeRef<TTestOwner>("10.1.1.1");
  auto other = MakeRef<TTestOwner>("10.1.1.2");
  auto make = [](IAgentOwner* owner) {
    auto agent = std::make_unique<TScriptedTestPlugin>();
    agent->SetOwner(owner);
    agent->SetPort(21);
    agent->SetUserName("u");
    agent->SetPassword("p");
    agent->SetDSN("d");
    agent->SetName("one");
    return agent;
  };
  auto a = make(first.Get());
  auto b = make(second.Get());
  b->SetName("another name");
  EXPECT_TRUE(a->IsSameAgent(*b));
  static const struct {
    const char* what;
    void (*change)(TTavrixPlugin&);
  } kCases[] = {
      {"port", [](TTavrixPlugin& x) { x.SetPort(22); }},
      {"user", [](TTavrixPlugin& x) { x.SetUserName("U"); }},
      {"password", [](TTavrixPlugin& x) { x.SetPassword("P"); }},
      {"source", [](TTavrixPlugin& x) { x.SetDSN("D"); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    auto changed = make(second.Get());
    c.change(*changed);
    EXPECT_FALSE(a->IsSameAgent(*changed));
  }
  EXPECT_FALSE(a->IsSameAgent(*make(other.Get())));
  TTavrixPlugin plain;
  Attach(plain);
  plain.CopyFrom(*a);
  EXPECT_TRUE(a->IsSameAgent(plain));
}

TEST_F(TTavrixPluginTest, ErrorLogKeepsTheNewestSix) {
  TTavrixPlugin agent;
  Attach(agent);
  agent.SetName("Mail");
  for (int i = 1; i <= 7; ++i) agent.AddError(TString::Formatted("error %d", i));
  ASSERT_EQ(agent.GetErrorLogCount(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const TAgentLogEntry* entry = agent.GetErrorLogEntry(i);
    EXPECT_EQ(entry->GetMessage(), TString::Formatted("error %d", i + 2));
    EXPECT_EQ(entry->GetAgentName(), "Mail");
    EXPECT_EQ(entry->GetStatus(), 0u);
  }
  EXPECT_EQ(agent.GetErrorLogEntry(6), nullptr);
  for (int i = 0; i < 8; ++i) agent.AddStatusHistory("h", 1, 100 + i);
  EXPECT_EQ(agent.GetStatusHistoryCount(), 6);
  EXPECT_EQ(agent.GetStatusHistoryEntry(0)->GetTime(), 102u);
  agent.ClearErrorLog();
  EXPECT_EQ(agent.GetErrorLogCount(), 0);
  EXPECT_EQ(agent.GetErrorLogEntry(0), nullptr);
  // Clearing the errors keeps the history, and the other way round a copy from an agent
  // without errors empties the copy's.
  ASSERT_EQ(agent.GetStatusHistoryCount(), 6);
  EXPECT_EQ(agent.GetStatusHistoryEntry(5)->GetTime(), 107u);
  TTavrixPlugin quiet;
  Attach(quiet);
  TTavrixPlugin copy;
  Attach(copy);
  copy.AddError("left over");
  copy.CopyFrom(quiet);
  EXPECT_EQ(copy.GetErrorLogCount(), 0);
  EXPECT_EQ(copy.GetErrorLogEntry(0), nullptr);
  agent.AddError("again");
  copy.CopyFrom(agent);
  ASSERT_EQ(copy.GetErrorLogCount(), 1);
  EXPECT_EQ(copy.GetErrorLogEntry(0)->GetMessage(), "again");
}

TEST_F(TTavrixPluginTest, StatusHistoryRecordsAlarmTransitions) {
  static const struct {
    uint32_t previous;
    uint32_t current;
    bool withError;
    const char* message;  // null: nothing recorded
    uint32_t status;
  } kCases[] = {
      {3, 2, false, "Agent ok", 1},  {3, 2, true, "Agent ok", 1},
      {1, 3, true, "timeout", 2},    {2, 3, true, "timeout", 2},
      {1, 3, false, nullptr, 0},     {3, 3, true, nullptr, 0},
      {1, 2, true, nullptr, 0},      {2, 1, true, nullptr, 0},
      {3, 1, true, nullptr, 0},
  };
  TFakeClock clock(1700000500);
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.previous << " -> " << c.current);
    TTavrixPlugin agent;
    Attach(agent);
    agent.SetClock(clock);
    if (c.withError) {
      agent.AppendErrorLogEntry(new TAgentLogEntry("a", "older", 1700000100, 0));
      agent.AppendErrorLogEntry(new TAgentLogEntry("a", "timeout", 1700000200, 0));
    }
    agent.SetStatus(c.current);
    agent.RecordStatusChange(c.previous);
    if (c.message == nullptr) {
      EXPECT_EQ(agent.GetStatusHistoryCount(), 0);
      continue;
    }
    ASSERT_EQ(agent.GetStatusHistoryCount(), 1);
    const TAgentLogEntry* entry = agent.GetStatusHistoryEntry(0);
    EXPECT_EQ(entry->GetMessage(), c.message);
    EXPECT_EQ(entry->GetStatus(), c.status);
    EXPECT_EQ(entry->GetTime(), c.status == 2 ? 1700000200u : 1700000500u);
  }
}

TEST_F(TTavrixPluginTest, StatusSinceFollowsStatusAndActivation) {
  TFakeClock clock(1700000000);
  TTavrixPlugin agent;
  Attach(agent);
  agent.SetClock(clock);
  static const struct {
    uint32_t from;
    uint32_t to;
    bool restarts;
  } kCases[] = {
      {1, 3, true}, {3, 2, true}, {2, 3, false}, {1, 2, false}, {2, 1, false}, {3, 1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    agent.SetStatusSince(5);
    agent.SetStatus(c.from);
    agent.SetStatusSince(5);
    clock.Advance(10);
    agent.SetStatus(c.to);
    EXPECT_EQ(agent.GetStatus(), c.to);
    EXPECT_EQ(agent.GetStatusSince(), c.restarts ? static_cast<uint32_t>(clock.Now()) : 5u);
  }
  agent.SetStatusSince(5);
  agent.SetActive(true);  // already active: restarts anyway
  EXPECT_EQ(agent.GetStatusSince(), static_cast<uint32_t>(clock.Now()));
  EXPECT_EQ(agent.GetUptime(), 0u);
  clock.Advance(30);
  EXPECT_EQ(agent.GetUptime(), 30u);
  agent.SetActive(false);
  EXPECT_FALSE(agent.IsActive());
  EXPECT_EQ(agent.GetStatusSince(), static_cast<uint32_t>(clock.Now()));
  agent.SetStatusSince(5);
  agent.SetActive(false);  // already inactive: keeps the time
  EXPECT_EQ(agent.GetStatusSince(), 5u);
}

TEST_F(TTavrixPluginTest, EveryAgentKindsTypeIsDeclaredAndStoredThroughTheCatalogue) {
  // The value types of the agent kinds, with the catalogue's flags and sub-ids.
  static const struct {
    uint8_t id;
    uint32_t flags;
    uint8_t subId;
  } kCases[] = {
      {4, 0x02, 0},  {5, 0x02, 0},  {6, 0x02, 0},  {7, 0x02, 0},  {8, 0x02, 0},
      {10, 0x02, 0}, {11, 0x02, 0}, {12, 0x02, 0}, {13, 0x02, 0}, {14, 0x02, 0},
      {15, 0x02, 0}, {16, 0x08, 0}, {17, 0x02, 0}, {18, 0x02, 0}, {19, 0x02, 0},
      {26, 0x12, 16}, {27, 0x12, 16}, {28, 0x12, 16}, {29, 0x12, 16},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.id));
    m_recorder.Clear();
    TTavrixPlugin agent;
    agent.SetId(7);
    Attach(agent);
    agent.AddStatisticsParameter(c.id, 0, c.subId);
    EXPECT_EQ(ParameterIds(agent), (std::vector<int>{3, 2, c.id}));
    const TStatisticsParameter* parameter = agent.FindStatisticsParameter(c.id);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->GetFlags(), c.flags);
    EXPECT_EQ(parameter->GetSubId(), c.subId);
    EXPECT_FALSE(parameter->GetName().IsEmpty());
    IStatisticsCollection* store = agent.GetStatisticsStore(c.id);
    ASSERT_NE(store, nullptr);
    store->StoreValue(1700000000, 2.5f);
    EXPECT_EQ(StatisticsCalls(),
              (Calls{"series 7/" + std::to_string(c.id) + ": store 1700000000 2.5"}));
  }
  // Ids no agent kind uses stay unknown.
  for (uint8_t id : {1, 20, 25, 30, 200}) {
    SCOPED_TRACE(static_cast<int>(id));
    TTavrixPlugin agent;
    Attach(agent);
    agent.AddStatisticsParameter(id, 0, 0);
    EXPECT_EQ(agent.FindStatisticsParameter(id), nullptr);
  }
}

TEST_F(TTavrixPluginTest, AttachingBindsTheBaseParameters) {
  TFakeClock clock(1700000000);
  TTavrixPlugin agent;
  Attach(agent);
  agent.SetClock(clock);
  agent.SetId(7);
  agent.AttachStatistics(false);
  EXPECT_EQ(StatisticsCalls(), (Calls{"series 7/2: status series",
                                      "series 7/2: storage closed",
                                      "series 7/2: store 1700000000 1"}));
  EXPECT_EQ(agent.GetStatisticsCollectionCount(), 2);
  EXPECT_NE(agent.GetTestTimeCollection(), nullptr);
  EXPECT_EQ(agent.GetStatusCollection(), agent.FindStatisticsParameter(2)->GetCollection());
  EXPECT_EQ(agent.GetStatisticsStore(3), agent.GetTestTimeCollection());
  EXPECT_EQ(agent.GetStatisticsCollectionCount(), 2);

  m_recorder.Clear();
  agent.MarkStatisticsGap(1700000100);
  EXPECT_EQ(StatisticsCalls(), (Calls{"series 7/3: store 1700000100 -10000",
                                      "series 7/2: store 1700000100 -10000"}));

  TTavrixPlugin spread;

  Attach(spread);
  spread.SetClock(clock);
  spread.SetId(8);
  spread.AttachStatistics(true);
  EXPECT_GE(spread.GetLastTestTime(), 1700000000u);
  EXPECT_LT(spread.GetLastTestTime(), 1700000020u);
  EXPECT_EQ(m_recorder.Count("series 8/2: store 1700000000 1"), 0);

  TTavrixPlugin copy;

  Attach(copy);
  copy.CopyStatisticsFrom(agent);
  EXPECT_EQ(copy.FindStatisticsParameter(3)->GetCollection(), agent.GetTestTimeCollection());
  copy.DetachStatistics();
  EXPECT_EQ(copy.FindStatisticsParameter(3)->GetCollection(), nullptr);
}

TEST_F(TTavrixPluginTest, TestTimeSamplesAreSecondsOrTheNoValueMarker) {
  TMsClock clock;
  TTavrixPlugin agent;
  Attach(agent);
  agent.SetClock(clock);
  agent.SetId(11);
  agent.AttachStatistics(false);
  m_recorder.Clear();

  agent.StartTestTimer();
  clock.Advance(250);
  agent.StopTestTimer(true);
  EXPECT_EQ(agent.GetTestDuration(), 250u);
  agent.StartTestTimer();
  clock.Advance(1500);
  agent.StopTestTimer(false);
  EXPECT_EQ(agent.GetTestDuration(), 1500u);
  EXPECT_EQ(StatisticsCalls(), (Calls{"series 11/3: storage closed",
                                      "series 11/3: store 1700000000 0.25",
                                      "series 11/3: storage closed",
                                      "series 11/3: store 1700000001 -10000"}));

  TTavrixPlugin unattached;

  Attach(unattached);
  unattached.SetClock(clock);
  unattached.StartTestTimer();
  clock.Advance(5);
  unattached.StopTestTimer(true);
  EXPECT_EQ(unattached.GetTestDuration(), 5u);
}

TEST_F(TTavrixPluginTest, XmlElementEscapesNames) {
  TTavrixPlugin agent;
  Attach(agent);
  agent.SetName("Web");
  agent.SetId(12);
  agent.SetStatus(3);
  EXPECT_EQ(agent.GetXml(), "<AGENT><NAME>Web</NAME><ID>12</ID><TYPE></TYPE>"
                            "<STATUS>3</STATUS></AGENT>");
  agent.SetName("a<b>&c");
  EXPECT_EQ(agent.GetXml(), "<AGENT><NAME>a&lt;b&gt;&amp;c</NAME><ID>12</ID><TYPE></TYPE>"
                            "<STATUS>3</STATUS></AGENT>");
  TScriptedTestPlugin typed;
  Attach(typed);
  typed.SetName("Web");
  EXPECT_EQ(typed.GetXml(), "<AGENT><NAME>Web</NAME><ID>0</ID><TYPE>Scripted</TYPE>"
                            "<STATUS>1</STATUS></AGENT>");
}

TEST_F(TTavrixPluginTest, TelnetErrorTexts) {
  static const struct {
    int code;
    bool result;
    const char* text;
  } kCases[] = {
      {0, false, "unchanged"},
      {1, true, "Socket creation failed"},
      {2, true, "Cannot connect to host"},
      {3, true, "Login failed"},
      {4, true, "unchanged"},
      {9, true, "unchanged"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    TString text("unchanged");
    EXPECT_EQ(TTavrixPlugin::GetTelnetErrorText(c.code, text), c.result);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(TTavrixPluginTest, TelnetLoginRunsOneSessionOrAnswersSocketFailure) {
  auto owner = MakeRef<TTestOwner>("unix1");
  TTavrixPlugin agent;
  Attach(agent);
  agent.SetOwner(owner.Get());
  agent.SetPort(23);
  agent.SetUserName("root");
  agent.SetPassword("pw");
  m_factory.telnetCode = 0;
  m_factory.telnetOutput = "load 0.5";
  TString output;
  EXPECT_EQ(agent.TelnetLogin("uptime", output), 0);
  EXPECT_EQ(output, "load 0.5");
  EXPECT_EQ(m_recorder.GetCallsStartingWith("telnet: "),
            (Calls{"telnet: prompts", "telnet: execute unix1:23 root uptime"}));

  m_factory.telnetCode = 3;
  EXPECT_EQ(agent.TelnetLogin("uptime", output), 3);
  m_factory.telnetSessionMissing = true;
  EXPECT_EQ(agent.TelnetLogin("uptime", output), 1);
}

// A loopback listener on a free port that sends a banner (or nothing) to the first client.
class TBannerServer {
 public:
  explicit TBannerServer(std::string banner)
      : m_thread([this, banner = std::move(banner)] { m_listener.AcceptAndSend(banner); }) {}
  ~TBannerServer() {
    m_listener.Shutdown();
    m_thread.join();
  }
  uint16_t Port() const { return m_listener.Port(); }

 private:
  TLoopbackListener m_listener;
  std::thread m_thread;
};

TEST_F(TTavrixPluginTest, ConnectAndReadLineReadsTheBanner) {
  // A banner in two segments is read on until its line is complete.
  const std::vector<std::vector<TScriptServer::TStep>> kScripts = {
      {TScriptServer::Send("220 ftp.example ready\r\n")},
      {TScriptServer::Send("22"), TScriptServer::Pause(std::chrono::milliseconds(100)),
       TScriptServer::Send("0 ftp.example ready\r\n")},
  };
  for (const auto& script : kScripts) {
    SCOPED_TRACE(script.size());
    TScriptServer server(script);
    auto owner = MakeRef<TTestOwner>("127.0.0.1");
    TTavrixPlugin agent;
    Attach(agent);
    agent.SetOwner(owner.Get());
    agent.SetPort(server.Port());
    TString text;
    EXPECT_TRUE(agent.ConnectAndReadLine(text));
    EXPECT_EQ(text, "220 ftp.example ready\r\n");
  }
}

TEST_F(TTavrixPluginTest, ConnectAndReadLineGivesUpOnASilentServerWithinTwoSeconds) {
  TBannerServer server("");
  auto owner = MakeRef<TTestOwner>("127.0.0.1");
  TTavrixPlugin agent;
  Attach(agent);
  agent.SetOwner(owner.Get());
  agent.SetPort(server.Port());
  TString text("stale");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(agent.ConnectAndReadLine(text));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(text, "");
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
}

TEST_F(TTavrixPluginTest, ConnectAndReadLineFailsOnARefusedPort) {
  uint16_t port;
  { TBannerServer closed(""); port = closed.Port(); }
  auto owner = MakeRef<TTestOwner>("127.0.0.1");
  TTavrixPlugin agent;
  Attach(agent);
  agent.SetOwner(owner.Get());
  agent.SetPort(port);
  TString text;
  EXPECT_FALSE(agent.ConnectAndReadLine(text));
  TTavrixPlugin ownerless;
  Attach(ownerless);
  EXPECT_FALSE(ownerless.ConnectAndReadLine(text));
}

TEST_F(TTavrixPluginTest, ScriptedAgentFailsAsScripted) {
  TScriptedTestPlugin agent;
  Attach(agent);
  agent.Script({true, false, false});
  EXPECT_TRUE(agent.Test(true));
  EXPECT_FALSE(agent.Test(true));
  EXPECT_FALSE(agent.Test(false));  // a probe test enters nothing
  EXPECT_TRUE(agent.Test(true));
  EXPECT_EQ(agent.GetTestCount(), 3u);
  ASSERT_EQ(agent.GetErrorLogCount(), 1);
  EXPECT_EQ(agent.GetErrorLogEntry(0)->GetMessage(), "Scripted failure 1");
}

// Agent kinds that declare parameter types the test catalogue lacks (it has 2, 3 and 9).
class TUnknownParametersPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TUnknownParametersPlugin, "TTavrixPlugin")

 public:
  TUnknownParametersPlugin() : TTavrixPlugin(kActive) {
    AddStatisticsParameter(200, 0, 0);
    AddStatisticsParameter(201, 0, 0);
    AddStatisticsParameter(200, 0, 1);
  }
};

class TOtherUnknownParameterPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TOtherUnknownParameterPlugin, "TTavrixPlugin")

 public:
  TOtherUnknownParameterPlugin() : TTavrixPlugin(kActive) { AddStatisticsParameter(200, 0, 0); }
};

std::string UnknownTypeLine(const char* kind, int type) {
  return std::string("Agent kind ") + kind + " declares statistics parameter type " +
         std::to_string(type) + ", which the catalogue lacks; its agents go without it";
}

TEST(TTavrixPluginContextTest, AParameterTypeTheCatalogueLacksIsLoggedOncePerKindAndType) {
  TCallRecorder recorder;
  TRecordingCoreFactory factory(recorder);
  const std::unique_ptr<IStatisticsDatabase> database = factory.MakeStatisticsDatabase();
  TFakeAgentContext context;
  context.SetStatisticsDatabase(database.get());
  for (int i = 0; i < 3; ++i) {
    TUnknownParametersPlugin agent;
    agent.SetContext(&context);
    EXPECT_EQ(ParameterIds(agent), (std::vector<int>{3, 2}));
    TOtherUnknownParameterPlugin other;
    other.SetContext(&context);
    EXPECT_EQ(ParameterIds(other), (std::vector<int>{3, 2}));
  }
  EXPECT_EQ(context.GetLogLines(),
            (std::vector<std::string>{UnknownTypeLine("TUnknownParametersPlugin", 200),
                                      UnknownTypeLine("TUnknownParametersPlugin", 201),
                                      UnknownTypeLine("TOtherUnknownParameterPlugin", 200)}));
}

TEST(TTavrixPluginContextTest, WithoutAStatisticsDatabaseNothingIsDeclaredOrLogged) {
  TFakeAgentContext context;
  TUnknownParametersPlugin agent;
  agent.SetContext(&context);
  EXPECT_EQ(agent.GetStatisticsParameterCount(), 0);
  EXPECT_TRUE(context.GetLogLines().empty());
}

TEST(TTavrixPluginContextTest, TheContextGivesTheConnectTimeOutAndTheDefaults) {
  TFakeAgentContext context;
  TTavrixPlugin agent;
  EXPECT_EQ(agent.GetConnectTimeout(), TInitSettings::kDefaultConnectTimeout);
  context.GetSettings().SetConnectTimeout(std::chrono::seconds(4));
  agent.SetContext(&context);
  agent.ApplyContextDefaults();
  EXPECT_EQ(agent.GetConnectTimeout(), std::chrono::seconds(4));
  EXPECT_EQ(agent.GetTestInterval(), context.GetDefaultTestInterval());
  EXPECT_EQ(agent.GetAlarmDelay(), context.GetDefaultAlarmDelay());
  EXPECT_EQ(agent.GetAlarmGeneration(), context.GetDefaultAlarmGeneration());
}

}  // namespace
}  // namespace ov
