#include "core/TTavrixObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"
#include "testing/TBlockFile.h"
#include "testing/TFakeAgentContext.h"
#include "testing/TModelTestCore.h"
#include "testing/TScriptedTestPlugin.h"

namespace ov {
namespace {

uint32_t Now() { return static_cast<uint32_t>(std::time(nullptr)); }

class TTavrixObjectTest : public ::testing::Test {
 protected:
  // The agents hold their object by reference: every object of a test is emptied at its end,
  // as the manager does when it lets an object go.
  ~TTavrixObjectTest() override {
    for (const TRefPtr<TTavrixObject>& object : m_objects) object->RemoveAllAgents();
  }

  TRefPtr<TTavrixObject> NewObject() {
    m_objects.push_back(MakeRef<TTavrixObject>(&m_model.Core()));
    return m_objects.back();
  }

  // A new agent of a scripted class with a name and id.
  template <typename T = TScriptedTestPlugin>
  static TRefPtr<TTavrixPlugin> MakeAgent(const char* name, uint32_t id) {
    TRefPtr<TTavrixPlugin> agent = MakeRef<T>();
    agent->SetName(name);
    agent->SetId(id);
    return agent;
  }

  static void FillFields(TTavrixObject& object) {
    object.SetName("mail <gw> & relay");
    object.SetDescription("front mail host");
    object.SetMacAddress("00:11:22:33:44:55");
    object.SetId(3301);
    object.SetTemplate(true);
    object.SetActive(false);
    object.SetDestination("10.0.0.25");
    object.SetType(TTavrixObject::kTypeUnix);
    object.SetOperatorGroupId(41);
    object.SetNetworkId(42);
    object.SetActionListId(43);
    object.SetRestartListId(44);
  }

  std::string Save(TTavrixObject& object, const char* name) {
    const std::string path = m_model.Root().File(name);
    WriteBlockFile(path, [&](TDataFile& file) { EXPECT_TRUE(object.SaveSettings(file)); });
    return path;
  }

  TRefPtr<TTavrixObject> Load(const std::string& path) {
    TRefPtr<TTavrixObject> object = NewObject();
    TDataFile file;
    EXPECT_TRUE(OpenBlockFile(file, path, TTavrixObject::kTag));
    object->LoadSettings(file);
    return object;
  }

  // The object keys as the layout has them, by hand.
  static void PutObjectKeys(TDataFile& file, uint32_t actionList, uint32_t restartList) {
    PutText(file, "OBJECT_NAME", "mail <gw> & relay");
    PutText(file, "OBJECT_DESCR", "front mail host");
    PutText(file, "OBJECT_MAC", "00:11:22:33:44:55");
    PutLong(file, "OBJECT_ID", 3301);
    PutByte(file, "OBJECT_TEML", 1);
    PutByte(file, "OBJECT_ACTIVE", 0);
    PutText(file, "OBJECT_DEST", "10.0.0.25");
    PutLong(file, "OBJECT_TYPE", 2);
    PutLong(file, "OBJECT_GROUP", 41);
    PutLong(file, "OBJECT_NWID", 42);
    PutLong(file, "OBJECT_ACTIONL", actionList);
    PutLong(file, "OBJECT_RESTART", restartList);
  }

  static void PutAgent(TDataFile& file, const char* className, TTavrixPlugin* agent) {
    file.BeginEntry("TAVRIX_PLUGIN");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    file.GetFile()->WriteString(TString(className));
    if (agent != nullptr) {
      agent->SaveCommonSettings(&file);
    } else {
      PutText(file, "PLUGIN_NAME", "lost");
    }
    file.EndSubDir();
  }

