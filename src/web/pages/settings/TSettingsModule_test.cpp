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
#include "core/TModel.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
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
  TSettingsModuleTest() : m_module(m_model.Core().GetPageContext(), kShortTimeoutMs) {}

  uint32_t AddList(uint32_t id, const char* name, const char* description) {
    TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
    list->SetId(id);
    list->SetName(name);
    list->SetDescription(description);
    TWriteGuard lists(Core().GetModel().GetActionListStore().GetLock());
    EXPECT_TRUE(lists.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().GetActionListStore().AddActionList(list);
    return id;
  }
  void AddTree(uint32_t id, const char* name, const char* description) {
    TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
    tree->SetId(id);
    tree->SetName(name);
    tree->SetDescription(description);
    TWriteGuard trees(Core().GetModel().GetDependencyTreeStore().GetLock());
    EXPECT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().GetDependencyTreeStore().AddDependencyTree(tree.Get());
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
  EXPECT_EQ(Core().GetModel().GetActionListStore().GetDefaultActionListId(), 9102u);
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
  EXPECT_EQ(Core().GetModel().GetActionListStore().GetDefaultActionListId(), 9102u);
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

// An action of the kind at the position, with its fields set by `fill`.
TRefPtr<TAlarmAction> MakeAction(uint32_t id, uint32_t type, uint32_t position,
                                 const std::function<void(TAlarmAction&)>& fill = {}) {
  TRefPtr<TAlarmAction> action = MakeRef<TAlarmAction>();
  action->SetId(id);
  action->SetType(type);
  action->SetPosition(position);
  if (fill) fill(*action);
  return action;
}

class TActionListOperationsTest : public TSettingsModuleTest {
 protected:
  void AddActions(uint32_t listId, std::initializer_list<TRefPtr<TAlarmAction>> actions) {
    TWriteGuard lists(Core().GetModel().GetActionListStore().GetLock());
    ASSERT_TRUE(lists.Lock(TTavrixCore::kLockTimeoutMs));
    TAlarmActionList* list = Core().GetModel().GetActionListStore().FindActionList(listId);
    ASSERT_NE(list, nullptr);
    for (const TRefPtr<TAlarmAction>& action : actions) list->AddAction(action);
  }
  // The names of the lists in the manager's order.
  std::vector<std::string> ListNames() {
    TNameValueList result;
    TString error;
    EXPECT_TRUE(m_module.GetActionLists(result, -1, error));
    return Column(result, "name");
  }
  std::vector<std::string> View(uint32_t listId, const char* pair) {
    TNameValueList result;
    TString error;
    EXPECT_TRUE(m_module.GetActionListView(listId, result, error)) << error.Str();
    return Column(result, pair);
  }
  uint32_t Create(uint32_t id, const char* name, bool makeDefault = false) {
    TString error;
    EXPECT_TRUE(m_module.CreateActionList(id, name, "", makeDefault, error)) << error.Str();
    return id;
  }
};

// Names that differ only in case compare equal in the sort and keep their creation order.
TEST_F(TActionListOperationsTest, SortIgnoresCase) {
  AddList(9501, "mail", "b");
  AddList(9502, "MAIL", "a");
  AddList(9503, "Alarm", "c");
  static const struct {
    int sortColumn;
    std::vector<std::string> names;
  } kCases[] = {
      {-1, {"mail", "MAIL", "Alarm"}},
      {0, {"Alarm", "mail", "MAIL"}},
      {1, {"MAIL", "mail", "Alarm"}},
      {7, {"Alarm", "mail", "MAIL"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sortColumn);
    TNameValueList result;
    TString error;
    ASSERT_TRUE(m_module.GetActionLists(result, c.sortColumn, error));
    std::vector<std::string> names;
    for (const std::string& name : Column(result, "name")) {
      if (name == "mail" || name == "MAIL" || name == "Alarm") names.push_back(name);
    }
    EXPECT_EQ(names, c.names);
  }
}

// Creating and renaming: the exact-case clash, a list keeping its own name, a list deleted
// behind the form.
TEST_F(TActionListOperationsTest, CreateAndRename) {
  const uint32_t mail = Create(0, "Mail");
  ASSERT_NE(mail, 0u);
  const uint32_t sms = Create(0, "SMS");
  static const struct {
    const char* name;
    uint32_t id;
    const char* listName;
    bool ok;
    const char* error;
  } kCases[] = {
      {"same name, new list", 0, "Mail", false, "Action list with this name already exists"},
      {"other case, new list", 0, "mail", true, ""},
      {"rename to another's name", sms, "Mail", false, "Action list with this name already exists"},
      {"keep own name", mail, "Mail", true, ""},
      {"deleted behind the form", 77777, "Gone", false, "Alarm action list has been deleted"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> before = ListNames();
    uint32_t id = c.id;
    TString error;
    EXPECT_EQ(m_module.CreateActionList(id, c.listName, "changed", false, error), c.ok);
    EXPECT_EQ(error.Str(), c.error);
    if (!c.ok) {
      EXPECT_EQ(ListNames(), before);
      EXPECT_EQ(id, c.id);
      EXPECT_EQ(Core().GetModel().GetActionListStore().FindActionList(77777), nullptr);
    } else if (c.id == 0) {
      EXPECT_NE(id, 0u);
      EXPECT_NE(Core().GetModel().GetActionListStore().FindActionList(id), nullptr);
      EXPECT_EQ(ListNames().size(), before.size() + 1);
    } else {
      EXPECT_EQ(Core().GetModel().GetActionListStore().FindActionList(c.id)->GetDescription().Str(),
                "changed");
    }
  }
  // A rename keeps the id and the place.
  uint32_t id = sms;
  TString error;
  ASSERT_TRUE(m_module.CreateActionList(id, "Text messages", "d", false, error));
  EXPECT_EQ(id, sms);
  EXPECT_EQ(Core().GetModel().GetActionListStore().FindActionList(sms)->GetName().Str(),
            "Text messages");
  EXPECT_TRUE(Core().AreSettingsChanged());
}

// The very first list becomes the default without the flag; later lists take the mark only
// with it, and storing without it never takes the mark away.
TEST_F(TActionListOperationsTest, FirstListBecomesDefault) {
  TModelTestCore model;
  TTavrixCore& core = model.Core();
  TSettingsModule module(core.GetPageContext(), kShortTimeoutMs);
  // A manager fresh from an empty root holds no list until it first validates.
  ASSERT_EQ(core.GetModel().GetActionListStore().GetActionListCount(), 0);
  uint32_t first = 0;
  TString error;
  ASSERT_TRUE(module.CreateActionList(first, "first", "", false, error));
  EXPECT_EQ(core.GetModel().GetActionListStore().GetDefaultActionListId(), first);
  uint32_t second = 0;
  ASSERT_TRUE(module.CreateActionList(second, "second", "", false, error));
  const uint32_t before = core.GetModel().GetActionListStore().GetDefaultActionListId();
  EXPECT_NE(before, second);
  ASSERT_TRUE(module.CreateActionList(second, "second", "", true, error));
  EXPECT_EQ(core.GetModel().GetActionListStore().GetDefaultActionListId(), second);
  ASSERT_TRUE(module.CreateActionList(second, "second", "x", false, error));
  EXPECT_EQ(core.GetModel().GetActionListStore().GetDefaultActionListId(), second);
}

TEST_F(TActionListOperationsTest, NextPosition) {
  const uint32_t empty = AddList(9601, "empty", "");
  const uint32_t full = AddList(9602, "full", "");
  AddActions(full,
             {MakeAction(1, TAlarmAction::kSendMail, 1), MakeAction(2, TAlarmAction::kSendSms, 1),
              MakeAction(3, TAlarmAction::kRebootHost, 4)});
  TString error;
  EXPECT_EQ(m_module.GetNextActionPosition(empty, error), 1u);
  EXPECT_EQ(m_module.GetNextActionPosition(full, error), 5u);
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_EQ(View(empty, "id"), std::vector<std::string>{});
  EXPECT_EQ(m_module.GetNextActionPosition(4242, error), 0u);
  EXPECT_EQ(error.Str(), "Alarm action list has been deleted");
  TNameValueList result;
  EXPECT_FALSE(m_module.GetActionListView(4242, result, error));
  EXPECT_EQ(error.Str(), "Alarm action list has been deleted");
}

// The description beside each kind.
TEST_F(TActionListOperationsTest, Descriptions) {
  const std::string eighty(80, 'x');
  static const struct {
    const char* name;
    uint32_t type;
    std::function<void(TAlarmAction&)> fill;
    std::string description;
  } kCases[] = {
      {"mail to nobody", TAlarmAction::kSendMail, [](TAlarmAction& a) { a.SetMailToGroup(0); },
       " to "},
      {"mail to the operator on duty", TAlarmAction::kSendMail,
       [](TAlarmAction& a) {
         a.SetMailToGroup(0);
         a.SetToOperatorOnDuty(1);
       },
       " to operator on duty"},
      {"short mail to group, duty and extra", TAlarmAction::kSendMail,
       [](TAlarmAction& a) {
         a.SetShortMessage(1);
         a.SetMailToGroup(1);
         a.SetToOperatorOnDuty(1);
         a.SetExtraRecipients("a@b.c");
       },
       " (short) to operator group,operator on duty,a@b.c"},
      {"SMS to group (the mail flag does not count)", TAlarmAction::kSendSms,
       [](TAlarmAction& a) {
         a.SetSmsToGroup(1);
         a.SetMailToGroup(0);
         a.SetShortMessage(1);
       },
       " to operator group"},
      {"PageGate to extra", TAlarmAction::kPageGate,
       [](TAlarmAction& a) {
         a.SetPageGateToGroup(1);
         a.SetPageGateRecipient("pager1");
         a.SetExtraRecipients("ignored");
       },
       " to operator group,pager1"},
      {"net send, user only", TAlarmAction::kNetSend, [](TAlarmAction& a) { a.SetUser("bob"); },
       " to bob"},
      {"net send, host only", TAlarmAction::kNetSend, [](TAlarmAction& a) { a.SetHost("pc7"); },
       " to  at host pc7"},
      {"command", TAlarmAction::kWindowsCommand, [](TAlarmAction& a) { a.SetExecute("/bin/true"); },
       " /bin/true"},
      {"remote command", TAlarmAction::kRemoteCommand,
       [](TAlarmAction& a) { a.SetExecute("reboot"); }, " reboot"},
      {"clear log without host", TAlarmAction::kClearEventLog,
       [](TAlarmAction& a) { a.SetLogName("System"); }, " (System)  on  agent host machine"},
      {"clear log on host", TAlarmAction::kClearEventLog,
       [](TAlarmAction& a) {
         a.SetLogName("App");
         a.SetHost("h1");
       },
       " (App)  on h1"},
      {"service without host", TAlarmAction::kRestartService,
       [](TAlarmAction& a) { a.SetServiceName("cron"); }, " cron on agent host machine"},
      {"service on host", TAlarmAction::kStopService,
       [](TAlarmAction& a) {
         a.SetServiceName("ssh");
         a.SetServiceHost("h2");
       },
       " ssh on h2"},
      {"wake without MAC", TAlarmAction::kWakeOnLan, {}, " to MAC specified in agent host object"},
      {"wake with MAC", TAlarmAction::kWakeOnLan,
       [](TAlarmAction& a) { a.SetMac("00:11:22:33:44:55"); }, " to MAC 00:11:22:33:44:55"},
      {"SNMP set", TAlarmAction::kSnmpSet,
       [](TAlarmAction& a) {
         a.SetSnmpOid("1.3.6");
         a.SetSnmpCommunity("private");
       },
       " on agent host machine, OID: 1.3.6, Community: private"},
      {"reset", TAlarmAction::kListReset, [](TAlarmAction& a) { a.SetExecute("x"); }, ""},
      {"reboot", TAlarmAction::kRebootHost, {}, ""},
      {"ftp", TAlarmAction::kFtpTransfer, {}, ""},
      {"80 characters", TAlarmAction::kWindowsCommand,
       [](TAlarmAction& a) { a.SetExecute(std::string(79, 'x').c_str()); },
       " " + std::string(79, 'x')},
      {"81 characters", TAlarmAction::kWindowsCommand,
       [](TAlarmAction& a) { a.SetExecute(std::string(80, 'x').c_str()); },
       " " + std::string(79, 'x') + "..."},
  };
  uint32_t listId = 9700;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AddList(++listId, c.name, "");
    AddActions(listId, {MakeAction(listId + 10000, c.type, 1, c.fill)});
    EXPECT_EQ(View(listId, "description"), std::vector<std::string>{c.description});
    EXPECT_EQ(View(listId, "type"), std::vector<std::string>{ActionTypeName(c.type).Str()});
    EXPECT_EQ(View(listId, "etype"), std::vector<std::string>{std::to_string(c.type)});
  }
}

// The whole row of one action, pair by pair.
TEST_F(TActionListOperationsTest, ViewRow) {
  const uint32_t listId = AddList(9801, "row", "");
  AddActions(listId, {MakeAction(55, TAlarmAction::kSendMail, 3, [](TAlarmAction& a) {
               a.SetMailToGroup(2);
               a.SetNetFlag(1);
               a.SetSmsToGroup(3);
               a.SetServiceFlag(4);
               a.SetExecute("e");
               a.SetExecuteParameters("p");
               a.SetExtraRecipients("x@y");
               a.SetServiceName("sn");
               a.SetServiceHost("sh");
               a.SetShortMessage(7);
               a.SetFileName("f");
               a.SetLogName("l");
               a.SetToOperatorOnDuty(5);
               a.SetPageGateToGroup(6);
               a.SetMac("m");
               a.SetRetryCount(8);
               a.SetRetryDelay(9);
             })});
  TNameValueList result;
  TString error;
  ASSERT_TRUE(m_module.GetActionListView(listId, result, error));
  ASSERT_EQ(result.GetRecords().GetCount(), 1);
  const TPropertyRecord& row = result.GetRecords().GetAt(0);
  static const char* const kPairs[][2] = {
      {"pos", "3"},
      {"pos_string", "<b>3</b>"},
      {"id", "55"},
      {"etype", "1"},
      {"type", "Send mail"},
      {"description", " (short) to operator group,operator on duty,x@y"},
      {"mailgroup", "2"},
      {"netmsggroup", "1"},
      {"smstogroup", "3"},
      {"restartservice", "4"},
      {"exec", "e"},
      {"execparam", "p"},
      {"extrarecipent", "x@y"},
      {"servicename", "sn"},
      {"servicehost", "sh"},
      {"shortmessage", "1"},
      {"filename", "f"},
      {"logname", "l"},
      {"usesendoperator", "5"},
      {"usesendgroup", "6"},
      {"mac", "m"},
      {"retrycount", "8"},
      {"retrydelay", "9"},
  };
  ASSERT_EQ(row.GetPairCount(), 23);
  for (int i = 0; i < 23; ++i) {
    SCOPED_TRACE(kPairs[i][0]);
    EXPECT_EQ(row.GetPair(i).GetName().Str(), kPairs[i][0]);
    EXPECT_EQ(row.GetPair(i).GetValue().Str(), kPairs[i][1]);
  }
}

// The position texts with a reset at 2 and at 3, and without one.
TEST_F(TActionListOperationsTest, PositionTexts) {
  static const struct {
    const char* name;
    std::vector<uint32_t> positions;  // a reset at `reset` is added besides
    uint32_t reset;
    std::vector<std::string> texts;
  } kCases[] = {
      {"no reset", {1, 2, 2}, 0, {"<b>1</b>", "<b>2</b>", "<b>2</b>"}},
      {"reset at 2", {1, 3}, 2, {"<b>1</b> <i>(3,5,7...)</i>", "<b>2</b> <i>(4,6,8...)</i>", "--"}},
      {"reset at 3",
       {1, 2, 4},
       3,
       {"<b>1</b> <i>(4,7,10...)</i>", "<b>2</b> <i>(5,8,11...)</i>", "<b>3</b> <i>(6,9,12...)</i>",
        "--"}},
  };
  uint32_t listId = 9900;
  uint32_t actionId = 19900;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AddList(++listId, c.name, "");
    for (const uint32_t position : c.positions) {
      AddActions(listId, {MakeAction(++actionId, TAlarmAction::kSendMail, position)});
    }
    if (c.reset != 0) {
      AddActions(listId, {MakeAction(++actionId, TAlarmAction::kListReset, c.reset)});
    }
    EXPECT_EQ(View(listId, "pos_string"), c.texts);
  }
}

// Deleting actions and lists.
TEST_F(TActionListOperationsTest, DeleteActionAndMissingList) {
  const uint32_t listId = AddList(9951, "list", "");
  AddActions(listId,
             {MakeAction(1, TAlarmAction::kSendMail, 1), MakeAction(2, TAlarmAction::kSendSms, 2)});
  static const struct {
    const char* name;
    uint32_t listId;
    uint32_t actionId;
    bool ok;
    const char* error;
    std::vector<std::string> left;
  } kCases[] = {
      {"missing list", 4242, 1, false, "Actionlist has been deleted", {"1", "2"}},
      {"missing action", 9951, 9, false, "Task has been deleted", {"1", "2"}},
      {"first action", 9951, 1, true, "", {"2"}},
      {"again", 9951, 1, false, "Task has been deleted", {"2"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TString error;
    EXPECT_EQ(m_module.DeleteAction(c.listId, c.actionId, error), c.ok);
    EXPECT_EQ(error.Str(), c.error);
    EXPECT_EQ(View(listId, "id"), c.left);
  }
  // A list that is gone already: true, and nothing logged.
  m_model.ClearMessages();
  const std::vector<std::string> before = ListNames();
  TString error;
  EXPECT_TRUE(m_module.DeleteActionList(4242, error));
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_EQ(ListNames(), before);
  EXPECT_EQ(m_model.Messages(), std::vector<std::string>{});
  // The confirmation guard, also for a list without actions.
  const uint32_t empty = AddList(9952, "empty", "");
  ASSERT_TRUE(m_module.MakeDefaultActionList(empty, error));
  EXPECT_FALSE(m_module.CanDeleteActionList(empty, error));
  EXPECT_EQ(error.Str(), "Illegal to remove the default actionlist");
  error = "";
  EXPECT_TRUE(m_module.CanDeleteActionList(listId, error));
  EXPECT_TRUE(error.IsEmpty());
}

// Deleting the default list hands the mark to the first list that remains; objects and
// agents that named the deleted list are repaired; a list that is not the default leaves the
// default alone.
TEST_F(TActionListOperationsTest, DeleteTheDefaultList) {
  const uint32_t first = Create(0, "alpha");
  const uint32_t second = Create(0, "beta");
  const uint32_t third = Create(0, "gamma", true);
  TRefPtr<TTavrixObject> host = m_model.AddObject("host", {"ping"});
  host->SetActionListId(third);
  host->SetRestartListId(third);
  TTavrixPlugin* agent = host->GetAgent(0);
  ASSERT_NE(agent, nullptr);
  agent->SetAlarmListId(third);
  agent->SetRestartListId(second);
  m_model.ClearMessages();

  TString error;
  ASSERT_TRUE(m_module.DeleteActionList(third, error)) << error.Str();
  EXPECT_EQ(Core().GetModel().GetActionListStore().FindActionList(third), nullptr);
  const uint32_t standIn = Core().GetModel().GetActionListStore().GetActionList(0)->GetId();
  EXPECT_EQ(Core().GetModel().GetActionListStore().GetDefaultActionListId(), standIn);
  EXPECT_EQ(host->GetActionListId(), standIn);
  EXPECT_EQ(host->GetRestartListId(), 0u);
  EXPECT_EQ(agent->GetAlarmListId(), 0u);
  EXPECT_EQ(agent->GetRestartListId(), second);
  EXPECT_EQ(m_model.CountMessage("Action list gamma deleted"), 1);
  TNameValueList pairs;
  ASSERT_TRUE(m_module.GetActionList(standIn, pairs, error));
  EXPECT_EQ(pairs.GetPair(3).GetValue().Str(), "1");
  EXPECT_FALSE(m_module.CanDeleteActionList(standIn, error));

  // Not the default: the default stays.
  const uint32_t defaultId = Core().GetModel().GetActionListStore().GetDefaultActionListId();
  const uint32_t other = defaultId == first ? second : first;
  ASSERT_TRUE(m_module.DeleteActionList(other, error));
  EXPECT_EQ(Core().GetModel().GetActionListStore().GetDefaultActionListId(), defaultId);
  EXPECT_TRUE(Core().AreSettingsChanged());
}

// Another user holds the lock past the time-out: the lock message, and nothing changes.
TEST_F(TSettingsModuleTest, LockHeldPastTheTimeOut) {
  AddList(9301, "one", "");
  AddList(9302, "two", "");
  {
    TWriteGuard lists(Core().GetModel().GetActionListStore().GetLock());
    ASSERT_TRUE(lists.Lock(TTavrixCore::kLockTimeoutMs));
    TRefPtr<TAlarmAction> action = MakeRef<TAlarmAction>();
    action->SetId(93011);
    action->SetType(TAlarmAction::kSendMail);
    Core().GetModel().GetActionListStore().FindActionList(9301)->AddAction(action);
  }
  const uint32_t defaultId = Core().GetModel().GetActionListStore().GetDefaultActionListId();
  const int lists = Core().GetModel().GetActionListStore().GetActionListCount();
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
      {"view", TListLocks::kActionLists, THeldLock::TMode::kWrite,
       [](TSettingsModule& m, TNameValueList& r, TString& e) {
         return m.GetActionListView(9301, r, e);
       }},
      {"next position", TListLocks::kActionLists, THeldLock::TMode::kWrite,
       [](TSettingsModule& m, TNameValueList&, TString& e) {
         return m.GetNextActionPosition(9301, e) != 0;
       }},
      {"create", TListLocks::kActionLists, THeldLock::TMode::kRead,
       [](TSettingsModule& m, TNameValueList&, TString& e) {
         uint32_t id = 0;
         return m.CreateActionList(id, "three", "", true, e) || id != 0;
       }},
      {"rename", TListLocks::kActionLists, THeldLock::TMode::kRead,
       [](TSettingsModule& m, TNameValueList&, TString& e) {
         uint32_t id = 9301;
         return m.CreateActionList(id, "renamed", "", true, e);
       }},
      {"delete list, action lists held", TListLocks::kActionLists, THeldLock::TMode::kRead,
       [](TSettingsModule& m, TNameValueList&, TString& e) { return m.DeleteActionList(9301, e); }},
      {"delete list, objects held", TListLocks::kObjects, THeldLock::TMode::kRead,
       [](TSettingsModule& m, TNameValueList&, TString& e) { return m.DeleteActionList(9301, e); }},
      {"delete action", TListLocks::kActionLists, THeldLock::TMode::kRead,
       [](TSettingsModule& m, TNameValueList&, TString& e) {
         return m.DeleteAction(9301, 93011, e);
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
    EXPECT_EQ(Core().GetModel().GetActionListStore().GetDefaultActionListId(), defaultId);
    EXPECT_EQ(Core().GetModel().GetActionListStore().GetActionListCount(), lists);
    EXPECT_EQ(Core().GetModel().GetActionListStore().FindActionList(9301)->GetName().Str(), "one");
    EXPECT_EQ(Core().GetModel().GetActionListStore().FindActionList(9301)->GetActionCount(), 1);
  }
  // The confirmation guard takes no lock.
  {
    THeldLock held(Core().GetModel().GetActionListStore().GetLock());
    TString error;
    EXPECT_TRUE(m_module.CanDeleteActionList(9302, error) || defaultId == 9302);
  }
  // A reader beside another reader goes on.
  THeldLock reader(Core().GetModel().GetActionListStore().GetLock(), THeldLock::TMode::kRead);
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
  TSettingsModule module(core.GetPageContext(), kShortTimeoutMs);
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
  TSettingsModule module(model.Core().GetPageContext());
  EXPECT_EQ(module.GetCurrentTime().GetValue(), 1700000000);
}

// Eight threads dispatch reading and changing requests and call the data operations on the
// one module at once, on the real core model; every answer is one of the expected ones.
TEST_F(TSettingsModuleTest, ManyThreadsReadAndChange) {
  AddList(9401, "one", "");
  AddList(9402, "two", "");
  AddTree(9403, "tree", "");
  TSettingsModule module(Core().GetPageContext());  // the manager's 9000 ms: nobody gives up here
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
          ok = ok && capture.Get("settings.actionlist.xsi", session).status == 200;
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
  const uint32_t defaultId = Core().GetModel().GetActionListStore().GetDefaultActionListId();
  EXPECT_TRUE(defaultId == 9401u || defaultId == 9402u);
}

}  // namespace
}  // namespace ov
