// The object module's agent lists, its look-ups for the pages and its forwarders, on a manager
// with scripted agents in every state (TObjectTestModel).
#include "web/pages/objects/TObjectModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/TAgentValueSet.h"
#include "core/TModel.h"
#include "core/TTavrixObject.h"
#include "foundation/TReadGuard.h"
#include "testing/THeldLock.h"
#include "testing/TObjectTestModel.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;

// Short time-outs: a held lock fails the wait in milliseconds.
constexpr uint32_t kTestTimeoutMs = 100;

class TObjectModuleTest : public ::testing::Test {
 protected:
  TObjectTestModel m_model;
  TObjectModule m_module{m_model.Core().GetPageContext(), kTestTimeoutMs};
};

TEST_F(TObjectModuleTest, AgentListFiltersByStatusMask) {
  static const struct {
    uint32_t mask;
    Names names;
  } kCases[] = {
      {0, {"a_ok", "a_fail", "a_alarm", "a_off", "third", "m_alarm", "m_off", "d_ok", "second",
           "l_fail"}},
      {0x1, {"a_alarm", "m_alarm"}},
      {0x3, {"a_alarm", "a_off", "m_alarm", "m_off"}},
      {0x4, {"a_fail", "l_fail"}},
      {0x5, {"a_fail", "a_alarm", "m_alarm", "l_fail"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mask);
    TNameValueList result;
    TString error;
    ASSERT_TRUE(m_module.GetAgentList(result, c.mask, "", false, -1, true, error));
    EXPECT_EQ(TObjectTestModel::Column(result, "name"), c.names);
    EXPECT_TRUE(error.IsEmpty());
  }
}

TEST_F(TObjectModuleTest, AgentListAddsTheObjectsValues) {
  TNameValueList result;
  TString error;
  ASSERT_TRUE(m_module.GetAgentList(result, 0, "", false, -1, true, error));
  // The list's own pairs follow the agent's template values (which may carry pairs of the
  // same names, such as networkid).
  static const struct {
    const char* agent;
    const char* objectName;
    const char* networkActive;
    const char* statusSort;
    const char* maintenance;
    const char* objectActive;
  } kCases[] = {
      {"a_ok", "alpha", "1", "1", "0", "1"},   {"a_fail", "alpha", "1", "2", "0", "1"},
      {"a_alarm", "alpha", "1", "3", "0", "1"}, {"a_off", "alpha", "1", "10", "0", "1"},
      {"m_alarm", "maint", "1", "20", "1", "1"}, {"m_off", "maint", "1", "20", "1", "1"},
      {"d_ok", "dark", "1", "1", "0", "0"},    {"l_fail", "lost", "0", "2", "0", "1"},
  };
  const Names names = TObjectTestModel::Column(result, "name");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.agent);
    int index = -1;
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == c.agent) index = static_cast<int>(i);
    }
    ASSERT_GE(index, 0);
    const TPropertyRecord& row = result.GetRecords().GetAt(index);
    EXPECT_EQ(TObjectTestModel::LastValue(row, "objectname"), c.objectName);
    EXPECT_EQ(TObjectTestModel::LastValue(row, "networkactive"), c.networkActive);
    EXPECT_EQ(TObjectTestModel::LastValue(row, "status_sort"), c.statusSort);
    EXPECT_EQ(TObjectTestModel::LastValue(row, "objectmaintenance"), c.maintenance);
    EXPECT_EQ(TObjectTestModel::LastValue(row, "objectactive"), c.objectActive);
    EXPECT_EQ(TObjectTestModel::LastValue(row, "hasdependency"), "0");
    const TTavrixObject* object = m_model.Object(c.objectName);
    EXPECT_EQ(TObjectTestModel::LastValue(row, "objectid"), std::to_string(object->GetId()));
    EXPECT_EQ(TObjectTestModel::LastValue(row, "networkid"),
              std::to_string(object->GetNetworkId()));
  }
}

TEST_F(TObjectModuleTest, SortColumnNamesThePairAndHowItCompares) {
  static const struct {
    int column;
    const char* name;
    bool numeric;
  } kCases[] = {
      {-1, "name", false},
      {0, "name", false},
      {1, "parentname", false},
      {2, "status", false},
      {3, "type", false},
      {4, "alarmcount", true},
      {5, "uptime_seconds", true},
      {6, "nextupdate_seconds", true},
      {7, "uptimestat_uptime_percent", true},
      {8, "uptimestat_downtime_percent", true},
      {9, "uptimestat_unknown_percent", true},
      {10, "name", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.column);
    bool numeric = !c.numeric;
    EXPECT_STREQ(TObjectModule::GetSortColumnName(c.column, numeric), c.name);
    EXPECT_EQ(numeric, c.numeric);
  }
}

