// Writes settings.kvd into the current folder (a test's root folder, with its init.cfg) through
// the manager's own save, from a short JSON text read from the file named by the first
// argument (or standard input):
//   {"networks": [{"name": "lan", "active": true}],
//    "groups": [{"name": "ops", "operators": ["anna"]}],
//    "operators": [{"name": "anna", "password": "pw", "rights": 256, "mail": "a@b",
//                   "quicklogin": true}],
//    "hosts": [{"name": "web1", "address": "127.0.0.1", "network": "lan", "group": "ops",
//               "active": true, "maintenance": false,
//               "agents": [{"kind": "TSMTPPlugin", "name": "smtp", "active": true,
//                           "uptime": [99.5, 0.5, 0, 99.5, 0.5, 0],
//                           "uptimeperiod": [1700000000, 1700086400],
//                           "port": 25, "interval": 60, "alarmgeneration": 3}]}],
//    "actionlists": [{"name": "mail", "default": true, "actions": [{"type": 0}]}],
//    "reports": [{"name": "Links", "graphs": [{"host": "web1", "agent": "smtp",
//                                              "width": 600, "height": 200}]}],
//    "smtp": "127.0.0.1"}
// An agent's "testtimes": N stores N test times, one every ten minutes up to now, into the
// statistics folder; a report's graphs chart an agent's test times over the last two days.
// For every operator with "quicklogin" it makes a quick-login key and prints
// "key <name> <key>" on a line of its own. Exit status 0 on success, 1 with a message on
// standard error otherwise (malformed JSON, an unknown kind, network, group or operator).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "agents/BuiltAgentClasses.h"
#include "core/TAgentRegistry.h"
#include "core/TCoreFactory.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TIdCounter.h"
#include "foundation/TWriteGuard.h"
#include "model/TAlarmAction.h"
#include "model/TAlarmActionList.h"
#include "model/TReport.h"
#include "model/TReportTemplate.h"
#include "statistics/TStatisticsDatabase.h"

namespace {

// A small JSON value and reader: enough for the fixture's own texts, and refusing anything
// malformed with a message rather than guessing.
struct TJson {
  enum TKind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<TJson> items;
  // An object's members: names and values side by side (a pair would need TJson complete).
  std::vector<std::string> memberNames;
  std::vector<TJson> memberValues;