  TModelTestCore m_model;
  std::vector<TRefPtr<TTavrixObject>> m_objects;
};

TEST_F(TTavrixObjectTest, NewObjectHasTheDefaults) {
  TTavrixObject object;
  EXPECT_EQ(object.GetId(), 0u);
  EXPECT_TRUE(object.IsActive());
  EXPECT_FALSE(object.IsTemplate());
  EXPECT_FALSE(object.IsInMaintenance());
  EXPECT_EQ(object.GetType(), 0u);
  EXPECT_EQ(object.GetNetworkId(), 0u);
  EXPECT_EQ(object.GetOperatorGroupId(), 0u);
  EXPECT_EQ(object.GetActionListId(), 0u);
  EXPECT_EQ(object.GetRestartListId(), 0u);
  EXPECT_EQ(object.GetAgentCount(), 0);
  EXPECT_FALSE(object.IsAutoScanRunning());
  EXPECT_EQ(object.GetAutoScanCounter(), 0u);
}

TEST_F(TTavrixObjectTest, BlockWithAgentsIsWrittenAsLaidOutAndReadBackByteForByte) {
  const TRefPtr<TTavrixObject> object = NewObject();
  FillFields(*object);
  const TRefPtr<TTavrixPlugin> web = MakeAgent("web", 501);
  const TRefPtr<TTavrixPlugin> disk = MakeAgent<TScriptedLocalPlugin>("disk", 502);
  web->SetOwner(object.Get());
  disk->SetOwner(object.Get());
  object->AddAgent(web.Get());
  object->AddAgent(disk.Get());
  const std::string saved = Save(*object, "saved.kvd");

  const std::string expected = m_model.Root().File("expected.kvd");
  WriteBlockFile(expected, [&](TDataFile& file) {
    file.BeginEntry("TAVRIX_OBJECT");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    PutObjectKeys(file, 43, 44);
    PutAgent(file, "TScriptedTestPlugin", web.Get());
    PutAgent(file, "TScriptedLocalPlugin", disk.Get());
    file.EndSubDir();
  });
  EXPECT_EQ(ReadFileBytes(saved), ReadFileBytes(expected));

  const TRefPtr<TTavrixObject> loaded = Load(saved);
  EXPECT_EQ(loaded->GetName(), "mail <gw> & relay");
  EXPECT_EQ(loaded->GetDescription(), "front mail host");
  EXPECT_EQ(loaded->GetMacAddress(), "00:11:22:33:44:55");
  EXPECT_EQ(loaded->GetId(), 3301u);
  EXPECT_TRUE(loaded->IsTemplate());
  EXPECT_FALSE(loaded->IsActive());
  EXPECT_EQ(loaded->GetDestination(), "10.0.0.25");
  EXPECT_EQ(loaded->GetType(), 2u);
  EXPECT_EQ(loaded->GetOperatorGroupId(), 41u);
  EXPECT_EQ(loaded->GetNetworkId(), 42u);
  EXPECT_EQ(loaded->GetActionListId(), 43u);
  EXPECT_EQ(loaded->GetRestartListId(), 44u);
  ASSERT_EQ(loaded->GetAgentCount(), 2);
  EXPECT_STREQ(loaded->GetAgent(0)->GetClassName(), "TScriptedTestPlugin");
  EXPECT_STREQ(loaded->GetAgent(1)->GetClassName(), "TScriptedLocalPlugin");
  EXPECT_EQ(loaded->GetAgent(0)->GetName(), "web");
  EXPECT_EQ(loaded->GetAgent(1)->GetId(), 502u);
  EXPECT_EQ(loaded->GetAgent(0)->GetOwner(), loaded.Get());
  EXPECT_EQ(loaded->GetAgent(1)->GetHostAddress(), "10.0.0.25");

  const std::string again = Save(*loaded, "again.kvd");
  EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(saved));
}

TEST_F(TTavrixObjectTest, LoadEdgeCases) {
  static const struct {
    const char* name;
    uint32_t storedAction;
    uint32_t storedRestart;
    uint32_t action;
    uint32_t restart;
  } kCases[] = {
      {"lists kept", 43, 44, 43, 44},
      {"-1 means no alarm list", 0xFFFFFFFFu, 44, 0, 44},
      {"-1 means no restart list", 43, 0xFFFFFFFFu, 43, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_model.Root().File("case.kvd");
    WriteBlockFile(path, [&](TDataFile& file) {
      file.BeginEntry("TAVRIX_OBJECT");
      file.EndEntry(0, 0);
      file.BeginSubDir();
      PutText(file, "OBJECT_UNKNOWN", "skipped");
      PutObjectKeys(file, c.storedAction, c.storedRestart);
      file.EndSubDir();
    });
    const TRefPtr<TTavrixObject> object = Load(path);
    EXPECT_EQ(object->GetActionListId(), c.action);
    EXPECT_EQ(object->GetRestartListId(), c.restart);
    EXPECT_EQ(object->GetName(), "mail <gw> & relay");
  }
}

TEST_F(TTavrixObjectTest, LoadedIdAboveTheCounterRaisesIt) {
  const uint32_t high = GetIdCounter().GetCurrent() + 5000;
  const std::string path = m_model.Root().File("high.kvd");
  WriteBlockFile(path, [&](TDataFile& file) {
    file.BeginEntry("TAVRIX_OBJECT");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    PutLong(file, "OBJECT_ID", high);
    file.EndSubDir();
  });
  EXPECT_EQ(Load(path)->GetId(), high);
  EXPECT_GT(GetIdCounter().NextId(), high);

  // A block without OBJECT_ID loads with id 0.
  WriteBlockFile(path, [&](TDataFile& file) {
    file.BeginEntry("TAVRIX_OBJECT");
    file.EndEntry(7, 7);
    file.BeginSubDir();
    PutText(file, "OBJECT_NAME", "no id");
    file.EndSubDir();
  });
  EXPECT_EQ(Load(path)->GetId(), 0u);
}

TEST_F(TTavrixObjectTest, UnknownAgentClassIsLoggedOnceAndTheOtherAgentsLoad) {
  const TRefPtr<TTavrixPlugin> first = MakeAgent("first", 601);
  const TRefPtr<TTavrixPlugin> last = MakeAgent<TScriptedLocalPlugin>("last", 603);
  const std::string path = m_model.Root().File("unknown.kvd");
  WriteBlockFile(path, [&](TDataFile& file) {
    file.BeginEntry("TAVRIX_OBJECT");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    PutText(file, "OBJECT_NAME", "before");
    PutAgent(file, "TScriptedTestPlugin", first.Get());
    PutAgent(file, "TNoSuchPlugin", nullptr);
    PutAgent(file, "TScriptedLocalPlugin", last.Get());
    PutText(file, "OBJECT_DEST", "after.example");
    file.EndSubDir();
    // A record after the object is still found at the top level.
    file.BeginEntry("NEXT_RECORD");
    file.EndEntry(0, 0);
  });
  m_model.ClearMessages();
  TRefPtr<TTavrixObject> object = NewObject();
  TDataFile file;
  ASSERT_TRUE(OpenBlockFile(file, path, TTavrixObject::kTag));
  object->LoadSettings(file);
  EXPECT_EQ(file.GetNext(), "NEXT_RECORD");

  ASSERT_EQ(object->GetAgentCount(), 2);
  EXPECT_EQ(object->GetAgent(0)->GetName(), "first");
  EXPECT_EQ(object->GetAgent(1)->GetName(), "last");
  EXPECT_EQ(object->GetName(), "before");
  EXPECT_EQ(object->GetDestination(), "after.example");
  EXPECT_EQ(m_model.Messages(),
            std::vector<std::string>{"Can not create plugin TNoSuchPlugin, unknown type"});

  // The next save no longer holds the lost agent.
  const std::string saved = Save(*object, "resaved.kvd");
  TDataFile reread;
  ASSERT_TRUE(OpenBlockFile(reread, saved, TTavrixObject::kTag));
  const TRefPtr<TTavrixObject> again = NewObject();
  again->LoadSettings(reread);
  EXPECT_EQ(again->GetAgentCount(), 2);
}

TEST_F(TTavrixObjectTest, XmlText) {
  static const struct {
    const char* name;
    const char* description;
    bool maintenance;
    bool withAgent;
    const char* expected;
  } kCases[] = {
      {"host", "   ", false, false,
       "<OBJECT><NAME>host</NAME><ID>77</ID><ADDRESS>a&amp;b</ADDRESS>"
       "<MAINTENANCE>0</MAINTENANCE></OBJECT>"},
      {"host", "  two words  ", true, false,
       "<OBJECT><NAME>host</NAME><ID>77</ID><DESCRIPTION>two words</DESCRIPTION>"
       "<ADDRESS>a&amp;b</ADDRESS><MAINTENANCE>1</MAINTENANCE></OBJECT>"},
      {"<b>&co", "x<y", false, true,
       "<OBJECT><NAME>&lt;b&gt;&amp;co</NAME><ID>77</ID><DESCRIPTION>x&lt;y</DESCRIPTION>"
       "<ADDRESS>a&amp;b</ADDRESS><MAINTENANCE>0</MAINTENANCE>"
       "<AGENT><NAME>ping</NAME><ID>9</ID><TYPE>Scripted</TYPE><STATUS>1</STATUS></AGENT>"
       "</OBJECT>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    const TRefPtr<TTavrixObject> object = NewObject();
    object->SetId(77);
    object->SetName(c.name);
    object->SetDescription(c.description);
    object->SetDestination("a&b");
    object->SetInMaintenance(c.maintenance);
    if (c.withAgent) object->AddAgent(MakeAgent("ping", 9).Get());
    EXPECT_EQ(object->GetXml(), c.expected);
  }
}

TEST_F(TTavrixObjectTest, XmlLeavesTheAgentsOutWhileTheLockIsHeld) {
  // The wait is 9000 ms; a writer that holds the lock meanwhile keeps the agents out.
  const TRefPtr<TTavrixObject> object = NewObject();
  object->SetId(5);
  object->AddAgent(MakeAgent("ping", 9).Get());
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    object->GetLock().WriteLock(TReadWriteLock::kInfinite);
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    object->GetLock().WriteUnlock();
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const TString xml = object->GetXml();
  release = true;
  holder.join();
  EXPECT_EQ(xml, "<OBJECT><NAME></NAME><ID>5</ID><ADDRESS></ADDRESS>"
                 "<MAINTENANCE>0</MAINTENANCE></OBJECT>");
}

TEST_F(TTavrixObjectTest, AgentListOperations) {
  TRefPtr<TTavrixObject> object = NewObject();
  const uint32_t before = Now();
  for (uint32_t id : {11u, 12u, 13u, 14u}) object->AddAgent(MakeAgent("a", id).Get());
  // The first tests are staggered by the manager's start offset.
  for (int i = 0; i < object->GetAgentCount(); ++i) {
    EXPECT_GE(object->GetAgent(i)->GetLastTestTime(), before);
    EXPECT_LE(object->GetAgent(i)->GetLastTestTime(), Now() + 19);
  }
  EXPECT_FALSE(object->RemoveAgent(99));
  EXPECT_EQ(object->GetAgentCount(), 4);
  EXPECT_TRUE(object->RemoveAgent(12));
  EXPECT_EQ(object->FindAgent(12), nullptr);
  ASSERT_TRUE(object->FindAgent(13));
  EXPECT_EQ(object->FindAgent(13)->GetId(), 13u);
  object->RemoveAgentAt(-1);
  ASSERT_EQ(object->GetAgentCount(), 2);
  EXPECT_EQ(object->GetAgent(0)->GetId(), 11u);
  EXPECT_EQ(object->GetAgent(1)->GetId(), 13u);
  TRefPtr<TTavrixPlugin> first = object->RemoveFirstAgent();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetId(), 11u);
  EXPECT_EQ(first->GetRefCount(), 1);  // the list's reference went to the caller
  object->RemoveAgentAt(0);
  EXPECT_EQ(object->RemoveFirstAgent(), nullptr);
}

TEST_F(TTavrixObjectTest, TypeIsSetOnlyWhileUnknown) {
  TTavrixObject object;
  object.SetTypeIfUnset(TTavrixObject::kTypeWindows);
  EXPECT_EQ(object.GetType(), 1u);
  object.SetTypeIfUnset(TTavrixObject::kTypeUnix);
  EXPECT_EQ(object.GetType(), 1u);
}

TEST_F(TTavrixObjectTest, CopyFromMakesFreshAgentsOfTheTarget) {
  const TRefPtr<TTavrixObject> source = NewObject();
  source->AddAgent(MakeAgent("one", 701).Get());
  source->AddAgent(MakeAgent<TScriptedLocalPlugin>("two", 702).Get());
  source->AddAgent(MakeAgent("three", 703).Get());
  TTavrixPlugin* busy = source->GetAgent(0);
  busy->SetStatus(TTavrixPlugin::kStatusAlarm);
  busy->AddError("down");
  busy->SetResultText("timeout");
  busy->SetInDependencyTree(true);
  busy->GetAlarmState().SetAlarmCount(4);

  const TRefPtr<TTavrixObject> target = NewObject();
  const uint32_t counterBefore = GetIdCounter().GetCurrent();
  target->CopyFrom(*source);

  ASSERT_EQ(target->GetAgentCount(), 3);
  const char* names[] = {"one", "two", "three"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TTavrixPlugin* copy = target->GetAgent(i);
    EXPECT_NE(copy, source->GetAgent(i));
    EXPECT_STREQ(copy->GetClassName(), source->GetAgent(i)->GetClassName());
    EXPECT_EQ(copy->GetName(), names[i]);
    EXPECT_GT(copy->GetId(), counterBefore);
    EXPECT_EQ(copy->GetOwner(), target.Get());
    EXPECT_EQ(copy->GetStatus(), TTavrixPlugin::kStatusOk);
    EXPECT_EQ(copy->GetErrorLogCount(), 0);
    EXPECT_EQ(copy->GetResultText(), "");
    EXPECT_FALSE(copy->IsInDependencyTree());
    EXPECT_EQ(copy->GetAlarmCount(), 0u);
    EXPECT_EQ(copy->GetTestThread(), nullptr);
  }
  // The source is unchanged.
  ASSERT_EQ(source->GetAgentCount(), 3);
  EXPECT_EQ(source->GetAgent(0)->GetId(), 701u);
  EXPECT_EQ(busy->GetStatus(), TTavrixPlugin::kStatusAlarm);
  EXPECT_EQ(busy->GetErrorLogCount(), 1);
  EXPECT_TRUE(busy->IsInDependencyTree());
  EXPECT_EQ(busy->GetAlarmCount(), 4u);
}

TEST_F(TTavrixObjectTest, StatisticsGapReachesEveryBoundSeries) {
  const TRefPtr<TTavrixObject> object = NewObject();
  object->AddAgent(MakeAgent("a", 801).Get());
  object->AddAgent(MakeAgent("b", 802).Get());
  m_model.Recorder().Clear();
  object->MarkStatisticsGap();
  int gaps = 0;
  for (const std::string& call : m_model.Recorder().GetCallsStartingWith("series ")) {
    if (call.size() > 7 && call.compare(call.size() - 7, 7, " -10000") == 0) ++gaps;
  }
  // Each agent has its status and test-time series bound.
  EXPECT_EQ(gaps, 4);
}

TEST_F(TTavrixObjectTest, MaintenanceIsLoggedAsAnAgentMessageOfTheObject) {
  const TRefPtr<TTavrixObject> object = NewObject();
  object->SetName("db1");
  object->SetDestination("10.1.1.1");
  object->SetId(901);
  object->AddAgent(MakeAgent("sql", 902).Get());
  m_model.Recorder().Clear();
  object->EnterMaintenance();
  object->ExitMaintenance();
  std::vector<std::string> lines;
  for (const TRefPtr<TLogEntry>& entry : m_model.Core().GetSystemLog().GetLog().GetXmlLog().GetRecentEntries()) {
    if (entry->m_kind != TLogEntry::kAgentMessage) continue;
    EXPECT_EQ(entry->m_objectName, "db1");
    EXPECT_EQ(entry->m_objectAddress, "10.1.1.1");
    EXPECT_EQ(entry->m_agentName, "");
    EXPECT_EQ(entry->m_objectId, 901);
    lines.push_back(entry->m_message.Str());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Entering maintenance mode", "Exits from maintenance mode"}));
  // Entering marks a gap; leaving does not.
  EXPECT_EQ(m_model.Recorder().GetCallsStartingWith("series 902/2: store").size(), 1u);
}

TEST_F(TTavrixObjectTest, AutoScanStartsOnlyWhenIdle) {
  TFakeAgentContext context;
  context.SetObjectScanResult(true);
  TTavrixObject object(&context);
  uint32_t count = 99;
  EXPECT_TRUE(object.StartAutoScanIfIdle(count));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(object.IsAutoScanRunning());
  count = 99;
  EXPECT_TRUE(object.StartAutoScanIfIdle(count));
  EXPECT_EQ(count, object.GetAutoScanCounter());
  EXPECT_EQ(context.GetObjectScanRequests(), 1);

  object.SetAutoScanRunning(false);
  context.SetObjectScanResult(false);
  EXPECT_FALSE(object.StartAutoScanIfIdle(count));
  EXPECT_FALSE(object.IsAutoScanRunning());
  TString message;
  EXPECT_FALSE(object.StartAutoScan(message));
  EXPECT_EQ(message, "Failed to create autoscan thread");
  EXPECT_FALSE(object.IsAutoScanRunning());

  // Without a context no scan starts.
  TTavrixObject alone;
  EXPECT_FALSE(alone.StartAutoScanIfIdle(count));
  alone.SetAutoScanText("3 agents found");
  EXPECT_EQ(alone.GetAutoScanText(), "3 agents found");
}

}  // namespace
}  // namespace ov