// Every column sorts the whole list; with the group flag the switched-on agents in alarm, then
// those failed, come first, and an object in maintenance (status_sort 20) never rises.
TEST_F(TObjectModuleTest, SortedAgentListGroupsByStatusSort) {
  static const struct {
    int column;
    bool group;
    Names names;
  } kCases[] = {
      {-1, true, {"a_ok", "a_fail", "a_alarm", "a_off", "third", "m_alarm", "m_off", "d_ok",
                  "second", "l_fail"}},
      {0, false, {"a_alarm", "a_fail", "a_off", "a_ok", "d_ok", "l_fail", "m_alarm", "m_off",
                  "second", "third"}},
      {0, true, {"a_alarm", "a_fail", "l_fail", "a_off", "a_ok", "d_ok", "m_alarm", "m_off",
                 "second", "third"}},
      {1, true, {"a_alarm", "a_fail", "l_fail", "a_ok", "a_off", "third", "d_ok", "second",
                 "m_alarm", "m_off"}},
      {42, true, {"a_alarm", "a_fail", "l_fail", "a_off", "a_ok", "d_ok", "m_alarm", "m_off",
                  "second", "third"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.column);
    TNameValueList result;
    TString error;
    ASSERT_TRUE(m_module.GetAgentList(result, 0, "", false, c.column, c.group, error));
    EXPECT_EQ(TObjectTestModel::Column(result, "name"), c.names);
  }
  // The remaining columns sort the same ten rows, the alarm group first.
  for (int column = 2; column <= 9; ++column) {
    SCOPED_TRACE(column);
    TNameValueList result;
    TString error;
    ASSERT_TRUE(m_module.GetAgentList(result, 0, "", false, column, true, error));
    const Names names = TObjectTestModel::Column(result, "name");
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names[0], "a_alarm");
  }
}

// The rows a page makes while it renders are the records of the list made at once: the same
// agents, in the same order, with the same pairs, for every filter, sort column and grouping.
TEST_F(TObjectModuleTest, AgentListRowsMatchTheAgentList) {
  // The time to the next test and the uptime follow the clock, which moves between the two
  // reads (seen under load): their pairs are compared by name only.
  const auto pairsOf = [](const TPropertyRecord& record) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int p = 0; p < record.GetPairCount(); ++p) {
      const std::string name = record.GetPair(p).GetName().Str();
      const bool clock = name.rfind("nextupdate", 0) == 0 || name.rfind("uptime", 0) == 0;
      pairs.emplace_back(name, clock ? "" : record.GetPair(p).GetValue().Str());
    }
    return pairs;
  };
  const TAgentValueSet values = TAgentValueSet::All();
  for (const uint32_t mask : {0u, 0x1u, 0x4u, 0x5u}) {
    for (int column = -1; column <= 10; ++column) {
      for (const bool group : {false, true}) {
        SCOPED_TRACE(testing::Message() << mask << " " << column << " " << group);
        TNameValueList list;
        TString error;
        ASSERT_TRUE(
            m_module.GetAgentListValues(list, mask, "", false, column, group, values, error));
        std::unique_ptr<TObjectPages::TAgentRows> rows;
        ASSERT_TRUE(
            m_module.GetAgentListRows(rows, mask, "", false, column, group, values, error));
        ASSERT_EQ(rows->GetCount(), list.GetRecords().GetCount());
        for (int r = 0; r < rows->GetCount(); ++r) {
          TPropertyRecord row;
          rows->FillRow(r, row);
          const auto got = pairsOf(row);
          const auto want = pairsOf(list.GetRecords().GetAt(r));
          ASSERT_EQ(got.size(), want.size()) << "row " << r;
          for (size_t p = 0; p < got.size(); ++p) {
            EXPECT_EQ(got[p], want[p]) << "row " << r;
          }
        }
      }
    }
  }
  std::unique_ptr<TObjectPages::TAgentRows> rows;
  TString error;
  EXPECT_FALSE(m_module.GetAgentListRows(rows, 0, "nobody", true, 0, true, values, error));
  EXPECT_EQ(error.Str(), "Failed to find user information");
}