  const TJson* Find(const std::string& name) const {
    for (size_t i = 0; i < memberNames.size(); ++i) {
      const std::string& key = memberNames[i];
      const TJson& value = memberValues[i];
      if (key == name) return &value;
    }
    return nullptr;
  }
  std::string String(const std::string& name, const std::string& fallback = "") const {
    const TJson* v = Find(name);
    if (v == nullptr) return fallback;
    if (v->kind != kString) throw std::runtime_error("\"" + name + "\" is not a text");
    return v->text;
  }
  double Number(const std::string& name, double fallback = 0) const {
    const TJson* v = Find(name);
    if (v == nullptr) return fallback;
    if (v->kind != kNumber) throw std::runtime_error("\"" + name + "\" is not a number");
    return v->number;
  }
  bool Bool(const std::string& name, bool fallback) const {
    const TJson* v = Find(name);
    if (v == nullptr) return fallback;
    if (v->kind != kBool) throw std::runtime_error("\"" + name + "\" is not true or false");
    return v->boolean;
  }
  const std::vector<TJson>& Array(const std::string& name) const {
    static const std::vector<TJson> kNone;
    const TJson* v = Find(name);
    if (v == nullptr) return kNone;
    if (v->kind != kArray) throw std::runtime_error("\"" + name + "\" is not a list");
    return v->items;
  }
};

class TJsonReader {
 public:
  explicit TJsonReader(const std::string& text) : m_text(text) {}
  TJson ReadDocument() {
    TJson value = Read(0);
    Blanks();
    if (m_pos != m_text.size()) Fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(m_pos));
  }
  void Blanks() {
    while (m_pos < m_text.size() && std::string(" \t\r\n").find(m_text[m_pos]) != std::string::npos) ++m_pos;
  }
  bool Take(char c) {
    Blanks();
    if (m_pos < m_text.size() && m_text[m_pos] == c) {
      ++m_pos;
      return true;
    }
    return false;
  }
  bool Word(const char* word) {
    const std::string w(word);
    if (m_text.compare(m_pos, w.size(), w) != 0) return false;
    m_pos += w.size();
    return true;
  }
  std::string ReadString() {
    if (!Take('"')) Fail("a text expected");
    std::string out;
    while (true) {
      if (m_pos >= m_text.size()) Fail("unterminated text");
      const char c = m_text[m_pos++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a text");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (m_pos >= m_text.size()) Fail("unterminated escape");
      const char e = m_text[m_pos++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        default: Fail("unsupported escape");
      }
    }
  }
  TJson Read(int depth) {
    if (depth > 32) Fail("nesting too deep");
    Blanks();
    if (m_pos >= m_text.size()) Fail("a value expected");
    TJson value;
    const char c = m_text[m_pos];
    if (c == '{') {
      ++m_pos;
      value.kind = TJson::kObject;
      if (Take('}')) return value;
      do {
        Blanks();
        std::string key = ReadString();
        if (!Take(':')) Fail("':' expected");
        value.memberNames.push_back(std::move(key));
        value.memberValues.push_back(Read(depth + 1));
      } while (Take(','));
      if (!Take('}')) Fail("'}' expected");
    } else if (c == '[') {
      ++m_pos;
      value.kind = TJson::kArray;
      if (Take(']')) return value;
      do {
        value.items.push_back(Read(depth + 1));
      } while (Take(','));
      if (!Take(']')) Fail("']' expected");
    } else if (c == '"') {
      value.kind = TJson::kString;
      value.text = ReadString();
    } else if (Word("true")) {
      value.kind = TJson::kBool;
      value.boolean = true;
    } else if (Word("false")) {
      value.kind = TJson::kBool;
    } else if (Word("null")) {
    } else {
      const char* start = m_text.c_str() + m_pos;
      char* end = nullptr;
      value.number = std::strtod(start, &end);
      if (end == start) Fail("a value expected");
      value.kind = TJson::kNumber;
      m_pos += static_cast<size_t>(end - start);
    }
    return value;
  }

  const std::string& m_text;
  size_t m_pos = 0;
};

using namespace ov;

// The agent's test times, one every ten minutes up to now, written to the statistics folder.
void StoreTestTimes(TTavrixCore& core, uint32_t agentId, int count) {
  TStatisticsDatabase database(core.GetStatisticsContext());
  database.BuildParameterCatalogue();
  if (!database.Open(core.GetStatisticsFolder())) throw std::runtime_error("statistics not opened");
  TRefPtr<IStatisticsCollection> values =
      database.GetCollection(agentId, IStatisticsDatabase::kTestTimeType);
  if (!values) throw std::runtime_error("no statistics collection");
  // As the agent's stored test-time parameter opens it.
  values->SetStorageOpen(true);
  const int64_t now = core.NowSeconds();
  for (int i = count; i >= 1; --i) {
    values->StoreValue(now - 600 * i, static_cast<float>(20 + (i * 7) % 30));
  }
  if (!database.WriteOut(core.GetStatisticsFolder())) throw std::runtime_error("statistics not written");
}

// One report per entry, each graph charting an agent's test times of the last two days.
void AddReports(TTavrixCore& core, const TJson& doc,
                const std::map<std::string, std::pair<uint32_t, uint32_t>>& agentIds) {
  if (doc.Array("reports").empty()) return;
  TWriteGuard reports(core.GetModel().GetReportStore().GetLock());
  reports.Lock(TReadWriteLock::kInfinite);
  TRefPtr<TReportTemplate> look = MakeRef<TReportTemplate>();
  look->SetName("Fixture template");
  look->SetSchemeId(1);
  look->SetHeader("Fixture report");
  core.GetModel().GetReportStore().AddReportTemplate(look);
  for (const TJson& r : doc.Array("reports")) {
    TRefPtr<TReport> report = MakeRef<TReport>();
    report->SetName(TString(r.String("name")));
    report->SetTemplateId(look->GetId());
    for (const TJson& g : r.Array("graphs")) {
      const auto it = agentIds.find(g.String("host") + "/" + g.String("agent"));
      if (it == agentIds.end()) throw std::runtime_error("unknown agent " + g.String("agent"));
      TRefPtr<TReportGraph> graph = MakeRef<TReportGraph>();
      graph->SetPeriod(TReportGraph::kLastDays);
      graph->SetPeriodFrom("2");
      graph->SetFlags(0x01 | 0x02);  // the legend and the average line
      graph->SetHeading(TString(g.String("agent", "Test time")));
      graph->SetWidth(static_cast<uint32_t>(g.Number("width")));
      graph->SetHeight(static_cast<uint32_t>(g.Number("height")));
      TRefPtr<TReportInput> input = MakeRef<TReportInput>();
      input->SetObjectId(it->second.first);
      input->SetAgentId(it->second.second);
      input->SetParameterType(IStatisticsDatabase::kTestTimeType);
      graph->AddInput(input);
      report->AddItem(graph);
    }
    core.GetModel().GetReportStore().AddReport(report, true);
  }
}

void Write(TTavrixCore& core, const TJson& doc) {
  // "host/agent": the object's and the agent's ids.
  std::map<std::string, std::pair<uint32_t, uint32_t>> agentIds;
  std::map<std::string, uint32_t> networks;
  std::map<std::string, uint32_t> groups;
  std::map<std::string, uint32_t> operators;
  std::vector<std::string> quickLogins;
  {
    TListLocks locks(core.GetListLocks(), {{TListLocks::kOperators, TListLocks::kWrite},
                                           {TListLocks::kOperatorGroups, TListLocks::kWrite},
                                           {TListLocks::kActionLists, TListLocks::kWrite},
                                           {TListLocks::kObjects, TListLocks::kWrite}});
    if (!locks.Lock(TReadWriteLock::kInfinite)) throw std::runtime_error("locks not had");
    for (const TJson& n : doc.Array("networks")) {
      TRefPtr<TNetwork> network = MakeRef<TNetwork>();
      network->SetName(TString(n.String("name")));
      network->SetActive(n.Bool("active", true));
      core.GetModel().GetObjectStore().AddNetwork(network.Get());
      networks[n.String("name")] = network->GetId();
    }
    for (const TJson& o : doc.Array("operators")) {
      TRefPtr<TOperator> op = MakeRef<TOperator>();
      op->SetUserName(o.String("name").c_str());
      op->SetPassword(o.String("password").c_str());
      op->SetRights(static_cast<uint32_t>(o.Number("rights")));
      op->SetEmail(o.String("mail").c_str());
      if (!core.GetModel().GetOperatorStore().AddOperator(op.Get())) {
        throw std::runtime_error("operator " + o.String("name") + " twice");
      }
      operators[o.String("name")] = op->GetId();
      if (o.Bool("quicklogin", false)) quickLogins.push_back(o.String("name"));
    }
    for (const TJson& g : doc.Array("groups")) {
      TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
      group->SetName(g.String("name").c_str());
      for (const TJson& member : g.Array("operators")) {
        auto it = operators.find(member.text);
        if (member.kind != TJson::kString || it == operators.end()) {
          throw std::runtime_error("group " + g.String("name") + ": unknown operator");
        }
        group->AddOperatorId(it->second);
      }
      core.GetModel().GetOperatorStore().AddOperatorGroup(group.Get());
      groups[g.String("name")] = group->GetId();
    }
    for (const TJson& l : doc.Array("actionlists")) {
      TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
      list->SetId(GetIdCounter().NextId());
      list->SetName(TString(l.String("name")));
      for (const TJson& a : l.Array("actions")) {
        TRefPtr<TAlarmAction> action = MakeRef<TAlarmAction>();
        action->SetType(static_cast<uint32_t>(a.Number("type")));
        action->SetHost(TString(a.String("host")));
        list->AddAction(action);
      }
      core.GetModel().GetActionListStore().AddActionList(list);
      if (l.Bool("default", false))
        core.GetModel().GetActionListStore().SetDefaultActionListId(list->GetId());
    }
  }
  for (const TJson& h : doc.Array("hosts")) {
    TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
    object->SetName(TString(h.String("name")));
    object->SetDestination(TString(h.String("address")));
    object->SetActive(h.Bool("active", true));
    object->SetInMaintenance(h.Bool("maintenance", false));
    if (h.Find("network") != nullptr) {
      auto it = networks.find(h.String("network"));
      if (it == networks.end()) throw std::runtime_error("unknown network " + h.String("network"));
      object->SetNetworkId(it->second);
    }
    if (h.Find("group") != nullptr) {
      auto it = groups.find(h.String("group"));
      if (it == groups.end()) throw std::runtime_error("unknown group " + h.String("group"));
      object->SetOperatorGroupId(it->second);
    }
    {
      TWriteGuard objects(core.GetModel().GetObjectStore().GetLock());
      objects.Lock(TReadWriteLock::kInfinite);
      core.GetModel().GetObjectStore().AddNewObject(object.Get());
    }
    for (const TJson& a : h.Array("agents")) {
      TTavrixPlugin* made =
          TAgentRegistry::CreateAgent(GetClassRegistry(), a.String("kind").c_str(), &core);
      if (made == nullptr) throw std::runtime_error("unknown agent kind " + a.String("kind"));
      TRefPtr<TTavrixPlugin> agent(made);
      agent->SetName(TString(a.String("name", a.String("kind"))));
      agent->SetActive(a.Bool("active", true));
      const std::vector<TJson>& uptime = a.Array("uptime");
      if (!uptime.empty()) {
        if (uptime.size() != 6) throw std::runtime_error("uptime needs six values");
        TTavrixPlugin::TUptimeStatistics stats = agent->GetUptimeStatistics();
        for (size_t i = 0; i < 6; ++i) {
          if (uptime[i].kind != TJson::kNumber) throw std::runtime_error("uptime: numbers");
          stats.values[i] = static_cast<float>(uptime[i].number);
        }
        const std::vector<TJson>& period = a.Array("uptimeperiod");
        if (!period.empty()) {
          if (period.size() != 2 || period[0].kind != TJson::kNumber ||
              period[1].kind != TJson::kNumber) {
            throw std::runtime_error("uptimeperiod needs two numbers");
          }
          stats.periodStart = static_cast<uint32_t>(period[0].number);
          stats.periodEnd = static_cast<uint32_t>(period[1].number);
        }
        agent->SetUptimeStatistics(stats);
      }
      // Test settings a check needs (a port of its own, a short interval, an early alarm).
      if (a.Find("port") != nullptr) agent->SetPort(static_cast<uint32_t>(a.Number("port")));
      if (a.Find("interval") != nullptr) {
        agent->SetTestInterval(static_cast<uint32_t>(a.Number("interval")));
      }
      if (a.Find("alarmgeneration") != nullptr) {
        agent->GetAlarmState().SetAlarmGeneration(
            static_cast<uint32_t>(a.Number("alarmgeneration")));
      }
      if (!core.GetModel().GetObjectStore().TestObject(object.Get(), agent.Get())) {
        throw std::runtime_error("agent not added");
      }
      agentIds[h.String("name") + "/" + a.String("name", a.String("kind"))] = {object->GetId(),
                                                                               agent->GetId()};
      if (a.Find("testtimes") != nullptr) {
        StoreTestTimes(core, agent->GetId(), static_cast<int>(a.Number("testtimes")));
      }
    }
  }
  AddReports(core, doc, agentIds);
  if (doc.Find("smtp") != nullptr)
    core.GetProgramSettings().SetPrimarySmtpServer(TString(doc.String("smtp")));
  for (const std::string& name : quickLogins) {
    TString key;
    if (!core.GetModel().GetOperatorStore().MakeOperatorQuickLoginKey(operators[name], key)) {
      throw std::runtime_error("no quick-login key for " + name);
    }
    std::printf("key %s %s\n", name.c_str(), key.CStr());
  }
  // The write skips a model not marked as changed.
  core.SaveSettings(false);
  if (!core.SaveSettings(true)) throw std::runtime_error("settings.kvd not written");
}

}  // namespace

int main(int argc, char** argv) {
  std::string text;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  try {
    const TJson doc = TJsonReader(text).ReadDocument();
    if (doc.kind != TJson::kObject) throw std::runtime_error("JSON: an object expected");
    RegisterBuiltAgentClasses(GetClassRegistry());
    TCoreFactory factory;
    TTavrixCore core(factory);
    Write(core, doc);
    core.Shutdown();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "settings_fixture: %s\n", e.what());
    return 1;
  }
  return 0;
}
