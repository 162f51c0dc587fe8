// The settings module's data operations on the real core model: the action-list and
// dependency-tree lists the object pages read through it, the default list, a lock held by
// another user past the time-out, the forwarders to the other page modules, and many threads
// reading and changing at once.
#include "web/pages/settings/TSettingsModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/IObjectModule.h"
#include "core/IOperatorModule.h"
#include "core/IReportModule.h"
#include "foundation/TWriteGuard.h"
#include "testing/THeldLock.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"

namespace ov {
namespace {

constexpr uint32_t kShortTimeoutMs = 20;

// The records' values of one pair, in order.
std::vector<std::string> Column(const TNameValueList& result, const char* name) {
  std::vector<std::string> values;
  for (int i = 0; i < result.GetRecords().GetCount(); ++i) {
    TString value;
    result.GetRecords().GetAt(i).GetValue(name, &value);
    values.push_back(value.Str());
  }
  return values;
}

class TSettingsModuleTest : public ::testing::Test {
 protected:
  TSettingsModuleTest() : m_module(m_model.Core(), kShortTimeoutMs) {}

  uint32_t AddList(uint32_t id, const char* name, const char* description) {
    TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
    list->SetId(id);
    list->SetName(name);
    list->SetDescription(description);
    TWriteGuard lists(Core().GetActionListLock());
    EXPECT_TRUE(lists.Lock(TTavrixCore::kLockTimeoutMs));
    Core().AddActionList(list);
    return id;
  }
  void AddTree(uint32_t id, const char* name, const char* description) {
    TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
    tree->SetId(id);
    tree->SetName(name);
    tree->SetDescription(description);
    TWriteGuard trees(Core().GetDependencyTreeLock());
    EXPECT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
    Core().AddDependencyTree(tree.Get());
  }
  // The lists before the test's own (the manager may make a default one).
  int ListCount() {
    TNameValueList result;
    TString error;
    EXPECT_TRUE(m_module.GetActionLists(result, -1, error));
    return result.GetRecords().GetCount();
  }

  TTavrixCore& Core() { return m_model.Core(); }