// The typed rows of the agent list page give the values the record rows give under the names
// the page reads (the first pair of a name: an agent's own network state before its
// object's), also for an agent held elsewhere, whose own values are missing.
TEST_F(TObjectModuleTest, AgentListTypedRowsMatchTheRecordRows) {
  const auto text = [](const TPropertyRecord& record, const char* name) {
    const TNameValue* pair = record.FindNth(name, 0);
    return pair != nullptr ? pair->GetValue().Str() : std::string("(none)");
  };
  const auto orNone = [](bool read, const std::string& value) {
    return read ? value : std::string("(none)");
  };
  const TAgentValueSet values =
      TAgentValueSet::Of({"icon", "id", "name", "type", "alarmcount", "uptime", "nextupdate",
                          "status", "active", "networkactive", "networkid"});
  for (const bool held : {false, true}) {
    std::unique_ptr<THeldLock> lock;
    if (held) lock = std::make_unique<THeldLock>(m_model.Agent("a_fail")->GetLock());
    std::unique_ptr<TObjectPages::TAgentRows> rows;
    TString error;
    ASSERT_TRUE(m_module.GetAgentListRows(rows, 0, "", false, -1, true, values, error));
    ASSERT_EQ(rows->GetCount(), 10);
    int unread = 0;
    TObjectPages::TAgentRows::TListRow typed;
    for (int r = 0; r < rows->GetCount(); ++r) {
      SCOPED_TRACE(testing::Message() << "held " << held << " row " << r);
      TPropertyRecord record;
      rows->FillRow(r, record);
      rows->FillListRow(r, typed);
      const auto& agent = typed.agent;
      const bool read = typed.agentRead;
      unread += read ? 0 : 1;
      EXPECT_EQ(orNone(read, agent.icon.Str()), text(record, "icon"));
      EXPECT_EQ(orNone(read, std::to_string(agent.id)), text(record, "id"));
      EXPECT_EQ(orNone(read, agent.name.Str()), text(record, "name"));
      EXPECT_EQ(orNone(read, agent.type.Str()), text(record, "type"));
      EXPECT_EQ(orNone(read, std::to_string(agent.alarmCount)), text(record, "alarmcount"));
      EXPECT_EQ(orNone(read, std::to_string(agent.status)), text(record, "status"));
      EXPECT_EQ(orNone(read, agent.active ? "1" : "0"), text(record, "active"));
      EXPECT_EQ(read ? std::to_string(agent.state.networkActive)
                     : std::string(typed.objectNetworkActive ? "1" : "0"),
                text(record, "networkactive"));
      EXPECT_EQ(read ? std::to_string(agent.state.inactiveNetworkId)
                     : std::to_string(typed.objectNetworkId),
                text(record, "networkid"));
      // The clock moves between the two reads: the texts' presence and form only.
      EXPECT_EQ(read, record.FindNth("uptime", 0) != nullptr);
      EXPECT_EQ(read, record.FindNth("nextupdate", 0) != nullptr);
      if (read && !agent.state.nextUpdate.IsEmpty()) {
        EXPECT_EQ(agent.state.nextUpdate.Str().back(), text(record, "nextupdate").back());
      }
      EXPECT_EQ(std::string(typed.objectName), text(record, "objectname"));
      EXPECT_EQ(std::to_string(typed.objectId), text(record, "objectid"));
      EXPECT_EQ(typed.objectMaintenance ? "1" : "0", text(record, "objectmaintenance"));
      EXPECT_EQ(typed.objectActive ? "1" : "0", text(record, "objectactive"));
    }
    EXPECT_EQ(unread, held ? 1 : 0);
  }
}

// The typed rows read each host's network with the list, once for all its agents: an agent
// whose network is switched off, one whose network no longer exists and one whose host moved
// to another network after the list was read show what the record rows (which look the
// network up per agent) show.
TEST_F(TObjectModuleTest, AgentListTypedRowsReadTheNetworkAsTheRecordRows) {
  m_model.AddHost("gone", 0, "other", {{"g_ok", 1, true}});
  m_model.Object("gone")->SetNetworkId(999998);
  m_model.AddHost("moved", 0, "other", {{"mv_ok", 1, true}});
  const TAgentValueSet values = TAgentValueSet::Of({"name", "networkactive", "networkid"});
  std::unique_ptr<TObjectPages::TAgentRows> rows;
  TString error;
  ASSERT_TRUE(m_module.GetAgentListRows(rows, 0, "", false, -1, true, values, error));
  m_model.Object("moved")->SetNetworkId(m_model.NetworkId(2));
  static const struct {
    const char* agent;
    const char* networkActive;
    int networkIndex;  // the network id the row names: -1 none (0)
  } kCases[] = {
      {"a_ok", "1", -1}, {"l_fail", "0", 2}, {"g_ok", "1", -1}, {"mv_ok", "0", 2},
  };
  TObjectPages::TAgentRows::TListRow typed;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.agent);
    int found = 0;
    for (int r = 0; r < rows->GetCount(); ++r) {
      rows->FillListRow(r, typed);
      if (typed.agent.name.Str() != c.agent) continue;
      ++found;
      TPropertyRecord record;
      rows->FillRow(r, record);
      const std::string networkId =
          c.networkIndex < 0 ? "0" : std::to_string(m_model.NetworkId(c.networkIndex));
      EXPECT_EQ(std::to_string(typed.agent.state.networkActive), c.networkActive);
      EXPECT_EQ(std::to_string(typed.agent.state.inactiveNetworkId), networkId);
      EXPECT_EQ(record.FindNth("networkactive", 0)->GetValue().Str(), c.networkActive);
      EXPECT_EQ(record.FindNth("networkid", 0)->GetValue().Str(), networkId);
    }
    EXPECT_EQ(found, 1);
  }
}

TEST_F(TObjectModuleTest, OwnObjectsOnlyListsTheOperatorsGroups) {
  static const struct {
    const char* login;
    bool own;
    bool ok;
    Names names;
  } kCases[] = {
      {"own", true, true, {"a_ok", "a_fail", "a_alarm", "a_off", "third", "m_alarm", "m_off"}},
      {"other", true, true, {"d_ok", "second", "l_fail"}},
      {"nobody", false, true, {"a_ok", "a_fail", "a_alarm", "a_off", "third", "m_alarm",
                                "m_off", "d_ok", "second", "l_fail"}},
      {"nobody", true, false, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.login) + (c.own ? " own" : ""));
    TNameValueList result;
    TString error;
    EXPECT_EQ(m_module.GetAgentList(result, 0, c.login, c.own, -1, true, error), c.ok);
    EXPECT_EQ(TObjectTestModel::Column(result, "name"), c.names);
    EXPECT_EQ(error.Str(), c.ok ? "" : "Failed to find user information");
    TNameValueList types;
    TString typeError;
    EXPECT_EQ(m_module.GetAgentsByType(types, c.login, c.own, typeError), c.ok);
    EXPECT_EQ(typeError.Str(), c.ok ? "" : "Failed to find user information");
  }
}

TEST_F(TObjectModuleTest, AgentsByTypeKeepTheirNumbersWithGaps) {
  TNameValueList all;
  TString error;
  ASSERT_TRUE(m_module.GetAgentsByType(all, "", false, error));
  std::map<std::string, std::string> typeIds;
  for (int i = 0; i < all.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& kind = all.GetRecords().GetAt(i);
    typeIds[TObjectTestModel::Value(kind, "shortname") + "/" +
            TObjectTestModel::Value(kind, "typeid")] = TObjectTestModel::Value(kind, "typeid");
  }
  // The two scripted classes share their short name, so each lists every scripted agent.
  static const struct {
    const char* login;
    bool own;
    Names kinds;
  } kCases[] = {
      {"", false, {"Scripted", "Scripted", "Second", "Third"}},
      {"own", true, {"Scripted", "Scripted", "Third"}},
      {"other", true, {"Scripted", "Scripted", "Second"}},
  };
  const Names allIds = TObjectTestModel::Column(all, "typeid");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.login);
    TNameValueList result;
    ASSERT_TRUE(m_module.GetAgentsByType(result, c.login, c.own, error));
    Names kinds = TObjectTestModel::Column(result, "shortname");
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, c.kinds);
    // A kind keeps the number it has in the full list.
    for (int i = 0; i < result.GetRecords().GetCount(); ++i) {
      const TPropertyRecord& kind = result.GetRecords().GetAt(i);
      const std::string key = TObjectTestModel::Value(kind, "shortname") + "/" +
                              TObjectTestModel::Value(kind, "typeid");
      EXPECT_EQ(typeIds.count(key), 1u) << key;
    }
  }
  // The operator of group A misses "Second": its number is a gap between the others.
  TNameValueList own;
  ASSERT_TRUE(m_module.GetAgentsByType(own, "own", true, error));
  int second = 0;
  int third = 0;
  for (const std::string& key : [&] {
         Names keys;
         for (const auto& [k, v] : typeIds) keys.push_back(k);
         return keys;
       }()) {
    if (key.rfind("Second/", 0) == 0) second = std::stoi(key.substr(7));
    if (key.rfind("Third/", 0) == 0) third = std::stoi(key.substr(6));
  }
  EXPECT_EQ(third, second + 1);
  for (const std::string& id : TObjectTestModel::Column(own, "typeid")) {
    EXPECT_NE(id, std::to_string(second));
  }
  EXPECT_EQ(allIds.size(), 4u);
}

// A folded kind gets no agent rows but the same kind line as when open: status, flags and the
// summary the tree's kind line shows; the open kinds are as before.
TEST_F(TObjectModuleTest, FoldedKindsGetTheirSummaryWithoutAgentRows) {
  TNameValueList open;
  TString error;
  ASSERT_TRUE(m_module.GetAgentsByType(open, "", false, error));
  std::string scriptedId;
  for (int i = 0; i < open.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& kind = open.GetRecords().GetAt(i);
    if (TObjectTestModel::Value(kind, "shortname") == "Scripted" && scriptedId.empty()) {
      scriptedId = TObjectTestModel::Value(kind, "typeid");
    }
  }
  ASSERT_FALSE(scriptedId.empty());
  TNameValueList folded;
  ASSERT_TRUE(m_module.GetAgentsByType(folded, "", false, error,
                                       [&](int id) { return std::to_string(id) != scriptedId; }));
  ASSERT_EQ(folded.GetRecords().GetCount(), open.GetRecords().GetCount());
  for (int i = 0; i < open.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& a = open.GetRecords().GetAt(i);
    const TPropertyRecord& b = folded.GetRecords().GetAt(i);
    SCOPED_TRACE(TObjectTestModel::Value(a, "shortname") + "/" +
                 TObjectTestModel::Value(a, "typeid"));
    for (const char* name : {"shortname", "typeid", "type_status", "type_disabled", "hasobjects",
                             "agents_worst", "agents_alldeactivated"}) {
      EXPECT_EQ(TObjectTestModel::Value(b, name), TObjectTestModel::Value(a, name)) << name;
    }
    const bool isFolded = TObjectTestModel::Value(a, "typeid") == scriptedId;
    EXPECT_EQ(b.GetChildCount(), isFolded ? 0 : a.GetChildCount());
  }
}