  TModelTestCore m_model;
  TSettingsModule m_module;
};

TEST_F(TSettingsModuleTest, ActionListsInEachOrder) {
  const int before = ListCount();
  AddList(9001, "beta", "Zulu");
  AddList(9002, "Alpha", "yankee");
  AddList(9003, "gamma", "X-ray");
  static const struct {
    int sortColumn;
    std::vector<std::string> names;
  } kCases[] = {
      {-1, {"beta", "Alpha", "gamma"}},
      {0, {"Alpha", "beta", "gamma"}},
      {1, {"gamma", "Alpha", "beta"}},
      {7, {"Alpha", "beta", "gamma"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sortColumn);
    TNameValueList result;
    TString error;
    ASSERT_TRUE(m_module.GetActionLists(result, c.sortColumn, error));
    std::vector<std::string> names;
    for (const std::string& name : Column(result, "name")) {
      if (name == "beta" || name == "Alpha" || name == "gamma") names.push_back(name);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(result.GetRecords().GetCount(), before + 3);
  }
  // The pairs of one row, in their order.
  TNameValueList result;
  TString error;
  ASSERT_TRUE(m_module.GetActionLists(result, -1, error));
  const TPropertyRecord& row = result.GetRecords().GetAt(before);
  ASSERT_EQ(row.GetPairCount(), 4);
  EXPECT_EQ(row.GetPair(0).GetName().Str(), "name");
  EXPECT_EQ(row.GetPair(1).GetName().Str(), "default");
  EXPECT_EQ(row.GetPair(2).GetName().Str(), "description");
  EXPECT_EQ(row.GetPair(3).GetName().Str(), "id");
  EXPECT_EQ(row.GetPair(3).GetValue().Str(), "9001");
}

TEST_F(TSettingsModuleTest, OneActionListAndTheDefault) {
  AddList(9101, "first", "one");
  AddList(9102, "<second>", "two & more");
  TString error;
  ASSERT_TRUE(m_module.MakeDefaultActionList(9102, error)) << error.Str();
  EXPECT_EQ(Core().GetDefaultActionListId(), 9102u);
  EXPECT_TRUE(Core().AreSettingsChanged());

  TNameValueList pairs;
  ASSERT_TRUE(m_module.GetActionList(9102, pairs, error));
  ASSERT_EQ(pairs.GetPairCount(), 4);
  static const char* const kPairs[][2] = {
      {"id", "9102"}, {"name", "<second>"}, {"description", "two & more"}, {"default", "1"}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kPairs[i][0]);
    EXPECT_EQ(pairs.GetPair(i).GetName().Str(), kPairs[i][0]);
    EXPECT_EQ(pairs.GetPair(i).GetValue().Str(), kPairs[i][1]);  // as stored, not escaped
  }
  TNameValueList other;
  ASSERT_TRUE(m_module.GetActionList(9101, other, error));
  EXPECT_EQ(other.GetPair(3).GetValue().Str(), "0");

  error = "";
  EXPECT_FALSE(m_module.GetActionList(4242, pairs, error));
  EXPECT_EQ(error.Str(), "Alarm action list has been deleted");
  EXPECT_FALSE(m_module.MakeDefaultActionList(4242, error));
  EXPECT_EQ(error.Str(), "Actionlist has been deleted");
  EXPECT_EQ(Core().GetDefaultActionListId(), 9102u);
}

TEST_F(TSettingsModuleTest, DependencyTrees) {
  AddTree(9201, "north", "b");
  AddTree(9202, "East", "a");
  static const struct {
    int sortColumn;
    std::vector<std::string> names;
  } kCases[] = {{-1, {"north", "East"}}, {0, {"East", "north"}}, {1, {"East", "north"}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sortColumn);
    TNameValueList result;
    TString error;
    ASSERT_TRUE(m_module.GetDependencyTreeList(result, c.sortColumn, error));
    EXPECT_EQ(Column(result, "name"), c.names);
  }
  TNameValueList result;
  TString error;
  ASSERT_TRUE(m_module.GetDependencyTreeList(result, -1, error));
  EXPECT_EQ(Column(result, "id"), (std::vector<std::string>{"9201", "9202"}));
  EXPECT_EQ(Column(result, "description"), (std::vector<std::string>{"b", "a"}));
}

// Another user holds the lock past the time-out: the lock message, and nothing changes.
TEST_F(TSettingsModuleTest, LockHeldPastTheTimeOut) {
  AddList(9301, "one", "");
  AddList(9302, "two", "");
  const uint32_t defaultId = Core().GetDefaultActionListId();
  const std::string locked =
      "This function is currently locked by another user. Try again in a few moments";
  static const struct {
    const char* name;
    TListLocks::TLock lock;
    THeldLock::TMode mode;
    std::function<bool(TSettingsModule&, TNameValueList&, TString&)> call;
  } kCases[] = {
      {"action lists", TListLocks::kActionLists, THeldLock::TMode::kWrite,
       [](TSettingsModule& m, TNameValueList& r, TString& e) { return m.GetActionLists(r, 0, e); }},
      {"action list", TListLocks::kActionLists, THeldLock::TMode::kWrite,
       [](TSettingsModule& m, TNameValueList& r, TString& e) {
         return m.GetActionList(9301, r, e);
       }},
      {"make default, writer", TListLocks::kActionLists, THeldLock::TMode::kWrite,
       [](TSettingsModule& m, TNameValueList&, TString& e) {
         return m.MakeDefaultActionList(9302, e);
       }},
      {"make default, reader", TListLocks::kActionLists, THeldLock::TMode::kRead,
       [](TSettingsModule& m, TNameValueList&, TString& e) {
         return m.MakeDefaultActionList(9302, e);
       }},
      {"trees", TListLocks::kDependencyTrees, THeldLock::TMode::kWrite,
       [](TSettingsModule& m, TNameValueList& r, TString& e) {
         return m.GetDependencyTreeList(r, 0, e);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    THeldLock held(Core().GetListLocks().Get(c.lock), c.mode);
    TNameValueList result;
    TString error;
    EXPECT_FALSE(c.call(m_module, result, error));
    EXPECT_EQ(error.Str(), locked);
    EXPECT_EQ(result.GetRecords().GetCount(), 0);
    EXPECT_EQ(result.GetPairCount(), 0);
    EXPECT_EQ(Core().GetDefaultActionListId(), defaultId);
  }
  // A reader beside another reader goes on.
  THeldLock reader(Core().GetActionListLock(), THeldLock::TMode::kRead);
  TNameValueList result;
  TString error;
  EXPECT_TRUE(m_module.GetActionLists(result, 0, error));
}

// The forwarders hand the call to the other module and answer what it answers; an operation
// the target module does not serve yet answers false with the text naming that module.
TEST_F(TSettingsModuleTest, Forwarders) {
  m_model.Factory().objectNamesById[5] = "router";
  TPtrArray<uint32_t> ids;
  ids.Add(5);
  ids.Add(6);
  TPropertyRecordList names;
  TString error;
  ASSERT_TRUE(m_module.GetObjectNamesById(ids, names, error));
  ASSERT_EQ(names.GetCount(), 1);
  TString name;
  names.GetAt(0).GetValue("objectname", &name);
  EXPECT_EQ(name.Str(), "router");
  m_model.Factory().objectNamesLocked = true;
  EXPECT_FALSE(m_module.GetObjectNamesById(ids, names, error));
  EXPECT_EQ(error.Str(),
            "This function is currently locked by another user. Try again in a few moments");

  const std::string object = IObjectModule::kNotAvailable;
  const std::string report = IReportModule::kNotAvailable;
  const std::string op = IOperatorModule::kNotAvailable;
  EXPECT_EQ(object, "The object module is not available");
  EXPECT_EQ(report, "The report module is not available");
  EXPECT_EQ(op, "The operator module is not available");
  const struct {
    const char* name;
    const std::string& text;
    bool answer;
    std::function<bool(TSettingsModule&, TNameValueList&, TString&)> call;
  } kCases[] = {
      {"report list", report, false,
       [](TSettingsModule& m, TNameValueList& r, TString& e) { return m.GetReportList(r, e); }},
      {"graph inputs", report, false,
       [](TSettingsModule& m, TNameValueList& r, TString& e) {
         return m.GetGraphInputList(r, e, 0, 1);
       }},
      {"operators", op, false,
       [](TSettingsModule& m, TNameValueList& r, TString& e) { return m.GetOperatorList(r, e); }},
      {"groups", op, false,
       [](TSettingsModule& m, TNameValueList& r, TString& e) { return m.GetGroupList(r, e); }},
      {"agents", object, false,
       [](TSettingsModule& m, TNameValueList& r, TString& e) {
         return m.GetAgentList(r, 0, 1, "admin", false, false, e);
       }},
      // The one operation that answers true for a failure.
      {"objects", object, true,
       [](TSettingsModule& m, TNameValueList& r, TString& e) {
         return m.GetObjectList(r, "admin", false, 0, 0, e);
       }},
      {"networks", object, false,
       [](TSettingsModule& m, TNameValueList& r, TString& e) { return m.GetNetworkList(r, 1, e); }},
      {"object descriptions", object, false,
       [](TSettingsModule& m, TNameValueList& r, TString& e) {
         return m.GetObjectDescriptionList(r, e);
       }},
      {"object agents", object, false,
       [](TSettingsModule& m, TNameValueList& r, TString& e) {
         TPtrArray<uint32_t> agents;
         agents.Add(3);
         return m.GetObjectAgentList(agents, r, e);
       }},
      {"delete objects", object, false,
       [](TSettingsModule& m, TNameValueList&, TString& e) {
         return m.DeleteObjectsAndAgents("1,2", "", "admin", 0x40, false, e);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TNameValueList result;
    TString text;
    EXPECT_EQ(c.call(m_module, result, text), c.answer);
    EXPECT_EQ(text.Str(), c.text);
  }
}

// Without the other modules at all the forwarders say which one is missing.
TEST(TSettingsModuleAloneTest, ForwardersWithoutModules) {
  class TNoModules : public TRecordingCoreFactory {
   public:
    using TRecordingCoreFactory::TRecordingCoreFactory;
    std::unique_ptr<IObjectModule> CreateObjectModule(TTavrixCore&) override { return nullptr; }
    std::unique_ptr<IOperatorModule> CreateOperatorModule(TTavrixCore&) override { return nullptr; }
    std::unique_ptr<IReportModule> CreateReportModule(TTavrixCore&) override { return nullptr; }
  };
  TTempDir root(true);
  TCallRecorder recorder;
  TNoModules factory(recorder);
  TTavrixCore core(factory);
  TSettingsModule module(core, kShortTimeoutMs);
  TNameValueList result;
  TString error;
  TPtrArray<uint32_t> ids;
  TPropertyRecordList names;
  EXPECT_FALSE(module.GetObjectNamesById(ids, names, error));
  EXPECT_EQ(error.Str(), "The object module is not available");
  EXPECT_TRUE(module.GetObjectList(result, "admin", false, 0, 0, error));
  EXPECT_EQ(error.Str(), "The object module is not available");
  EXPECT_FALSE(module.GetReportList(result, error));
  EXPECT_EQ(error.Str(), "The report module is not available");
  EXPECT_FALSE(module.GetGroupList(result, error));
  EXPECT_EQ(error.Str(), "The operator module is not available");
  core.Shutdown();
}

// The manager's clock is the pages' "now".
TEST(TSettingsModuleClockTest, NowIsTheManagersClock) {
  TModelTestCore model(TModelTestCore::TOptions{true, true, false});
  model.Clock().Set(1700000000);
  TSettingsModule module(model.Core());
  EXPECT_EQ(module.GetCurrentTime().GetValue(), 1700000000);
}

// Eight threads dispatch reading and changing requests and call the data operations on the
// one module at once, on the real core model; every answer is one of the expected ones.
TEST_F(TSettingsModuleTest, ManyThreadsReadAndChange) {
  AddList(9401, "one", "");
  AddList(9402, "two", "");
  AddTree(9403, "tree", "");
  TSettingsModule module(Core());  // the manager's 9000 ms: nobody gives up here
  TPageCapture capture;
  capture.SetSettingsModule(&module);
  capture.AddOperator("admin", "pw", 0xFFFFF);
  const std::string session = capture.LogIn("admin", "pw");
  ASSERT_FALSE(session.empty());
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        TNameValueList result;
        TString error;
        bool ok = true;
        if (t % 2 == 0) {
          ok = ok && module.GetActionLists(result, i % 3 - 1, error);
          ok = ok && module.GetActionList(9401, result, error);
          ok = ok && module.GetDependencyTreeList(result, 0, error);
          ok = ok && capture.Get("settings.actionlist.xsi", session).status == 404;
        } else {
          ok = ok && module.MakeDefaultActionList(i % 2 == 0 ? 9401 : 9402, error);
          ok = ok && capture.Get("settings.tavrix_store.xsi?btnCancel=1", session).location ==
                         "index.xsi";
          ok = ok &&
               capture.Post("settings.newaction2.xsi", "listid=4&btnCancel=1", session).location ==
                   "settings.actionlist_edit.xsi?listid=4";
        }
        if (!ok) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  const uint32_t defaultId = Core().GetDefaultActionListId();
  EXPECT_TRUE(defaultId == 9401u || defaultId == 9402u);
}

}  // namespace
}  // namespace ov