TEST_F(TObjectModuleTest, AgentsByTypeGiveStatusDisabledFlagAndRows) {
  TNameValueList result;
  TString error;
  ASSERT_TRUE(m_module.GetAgentsByType(result, "", false, error));
  static const struct {
    const char* kind;
    const char* status;
    const char* disabled;
    Names agents;
  } kCases[] = {
      // a_alarm counts; m_alarm too (the object's maintenance is not the agent's flag);
      // a_off and m_off are switched off and clear the disabled flag.
      {"Scripted", "3", "0",
       {"a_alarm", "m_alarm", "a_fail", "l_fail", "a_off", "a_ok", "d_ok", "m_off"}},
      {"Second", "1", "1", {"second"}},
      {"Third", "1", "1", {"third"}},
  };
  // Kinds in status-group order: alarm first.
  EXPECT_EQ(TObjectTestModel::Column(result, "shortname")[0], "Scripted");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    for (int i = 0; i < result.GetRecords().GetCount(); ++i) {
      const TPropertyRecord& kind = result.GetRecords().GetAt(i);
      if (TObjectTestModel::Value(kind, "shortname") != c.kind) continue;
      EXPECT_EQ(TObjectTestModel::Value(kind, "type_status"), c.status);
      EXPECT_EQ(TObjectTestModel::Value(kind, "type_disabled"), c.disabled);
      EXPECT_EQ(TObjectTestModel::Value(kind, "hasobjects"), "1");
      EXPECT_EQ(TObjectTestModel::Value(kind, "typeicon"), "sym_test.gif");
      Names agents;
      for (int r = 0; r < kind.GetChildCount(); ++r) {
        agents.push_back(TObjectTestModel::Value(*kind.GetChild(r), "agent_name"));
      }
      EXPECT_EQ(agents, c.agents);
    }
  }
  // One row in full.
  for (int i = 0; i < result.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& kind = result.GetRecords().GetAt(i);
    if (TObjectTestModel::Value(kind, "shortname") != "Second") continue;
    const TPropertyRecord& row = *kind.GetChild(0);
    EXPECT_EQ(TObjectTestModel::Value(row, "object_name"), "dark");
    EXPECT_EQ(TObjectTestModel::Value(row, "object_id"),
              std::to_string(m_model.Object("dark")->GetId()));
    EXPECT_EQ(TObjectTestModel::Value(row, "object_networkid"),
              std::to_string(m_model.NetworkId(0)));
    EXPECT_EQ(TObjectTestModel::Value(row, "object_maintenance"), "0");
    EXPECT_EQ(TObjectTestModel::Value(row, "object_active"), "0");
    EXPECT_EQ(TObjectTestModel::Value(row, "object_networkactive"), "1");
    EXPECT_EQ(TObjectTestModel::Value(row, "agent_id"),
              std::to_string(m_model.AgentId("second")));
    EXPECT_EQ(TObjectTestModel::Value(row, "agent_status"), "1");
    EXPECT_EQ(TObjectTestModel::Value(row, "agent_active"), "1");
    EXPECT_NE(row.FindNth("agent_nextcheck", 0), nullptr);
    EXPECT_NE(row.FindNth("agent_alarmcount", 0), nullptr);
    EXPECT_NE(row.FindNth("agent_testsdone", 0), nullptr);
    EXPECT_NE(row.FindNth("agent_uptime", 0), nullptr);
  }
}

TEST_F(TObjectModuleTest, AgentStatusListLeavesOutAgentsBeingEdited) {
  {
    TWriteGuard own(m_model.Agent("a_fail")->GetLock());
    ASSERT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    m_model.Agent("a_fail")->SetEditLocked(true);
  }
  TNameValueList result;
  TString error;
  ASSERT_TRUE(m_module.GetAgentStatusList(m_model.Object("alpha")->GetId(), result,
                                          TAgentValueSet::All(), error));
  EXPECT_EQ(TObjectTestModel::Column(result, "name"), (Names{"a_alarm", "a_off", "a_ok", "third"}));

  TNameValueList none;
  EXPECT_FALSE(m_module.GetAgentStatusList(999999, none, TAgentValueSet::All(), error));
  EXPECT_EQ(error.Str(), "Object has been deleted");
}

// The rows of two lists, each row as the first value of each name a page reads ("-" where the
// row has none), in list order.
std::vector<Names> ReadValues(const TNameValueList& list, const Names& names) {
  std::vector<Names> rows;
  for (int i = 0; i < list.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& record = list.GetRecords().GetAt(i);
    Names row;
    for (const std::string& name : names) {
      const TNameValue* pair = record.FindNth(name.c_str(), 0);
      row.push_back(pair != nullptr ? pair->GetValue().Str() : "-");
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

TAgentValueSet SetOf(const Names& names) {
  TAgentValueSet set;
  for (const std::string& name : names) set.Add(name);
  return set;
}

// Each list page asks only for the agent values its rows read: what it reads is the same, row
// by row in the same order, as from the full values (the list's own pairs included).
TEST_F(TObjectModuleTest, ListsOfSelectedValuesReadAsTheFullOnes) {
  static const Names kMiniList = {"name", "id", "status", "active", "networkactive",
                                  "networkid", "objectname", "objectid", "objectmaintenance",
                                  "objectactive"};
  static const Names kUptimeList = {
      "id", "name", "objectid", "objectname", "uptimestat_valid", "uptimestat_period_from",
      "uptimestat_period_to", "uptimestat_uptime_percent", "uptimestat_downtime_percent",
      "uptimestat_unknown_percent", "uptimestat_log_period"};
  static const Names kHomeRows = {"icon", "name", "id", "active", "status", "objectname",
                                  "objectid"};
  static const struct {
    const char* page;
    uint32_t mask;
    int sort;
    bool group;
    const Names& names;
  } kCases[] = {
      {"mini list", 0, 0, true, kMiniList},      {"mini list by uptime", 0, 7, true, kMiniList},
      {"uptime list", 0, 7, false, kUptimeList}, {"uptime list by name", 0, 0, false, kUptimeList},
      {"home alarms", 0x5, 0, true, kHomeRows},  {"home switched off", 0x2, 0, true, kHomeRows},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.page);
    TNameValueList full;
    TNameValueList selected;
    TString error;
    ASSERT_TRUE(m_module.GetAgentList(full, c.mask, "", false, c.sort, c.group, error));
    ASSERT_TRUE(m_module.GetAgentListValues(selected, c.mask, "", false, c.sort, c.group,
                                            SetOf(c.names), error));
    ASSERT_GT(full.GetRecords().GetCount(), 0);
    EXPECT_EQ(ReadValues(selected, c.names), ReadValues(full, c.names));
  }
  // The agents of one host: the host page's rows and the dependency form's.
  static const Names kHostRows = {"name",          "nextupdate", "alarmcount", "id",
                                  "type",          "icon",       "status",     "testcompleted",
                                  "active",        "hasfailed",  "uptime"};
  static const Names kDependencyRows = {"hasdependency", "id", "name"};
  for (const Names* names : {&kHostRows, &kDependencyRows}) {
    SCOPED_TRACE(names->front());
    TNameValueList full;
    TNameValueList selected;
    TString error;
    const uint32_t alpha = m_model.Object("alpha")->GetId();
    ASSERT_TRUE(m_module.GetAgentStatusList(alpha, full, TAgentValueSet::All(), error));
    ASSERT_TRUE(m_module.GetAgentStatusList(alpha, selected, SetOf(*names), error));
    ASSERT_GT(full.GetRecords().GetCount(), 1);
    EXPECT_EQ(ReadValues(selected, *names), ReadValues(full, *names));
  }
}

TEST_F(TObjectModuleTest, ObjectAgentListGoesObjectByObject) {
  TPtrArray<uint32_t> ids;
  ids.Add(m_model.AgentId("l_fail"));
  ids.Add(999999);
  ids.Add(m_model.AgentId("d_ok"));
  ids.Add(m_model.AgentId("a_ok"));
  TNameValueList result;
  TString error;
  ASSERT_TRUE(m_module.GetObjectAgentList(ids, result, error));
  EXPECT_EQ(TObjectTestModel::Column(result, "agent_name"), (Names{"a_ok", "d_ok", "l_fail"}));
  EXPECT_EQ(TObjectTestModel::Column(result, "object_name"), (Names{"alpha", "dark", "lost"}));
  EXPECT_EQ(TObjectTestModel::Column(result, "agent_id")[0],
            std::to_string(m_model.AgentId("a_ok")));
  EXPECT_EQ(TObjectTestModel::Column(result, "object_id")[0],
            std::to_string(m_model.Object("alpha")->GetId()));
}

TEST_F(TObjectModuleTest, ObjectNamesByIdFollowTheIdsAndSkipDeletedObjects) {
  TPtrArray<uint32_t> ids;
  ids.Add(m_model.Object("dark")->GetId());
  ids.Add(999999);
  ids.Add(m_model.Object("alpha")->GetId());
  TPropertyRecordList names;
  TString error;
  ASSERT_TRUE(static_cast<IObjectModule&>(m_module).GetObjectNamesById(ids, names, error));
  const auto value = [&](int index, const char* name) {
    TString text;
    names.GetAt(index).GetValue(name, &text);
    return text.Str();
  };
  ASSERT_EQ(names.GetCount(), 2);
  EXPECT_EQ(value(0, "objectname"), "dark");
  EXPECT_EQ(value(1, "objectname"), "alpha");
  EXPECT_EQ(value(1, "objectid"), std::to_string(m_model.Object("alpha")->GetId()));
  EXPECT_EQ(error.Str(), "");

  THeldLock held(m_model.Core().GetModel().GetObjectStore().GetLock());
  TPropertyRecordList none;
  EXPECT_FALSE(m_module.GetObjectNamesById(ids, none, error));
  EXPECT_EQ(error.Str(), TObjectModule::kLocked);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(TObjectModuleTest, OperatorsGroupsAndOwnObjects) {
  TPtrArray<TRefPtr<TOperatorGroup>> groups;
  TString error;
  ASSERT_TRUE(m_module.GetOperatorGroupsOfUser("own", groups, error));
  ASSERT_EQ(groups.GetCount(), 1);
  EXPECT_EQ(groups.GetAt(0)->GetId(), m_model.GroupId("own"));
  EXPECT_FALSE(m_module.GetOperatorGroupsOfUser("nobody", groups, error));
  EXPECT_EQ(error.Str(), "Failed to find user information");

  static const struct {
    const char* login;
    const char* object;
    bool own;
    const char* error;
  } kCases[] = {
      {"own", "alpha", true, ""},
      {"own", "dark", false, ""},
      {"other", "dark", true, ""},
      {"nobody", "alpha", false, "Failed to find user information"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.login) + " " + c.object);
    TString text;
    EXPECT_EQ(m_module.IsObjectOfOperator(m_model.Object(c.object)->GetId(), c.login, text),
              c.own);
    EXPECT_EQ(text.Str(), c.error);
  }
  TString text;
  EXPECT_FALSE(m_module.IsObjectOfOperator(999999, "own", text));
  EXPECT_EQ(text.Str(), "Object has been deleted");
}

TEST_F(TObjectModuleTest, ModelLockHeldPastTheTimeOutFailsEveryOperation) {
  const Names before = [&] {
    TNameValueList result;
    TString error;
    m_module.GetAgentList(result, 0, "", false, -1, true, error);
    return TObjectTestModel::Column(result, "name");
  }();
  {
    THeldLock held(m_model.Core().GetModel().GetObjectStore().GetLock());
    const std::string locked = TObjectModule::kLocked;
    TPtrArray<uint32_t> ids;
    ids.Add(m_model.AgentId("a_ok"));
    const uint32_t alpha = m_model.Object("alpha")->GetId();
    static const char* const kOperations[] = {"GetAgentList", "GetAgentStatusList",
                                              "GetAgentsByType", "GetObjectAgentList",
                                              "IsObjectOfOperator"};
    for (const char* operation : kOperations) {
      SCOPED_TRACE(operation);
      TNameValueList result;
      TString error;
      bool ok = true;
      const std::string name = operation;
      if (name == "GetAgentList") ok = m_module.GetAgentList(result, 0, "own", true, 0, true, error);
      if (name == "GetAgentStatusList") {
        ok = m_module.GetAgentStatusList(alpha, result, TAgentValueSet::All(), error);
      }
      if (name == "GetAgentsByType") ok = m_module.GetAgentsByType(result, "", false, error);
      if (name == "GetObjectAgentList") ok = m_module.GetObjectAgentList(ids, result, error);
      if (name == "IsObjectOfOperator") ok = m_module.IsObjectOfOperator(alpha, "own", error);
      EXPECT_FALSE(ok);
      EXPECT_EQ(error.Str(), locked);
      EXPECT_EQ(result.GetRecords().GetCount(), 0);
      EXPECT_EQ(result.GetPairCount(), 0);
    }
  }
  TNameValueList after;
  TString error;
  ASSERT_TRUE(m_module.GetAgentList(after, 0, "", false, -1, true, error));
  EXPECT_EQ(TObjectTestModel::Column(after, "name"), before);
}

TEST_F(TObjectModuleTest, ObjectLockHeldLeavesTheHostOutOrFailsTheTypeTree) {
  THeldLock held(m_model.Object("maint")->GetLock());
  TNameValueList result;
  TString error;
  ASSERT_TRUE(m_module.GetAgentList(result, 0, "", false, -1, true, error));
  EXPECT_EQ(TObjectTestModel::Column(result, "name"),
            (Names{"a_ok", "a_fail", "a_alarm", "a_off", "third", "d_ok", "second", "l_fail"}));
  TNameValueList types;
  EXPECT_FALSE(m_module.GetAgentsByType(types, "", false, error));
  EXPECT_EQ(error.Str(), TObjectModule::kLocked);
  EXPECT_EQ(types.GetRecords().GetCount(), 0);

  // An agent's lock held leaves only that agent out.
  THeldLock agentHeld(m_model.Agent("a_fail")->GetLock());
  TNameValueList agents;
  ASSERT_TRUE(m_module.GetAgentStatusList(m_model.Object("alpha")->GetId(), agents,
                                          TAgentValueSet::All(), error));
  EXPECT_EQ(TObjectTestModel::Column(agents, "name"), (Names{"a_alarm", "a_off", "a_ok", "third"}));
}

TEST_F(TObjectModuleTest, StartTimeIsTheManagers) {
  EXPECT_EQ(m_module.GetStartTime(), m_model.Core().GetStartTime());
}

// The forwarders hand the other module's answer and text through unchanged.
TEST_F(TObjectModuleTest, ForwardersPassTheOtherModulesAnswer) {
  static const struct {
    const char* name;
    bool ok;
    const char* error;
  } kCases[] = {
      {"found", true, ""},
      {"refused", false, "Alarm action list has been deleted"},
  };
  TCallRecorder& recorder = m_model.Model().Recorder();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_model.Model().Factory().moduleAnswer = {c.ok, c.error, c.name};
    recorder.Clear();
    struct TCall {
      const char* label;
      bool list;
      std::function<bool(TNameValueList&, TString&)> call;
    };
    const TCall calls[] = {
        {"settings module: action lists 0", true,
         [&](TNameValueList& r, TString& e) { return m_module.GetActionLists(r, 0, e); }},
        {"settings module: action list 17", false,
         [&](TNameValueList& r, TString& e) { return m_module.GetActionList(17, r, e); }},
        {"settings module: dependency trees 0", true,
         [&](TNameValueList& r, TString& e) { return m_module.GetDependencyTreeList(r, 0, e); }},
        {"operator module: group 5", false,
         [&](TNameValueList& r, TString& e) { return m_module.GetOperatorGroup(5, r, e); }},
    };
    for (const TCall& call : calls) {
      SCOPED_TRACE(call.label);
      TNameValueList result;
      TString error;
      EXPECT_EQ(call.call(result, error), c.ok);
      EXPECT_EQ(error.Str(), c.error);
      TString name;
      if (call.list) {
        ASSERT_EQ(result.GetRecords().GetCount(), 1);
        result.GetRecords().GetAt(0).GetValue("name", &name);
      } else {
        result.GetValue("name", &name);
      }
      EXPECT_EQ(name.Str(), c.name);
      EXPECT_EQ(recorder.Count(call.label), 1);
    }
  }
}

TEST(TObjectModuleAbsentTest, ForwardersNameTheMissingModule) {
  TTempDir root(true);
  TCallRecorder recorder;
  struct TFactory : TRecordingCoreFactory {
    using TRecordingCoreFactory::TRecordingCoreFactory;
    std::unique_ptr<IOperatorModule> CreateOperatorModule(TTavrixCore&) override {
      return nullptr;
    }
    std::unique_ptr<ISettingsModule> CreateSettingsModule(TTavrixCore&) override {
      return nullptr;
    }
  } factory(recorder);
  TTavrixCore core(factory);
  TObjectModule module(core.GetPageContext(), kTestTimeoutMs);
  static const struct {
    const char* name;
    const char* error;
  } kCases[] = {
      {"GetActionLists", TObjectModule::kNoSettingsModule},
      {"GetActionList", TObjectModule::kNoSettingsModule},
      {"GetDependencyTreeList", TObjectModule::kNoSettingsModule},
      {"GetOperatorGroup", TObjectModule::kNoOperatorModule},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TNameValueList result;
    TString error;
    const std::string name = c.name;
    bool ok = true;
    if (name == "GetActionLists") ok = module.GetActionLists(result, 0, error);
    if (name == "GetActionList") ok = module.GetActionList(1, result, error);
    if (name == "GetDependencyTreeList") ok = module.GetDependencyTreeList(result, 0, error);
    if (name == "GetOperatorGroup") ok = module.GetOperatorGroup(1, result, error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.Str(), c.error);
  }
  core.Shutdown();
}

// Both lists on four threads while another thread adds, removes and re-tests agents: the
// thread-sanitizer pass runs this too.
TEST_F(TObjectModuleTest, ListsRunBesideChangesOfTheModel) {
  TObjectModule module(m_model.Core().GetPageContext(), TTavrixCore::kLockTimeoutMs);
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      while (!stop) {
        TNameValueList result;
        TString error;
        const bool ok = t % 2 == 0
                            ? module.GetAgentList(result, 0, "own", t == 2, 0, true, error)
                            : module.GetAgentsByType(result, "other", t == 3, error);
        if (!ok) ++failures;
      }
    });
  }
  TTavrixCore& core = m_model.Core();
  TTavrixObject* alpha = m_model.Object("alpha");
  TTavrixPlugin* retested = m_model.Agent("a_ok");
  for (int round = 0; round < 40; ++round) {
    TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
    agent->SetName(TString::Formatted("extra%d", round));
    ASSERT_TRUE(core.GetModel().GetObjectStore().TestObject(alpha, agent.Get()));
    {
      TWriteGuard own(retested->GetLock());
      ASSERT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
      retested->SetStatus(1 + round % 3);
      retested->SetActive(round % 4 != 0);
    }
    ASSERT_TRUE(core.GetModel().RemoveAgent(alpha->GetId(), agent->GetId()));
  }
  stop = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace ov
