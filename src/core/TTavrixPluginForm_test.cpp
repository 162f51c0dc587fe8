// The agent base's page side: template values on a fixed clock, the common form fields and
// the shared field operations in both phases, the statistics page and storage switching.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/TAgentValueSet.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TPropertyPageList.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/TBlockFile.h"
#include "testing/TCallRecorder.h"
#include "testing/TFakeClock.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using Calls = std::vector<std::string>;
constexpr std::time_t kNow = 1700000000;

class TPageOwner : public IAgentOwner {
 public:
  TString GetDestinationAddress() const override { return "10.1.2.3"; }
  TString GetOwnerName() const override { return "Mail <server>"; }
  uint32_t GetOwnerId() const override { return 77; }
  bool IsOwnerActive() const override { return active; }
  uint32_t GetOwnerNetworkId() const override { return 5; }
  bool active = true;
};

// An agent kind whose own form has a port, the Telnet option and host logon fields, and
// whose settings hold the Telnet option, so that a byte copy of its settings shows every
// change a form could make.
class TFormPlugin : public TTavrixPlugin {
 public:
  explicit TFormPlugin(uint32_t flags = 0x01) : TTavrixPlugin(flags) {
    SetTypeName("Form");
    SetIcon("sym_form.gif");
    SetHelpPage("doc.xsi?docpage=261.htm");
    SetPort(21);
  }
  void SaveSettings(TDataFile* file) override { SaveTelnetOption(file); }
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override {
    return ParsePortField(form, error, store) && ParseTelnetField(form, error, store) &&
           ParseHostLogonFields(form, error, store);
  }
};

struct TChange {
  const char* field;
  const char* value;  // null: the field is not posted
};

TPropertyRecord MakeForm(std::vector<TChange> changes) {
  std::vector<std::pair<std::string, std::string>> fields = {
      {"txtAgentName", "Web"},        {"txtUpdateInterval", "60"},  {"txtAlarmGeneration", "3"},
      {"txtAlarmDelay", "300"},       {"txtUsername", "admin"},     {"txtPassword", "******"},
      {"chkActive", "1"},             {"lstActionLists", "5"},      {"lstRestartLists", "6"},
      {"txtAlarmMessage", "am"},      {"txtRestartMessage", "rm"},  {"txtAlarmSubject", "as"},
      {"txtRestartSubject", "rs"},
  };
  for (const TChange& change : changes) {
    bool found = false;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      if (it->first != change.field) continue;
      found = true;
      if (change.value == nullptr) {
        fields.erase(it);
      } else {
        it->second = change.value;
      }
      break;
    }
    if (!found && change.value != nullptr) fields.emplace_back(change.field, change.value);
  }
  TPropertyRecord form;
  for (const auto& [name, value] : fields) form.AddValue(TString(name), TString(value));
  return form;
}

class TTavrixPluginFormTest : public ::testing::Test {
 protected:
  // Agents made here take the manager as their context, as the registry would hand it.
  void Attach(TTavrixPlugin& agent) {
    agent.SetContext(m_core.get());
    agent.ApplyContextDefaults();
  }
  // The storage cases' agent (id 7): parameters 0 test time, 1 status and 2 a value that
  // needs the status values, the last two stored as asked, its series attached; the calls
  // recorded so far are dropped.
  void PrepareStorageAgent(TTavrixPlugin& agent, bool statusStored, bool valueStored) {
    Attach(agent);
    agent.SetClock(m_clock);
    agent.SetId(7);
    agent.AddStatisticsParameter(TRecordingCoreFactory::kValueParameter,
                                 TStatisticsParameter::kNeedsStatus, 0);
    for (auto [index, on] : {std::pair{1, statusStored}, std::pair{2, valueStored}}) {
      TStatisticsParameter* p = agent.GetStatisticsParameterAt(index);
      p->SetFlags(on ? p->GetFlags() | TStatisticsParameter::kStored
                     : p->GetFlags() & ~TStatisticsParameter::kStored);
    }
    agent.AttachStatistics(false);
    m_recorder.Clear();
  }

  TTavrixPluginFormTest() : m_root(true), m_factory(m_recorder) {
    std::filesystem::copy_file(std::string(OV_BINARY_DIR) + "/bin/resource.lng",
                               m_root.File("resource.lng"));
    m_core = std::make_unique<TTavrixCore>(m_factory);
  }

  TString Text(uint32_t number) const { return m_core->GetLanguageString(number); }

  // The settings bytes of an agent: every stored field, the own keys included.
  std::string SettingsBytes(TTavrixPlugin& agent) {
    return WriteAgentBlockFile(m_root.File("agent.kvd"), agent);
  }

  // The agent page's two phases: every check first, then, when all passed, every store.
  static bool PostForm(TTavrixPlugin& agent, const TPropertyRecord& form, TString& error) {
    if (!agent.ParseCommonProperties(form, error, false)) return false;
    if (!agent.ParsePropertiesPage(form, error, false)) return false;
    return agent.ParseCommonProperties(form, error, true) &&
           agent.ParsePropertiesPage(form, error, true);
  }

  Calls StatisticsCalls() const { return m_recorder.GetCallsStartingWith("series "); }

  TTempDir m_root;
  TCallRecorder m_recorder;
  TRecordingCoreFactory m_factory;
  std::unique_ptr<TTavrixCore> m_core;
  TFakeClock m_clock{kNow};
};

// ---- Template values ----

std::vector<std::string> Names(const TPropertyRecord& values) {
  std::vector<std::string> names;
  for (int i = 0; i < values.GetPairCount(); ++i) names.push_back(values.GetPair(i).GetName().Str());
  return names;
}

std::string Value(const TPropertyRecord& values, const char* name) {
  TString value;
  EXPECT_TRUE(values.GetValue(name, &value)) << name;
  return value.Str();
}

// A list asks for some values only; it gets exactly what the full set holds under those names,
// in the same order, whatever rule decided the texts.
void ExpectSelectionsMatch(TTavrixPlugin& agent) {
  TPropertyRecord all;
  agent.FillTemplateValues(all);
  static const std::vector<std::vector<std::string_view>> kSelections = {
      {"nextupdate", "uptime"},
      {"icon", "id", "name", "type", "alarmcount", "uptime", "nextupdate", "status", "active",
       "networkactive", "networkid"},
      {"parentactive", "networkactive", "networkid", "errormsg_0", "laststatus_s"},
      {"uptimestat_unknown_period", "nextupdate_seconds", "password", "parentname"},
      {"objectname"},
  };
  for (const auto& selection : kSelections) {
    SCOPED_TRACE(std::string(selection.front()));
    TAgentValueSet wanted;
    bool history = false;
    for (const std::string_view name : selection) {
      wanted.Add(name);
      history = history || name.starts_with("error");
    }
    std::vector<std::string> expected;
    for (int i = 0; i < all.GetPairCount(); ++i) {
      const TNameValue& pair = all.GetPair(i);
      const std::string_view name = pair.GetName().View();
      const bool listed = std::find(selection.begin(), selection.end(), name) != selection.end();
      const bool ofHistory = name.starts_with("errormsg_") || name.starts_with("errortime_") ||
                             name.starts_with("errorstatus_");
      if (listed || (history && ofHistory)) expected.push_back(pair.GetName().Str() + "=" + pair.GetValue().Str());
    }
    TPropertyRecord selected;
    agent.FillSelectedValues(selected, wanted);
    std::vector<std::string> got;
    for (int i = 0; i < selected.GetPairCount(); ++i) {
      got.push_back(selected.GetPair(i).GetName().Str() + "=" + selected.GetPair(i).GetValue().Str());
    }
    EXPECT_EQ(got, expected);
  }
}

std::string LocalTime(std::time_t time) {
  std::tm parts{};
  localtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

TEST_F(TTavrixPluginFormTest, TemplateValuesInTheirOrder) {
  TRefPtr<TPageOwner> owner(new TPageOwner);
  TFormPlugin agent;
  Attach(agent);
  agent.SetClock(m_clock);
  agent.SetOwner(owner.Get());
  agent.SetId(4242);
  agent.SetName("Web & mail");
  agent.SetUserName("admin");
  agent.SetPassword("s3cret");
  agent.SetTestInterval(300);
  agent.GetAlarmState().SetAlarmDelay(900);
  agent.GetAlarmState().SetAlarmGeneration(3);
  agent.GetAlarmState().SetAlarmCount(2);
  agent.GetAlarmState().SetFailures(1);
  agent.SetAlarmListId(31);
  agent.SetRestartListId(32);
  agent.SetAlarmMessage("alarm <b>");
  agent.SetRestartMessage("restart");
  agent.SetAlarmSubject("subject a");
  agent.SetRestartSubject("subject r");
  agent.SetLogDowntime(true);
  agent.SetResultText("Connected in 12 ms");
  for (int i = 0; i < 12; ++i) agent.CountTest();
  agent.SetLastTestTime(kNow - 100);
  agent.SetStatusSince(kNow - 3725);
  TTavrixPlugin::TUptimeStatistics uptime;
  for (int i = 0; i < 6; ++i) uptime.values[i] = 1.125f * static_cast<float>(i + 1);
  uptime.periodStart = kNow - 864001;
  uptime.periodEnd = kNow;
  agent.SetUptimeStatistics(uptime);
  for (int i = 0; i < 6; ++i) {
    agent.AddStatusHistory(TString::Formatted("entry %d", i), i % 2 == 0 ? 2 : 1,
                           static_cast<uint32_t>(kNow - 1000 + i));
  }

  TPropertyRecord values;
  agent.FillTemplateValues(values);
  std::vector<std::string> expectedNames = {
      "id", "type", "name", "status", "manualtest", "nextupdate", "nextupdate_seconds",
      "active", "updateinterval", "username", "noauth", "password", "testtime", "errorlog",
      "alarmcount", "alarmgen", "alarmdelay", "testcompleted", "icon", "alarmlist",
      "restartlist", "directalarm", "hasfailed", "hasdependency", "parentname",
      "parentaddress", "parentid", "logdowntime", "alarmmsg", "restartmsg", "alarmsubject",
      "restartsubject", "parentactive", "networkactive", "networkid", "uptime",
      "uptime_seconds", "agentspecific_docpage", "uptimestat_valid",
      "uptimestat_uptime_percent", "uptimestat_downtime_percent",
      "uptimestat_unknown_percent", "uptimestat_uptime_period", "uptimestat_downtime_period",
      "uptimestat_unknown_period", "uptimestat_log_period", "uptimestat_period_from",
      "uptimestat_period_to", "laststatus_s"};
  ASSERT_EQ(expectedNames.size(), 49u);
  for (int k = 0; k < 5; ++k) {
    expectedNames.push_back("errormsg_" + std::to_string(k));
    expectedNames.push_back("errortime_" + std::to_string(k));
    expectedNames.push_back("errorstatus_" + std::to_string(k));
  }
  EXPECT_EQ(Names(values), expectedNames);

  static const struct {
    const char* name;
    const char* value;
  } kValues[] = {
      {"id", "4242"}, {"type", "Form"}, {"name", "Web & mail"}, {"status", "1"},
      {"manualtest", "0"}, {"nextupdate", "3m 20s (12)"}, {"nextupdate_seconds", "200"},
      {"active", "1"}, {"updateinterval", "300"}, {"username", "admin"}, {"noauth", "0"},
      {"password", "******"}, {"testtime", "0"}, {"errorlog", "0"}, {"alarmcount", "2"},
      {"alarmgen", "3"}, {"alarmdelay", "900"}, {"testcompleted", "12"},
      {"icon", "sym_form.gif"}, {"alarmlist", "31"}, {"restartlist", "32"},
      {"directalarm", "0"}, {"hasfailed", "1"}, {"hasdependency", "0"},
      {"parentname", "Mail <server>"}, {"parentaddress", "10.1.2.3"}, {"parentid", "77"},
      {"logdowntime", "1"}, {"alarmmsg", "alarm <b>"}, {"restartmsg", "restart"},
      {"alarmsubject", "subject a"}, {"restartsubject", "subject r"}, {"parentactive", "1"},
      {"networkactive", "1"}, {"networkid", "0"}, {"uptime", "1h 2m 5s"},
      {"uptime_seconds", "3725"}, {"agentspecific_docpage", "doc.xsi?docpage=261.htm"},
      {"uptimestat_valid", "1"}, {"uptimestat_uptime_percent", "1.12"},
      {"uptimestat_downtime_percent", "3.38"}, {"uptimestat_unknown_percent", "5.62"},
      {"uptimestat_uptime_period", "2.25"}, {"uptimestat_downtime_period", "4.50"},
      {"uptimestat_unknown_period", "6.75"}, {"uptimestat_log_period", "4"},
      {"uptimestat_period_from", "1699135999"}, {"uptimestat_period_to", "1700000000"},
      {"laststatus_s", "Connected in 12 ms"},
      // The newest entry first; the oldest of the six kept is not shown.
      {"errormsg_0", "entry 5"}, {"errorstatus_0", "1"}, {"errormsg_1", "entry 4"},
      {"errorstatus_1", "2"}, {"errormsg_4", "entry 1"},
  };
  for (const auto& c : kValues) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Value(values, c.name), c.value);
  }
  EXPECT_EQ(Value(values, "errortime_0"), LocalTime(kNow - 995));
  EXPECT_EQ(Value(values, "errortime_4"), LocalTime(kNow - 999));
  ExpectSelectionsMatch(agent);
  agent.SetOwner(nullptr);
}

TEST_F(TTavrixPluginFormTest, EmptyRecordsGiveZerosAndNoHistory) {
  TFormPlugin agent;
  Attach(agent);
  agent.SetClock(m_clock);
  TPropertyRecord values;
  agent.FillTemplateValues(values);
  EXPECT_EQ(values.GetPairCount(), 49);
  EXPECT_EQ(Value(values, "password"), "");
  EXPECT_EQ(Value(values, "parentname"), "");
  EXPECT_EQ(Value(values, "parentaddress"), "");
  EXPECT_EQ(Value(values, "parentid"), "0");
  EXPECT_EQ(Value(values, "uptimestat_valid"), "0");
  for (const char* name : {"uptimestat_uptime_percent", "uptimestat_downtime_percent",
                           "uptimestat_unknown_percent", "uptimestat_uptime_period",
                           "uptimestat_downtime_period", "uptimestat_unknown_period"}) {
    EXPECT_EQ(Value(values, name), "0.00") << name;
  }
  EXPECT_EQ(Value(values, "uptimestat_log_period"), "3");
  EXPECT_EQ(values.FindNth("errormsg_0", 0), nullptr);
}

TEST_F(TTavrixPluginFormTest, NextUpdateRulesLastOneWins) {
  static const struct {
    const char* what;
    uint32_t status;
    uint32_t flags;  // of the agent kind: 0x04 direct alarm
    int64_t sinceLastTest;  // -1: never tested
    bool active, ownerActive, manual, running, dependency;
    const char* text;
    const char* seconds;
    const char* uptime;
    const char* parentActive;
  } kCases[] = {
      {"never tested shows the full interval", 1, 0x01, -1, true, true, false, false, false,
       "5m 0s (12)", "300", "1h 0m 0s", "1"},
      {"half way", 1, 0x01, 100, true, true, false, false, false, "3m 20s (12)", "200",
       "1h 0m 0s", "1"},
      {"overdue never negative", 1, 0x01, 1000, true, true, false, false, false, "0m 0s (12)",
       "0", "1h 0m 0s", "1"},
      {"alarm counts down the alarm delay", 3, 0x01, 100, true, true, false, false, false,
       "13m 20s (12)", "800", "*1h 0m 0s", "1"},
      {"direct alarm counts down the interval", 3, 0x05, 5, true, true, false, false, false,
       "4m 55s (12)", "295", "*1h 0m 0s", "1"},
      {"running test", 1, 0x01, 100, true, true, false, true, false, "In progress (12)", "200",
       "1h 0m 0s", "1"},
      {"scheduled", 1, 0x01, 100, true, true, true, true, false, "Scheduled", "0", "1h 0m 0s",
       "1"},
      {"inactive", 1, 0x01, 100, false, true, true, true, false, "n/a (12)", "2147483647",
       "n/a", "1"},
      {"inactive object keeps the seconds", 1, 0x01, 100, true, false, false, false, false,
       "n/a (12)", "200", "n/a", "0"},
      {"dependency tree wins over inactive", 1, 0x01, 100, false, false, false, false, true,
       "Dep. tree (12)", "2147483647", "n/a", "0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TRefPtr<TPageOwner> owner(new TPageOwner);
    owner->active = c.ownerActive;
    TFormPlugin agent(c.flags);
    Attach(agent);
    agent.SetClock(m_clock);
    agent.SetOwner(owner.Get());
    agent.SetTestInterval(300);
    agent.GetAlarmState().SetAlarmDelay(900);
    for (int i = 0; i < 12; ++i) agent.CountTest();
    agent.SetStatus(c.status);
    agent.SetStatusSince(kNow - 3600);
    if (c.sinceLastTest >= 0) agent.SetLastTestTime(static_cast<uint32_t>(kNow - c.sinceLastTest));
    if (!c.active) agent.SetActive(false);
    agent.SetStatusSince(kNow - 3600);
    agent.SetManualTest(c.manual);
    int marker = 0;
    if (c.running) agent.SetTestThread(&marker);
    agent.SetInDependencyTree(c.dependency);
    TPropertyRecord values;
    agent.FillTemplateValues(values);
    EXPECT_EQ(Value(values, "nextupdate"), c.text);
    EXPECT_EQ(Value(values, "nextupdate_seconds"), c.seconds);
    EXPECT_EQ(Value(values, "uptime"), c.uptime);
    EXPECT_EQ(Value(values, "parentactive"), c.parentActive);
    ExpectSelectionsMatch(agent);
    agent.SetTestThread(nullptr);
    agent.SetOwner(nullptr);
  }
}

TEST_F(TTavrixPluginFormTest, OwnerObjectAndItsNetwork) {
  static const struct {
    const char* what;
    bool objectActive, networkActive, networkExists;
    const char* text;
    const char* uptime;
    const char* parentActive;
    const char* networkActiveValue;
    bool networkIdShown;
  } kCases[] = {
      {"both active", true, true, true, "3m 20s (12)", "1h 0m 0s", "1", "1", false},
      {"inactive object", false, true, true, "n/a (12)", "n/a", "0", "1", false},
      {"inactive network", true, false, true, "n/a (12)", "n/a", "0", "0", true},
      {"network gone", true, false, false, "3m 20s (12)", "1h 0m 0s", "1", "1", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TRefPtr<TNetwork> network = MakeRef<TNetwork>();
    network->SetActive(c.networkActive);
    {
      TWriteGuard objects(m_core->GetModel().GetObjectStore().GetLock());
      ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
      ASSERT_TRUE(m_core->GetModel().GetObjectStore().AddNetwork(network.Get()));
    }
    TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
    object->SetName("Mail <server>");
    object->SetDestination("mail.example");
    object->SetId(77);
    object->SetActive(c.objectActive);
    object->SetNetworkId(c.networkExists ? network->GetId() : network->GetId() + 1000);
    TFormPlugin agent;
    Attach(agent);
    agent.SetClock(m_clock);
    agent.SetOwner(object.Get());
    agent.SetTestInterval(300);
    for (int i = 0; i < 12; ++i) agent.CountTest();
    agent.SetLastTestTime(static_cast<uint32_t>(kNow - 100));
    agent.SetStatusSince(static_cast<uint32_t>(kNow - 3600));
    TPropertyRecord values;
    {
      TReadGuard objects(m_core->GetModel().GetObjectStore().GetLock());
      ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
      agent.FillTemplateValues(values);
      ExpectSelectionsMatch(agent);
    }
    EXPECT_EQ(Value(values, "parentname"), "Mail <server>");
    EXPECT_EQ(Value(values, "parentaddress"), "mail.example");
    EXPECT_EQ(Value(values, "parentid"), "77");
    EXPECT_EQ(Value(values, "nextupdate"), c.text);
    EXPECT_EQ(Value(values, "nextupdate_seconds"), "200");
    EXPECT_EQ(Value(values, "uptime"), c.uptime);
    EXPECT_EQ(Value(values, "parentactive"), c.parentActive);
    EXPECT_EQ(Value(values, "networkactive"), c.networkActiveValue);
    EXPECT_EQ(Value(values, "networkid"),
              c.networkIdShown ? std::to_string(network->GetId()) : std::string("0"));
    agent.SetOwner(nullptr);
  }
}

TEST_F(TTavrixPluginFormTest, UptimeOfDaysWithAStarInAlarm) {
  TFormPlugin agent;
  Attach(agent);
  agent.SetClock(m_clock);
  agent.SetStatus(3);
  agent.SetStatusSince(kNow - (2 * 86400 + 3 * 3600 + 4 * 60));
  TPropertyRecord values;
  agent.FillTemplateValues(values);
  EXPECT_EQ(Value(values, "uptime"), "*2d 3h 4m");
  EXPECT_EQ(Value(values, "uptime_seconds"), "183840");
}

// ---- The common fields ----

TEST_F(TTavrixPluginFormTest, CheckedFormsAndTheirMessages) {
  const std::string long33(33, 'u');
  const std::string long32(32, 'u');
  const std::string padded32 = " " + long32 + " ";
  const struct {
    const char* what;
    uint32_t flags;
    std::vector<TChange> changes;
    uint32_t text;        // language text, 0: a fixed text or none
    const char* fixed;    // the fixed text, null: the form passes
  } kCases[] = {
      {"the whole form", 0x01, {}, 0, nullptr},
      {"interval 9", 0x01, {{"txtUpdateInterval", "9"}}, 137, nullptr},
      {"interval 10", 0x01, {{"txtUpdateInterval", "10"}}, 0, nullptr},
      {"interval with a letter", 0x01, {{"txtUpdateInterval", "6O"}}, 136, nullptr},
      {"interval with a sign", 0x01, {{"txtUpdateInterval", "+60"}}, 136, nullptr},
      {"interval blank inside", 0x01, {{"txtUpdateInterval", "6 0"}}, 136, nullptr},
      {"interval with blanks around", 0x01, {{"txtUpdateInterval", "  60 "}}, 0, nullptr},
      {"interval empty", 0x01, {{"txtUpdateInterval", " "}}, 135, nullptr},
      {"interval missing", 0x01, {{"txtUpdateInterval", nullptr}}, 123, nullptr},
      {"name missing", 0x01, {{"txtAgentName", nullptr}}, 123, nullptr},
      {"name blank", 0x01, {{"txtAgentName", "   "}}, 134, nullptr},
      {"name with blanks around", 0x01, {{"txtAgentName", "  Web "}}, 0, nullptr},
      {"generation empty", 0x01, {{"txtAlarmGeneration", ""}}, 138, nullptr},
      {"generation missing counts as empty", 0x01, {{"txtAlarmGeneration", nullptr}}, 138,
       nullptr},
      {"generation with a letter", 0x01, {{"txtAlarmGeneration", "x"}}, 139, nullptr},
      {"generation 0", 0x01, {{"txtAlarmGeneration", "0"}}, 140, nullptr},
      {"delay 29", 0x01, {{"txtAlarmDelay", "29"}}, 143, nullptr},
      {"delay 30", 0x01, {{"txtAlarmDelay", "30"}}, 0, nullptr},
      {"delay empty", 0x01, {{"txtAlarmDelay", ""}}, 141, nullptr},
      {"delay with a letter", 0x01, {{"txtAlarmDelay", "3x"}}, 142, nullptr},
      {"direct alarm without generation and delay", 0x05,
       {{"txtAlarmGeneration", nullptr}, {"txtAlarmDelay", nullptr}}, 0, nullptr},
      {"direct alarm ignores a bad generation", 0x05, {{"txtAlarmGeneration", "x"}}, 0,
       nullptr},
      {"chkActive missing", 0x01, {{"chkActive", nullptr}}, 0, nullptr},
      {"chkActive 0", 0x01, {{"chkActive", "0"}}, 0, nullptr},
      {"action list missing", 0x01, {{"lstActionLists", nullptr}}, 123, nullptr},
      {"restart list missing", 0x01, {{"lstRestartLists", nullptr}}, 123, nullptr},
      {"restart subject missing", 0x01, {{"txtRestartSubject", nullptr}}, 123, nullptr},
      {"alarm message missing", 0x01, {{"txtAlarmMessage", nullptr}}, 123, nullptr},
      {"user name 33", 0x01, {{"txtUsername", long33.c_str()}}, 0,
       "Username can be max 32 characters long"},
      {"user name 32", 0x01, {{"txtUsername", long32.c_str()}}, 0, nullptr},
      {"user name 32 with blanks around", 0x01, {{"txtUsername", padded32.c_str()}},
       0, nullptr},
      {"password 33", 0x01, {{"txtPassword", long33.c_str()}}, 0,
       "Password can be max 32 characters long"},
      {"user name with a line end", 0x01, {{"txtUsername", "admin\r\nQUIT"}}, 0,
       "Username can not contain CR, LF or NUL"},
      {"password with a line end", 0x01, {{"txtPassword", "pw\nx"}}, 0,
       "Password can not contain CR, LF or NUL"},
      {"no logon fields: user name unchecked", 0x09, {{"txtUsername", long33.c_str()}}, 0,
       nullptr},
      {"logon required: user name empty", 0x41, {{"txtUsername", " "}}, 0,
       "Username is required for this agent"},
      {"logon required: password empty", 0x41, {{"txtPassword", nullptr}}, 0,
       "Password is required for this agent"},
      {"logon optional: both empty", 0x01, {{"txtUsername", nullptr}, {"txtPassword", ""}}, 0,
       nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TFormPlugin agent(c.flags);
    Attach(agent);
    TString error = "untouched";
    const bool passed = agent.ParseCommonProperties(MakeForm(c.changes), error, false);
    if (c.text == 0 && c.fixed == nullptr) {
      EXPECT_TRUE(passed) << error.CStr();
      EXPECT_EQ(error, "untouched");
      continue;
    }
    EXPECT_FALSE(passed);
    if (c.fixed != nullptr) {
      EXPECT_EQ(error, c.fixed);
    } else if (c.text == 137) {
      EXPECT_EQ(error, TString::Formatted(Text(137), 10));
    } else if (c.text == 143) {
      EXPECT_EQ(error, TString::Formatted(Text(143), 30));
    } else {
      EXPECT_EQ(error, Text(c.text));
    }
  }
  // The minimum texts carry their minimum.
  EXPECT_NE(TString::Formatted(Text(137), 10).Find("10"), -1);
  EXPECT_NE(TString::Formatted(Text(143), 30).Find("30"), -1);
}

TEST_F(TTavrixPluginFormTest, StoringTakesThePostedValues) {
  TFormPlugin agent;
  Attach(agent);
  agent.SetClock(m_clock);
  agent.SetPassword("old");
  agent.SetStatus(3);
  agent.SetStatusSince(kNow - 50);
  agent.GetAlarmState().SetFailures(4);
  agent.GetAlarmState().SetAlarmCount(2);
  agent.RaiseAlarmLevel();
  const TPropertyRecord form = MakeForm({{"txtAgentName", "  Web  "},
                                         {"txtUpdateInterval", " 60 "},
                                         {"txtAlarmGeneration", "4"},
                                         {"txtAlarmDelay", "120"},
                                         {"txtUsername", " root"},
                                         {"chkLogDowntime", "on"},
                                         {"txtAlarmMessage", "  alarm  "},
                                         {"txtRestartSubject", " rs "}});
  TString error;
  ASSERT_TRUE(agent.ParseCommonProperties(form, error, false)) << error.CStr();
  ASSERT_TRUE(agent.ParseCommonProperties(form, error, true)) << error.CStr();
  EXPECT_EQ(agent.GetName(), "  Web  ");  // stored with its blanks
  EXPECT_EQ(agent.GetTestInterval(), 60u);
  EXPECT_EQ(agent.GetAlarmGeneration(), 4u);
  EXPECT_EQ(agent.GetAlarmDelay(), 120u);
  EXPECT_EQ(agent.GetUserName(), " root");
  EXPECT_EQ(agent.GetPassword(), "old");  // "******" keeps the stored password
  EXPECT_TRUE(agent.IsActive());
  EXPECT_TRUE(agent.IsLogDowntime());
  EXPECT_EQ(agent.GetAlarmListId(), 5u);
  EXPECT_EQ(agent.GetRestartListId(), 6u);
  EXPECT_EQ(agent.GetAlarmMessage(), "alarm");
  EXPECT_EQ(agent.GetRestartSubject(), "rs");
  EXPECT_EQ(agent.GetStatus(), 1u);
  EXPECT_EQ(agent.GetFailures(), 0u);
  EXPECT_EQ(agent.GetAlarmCount(), 0u);
  EXPECT_EQ(agent.GetAlarmState().GetAlarmLevel(), 1u);

  ASSERT_TRUE(agent.ParseCommonProperties(MakeForm({{"txtPassword", "new"}}), error, true));
  EXPECT_EQ(agent.GetPassword(), "new");
  EXPECT_FALSE(agent.IsLogDowntime());
}

TEST_F(TTavrixPluginFormTest, NumbersBeyondTheIntRangeSaturate) {
  TFormPlugin agent;
  Attach(agent);
  const TPropertyRecord form = MakeForm({{"txtUpdateInterval", "99999999999999999999"},
                                         {"lstActionLists", "-3"},
                                         {"lstRestartLists", "x"}});
  TString error;
  ASSERT_TRUE(agent.ParseCommonProperties(form, error, false)) << error.CStr();
  ASSERT_TRUE(agent.ParseCommonProperties(form, error, true));
  EXPECT_EQ(agent.GetTestInterval(), 2147483647u);  // never wraps below the minimum
  EXPECT_EQ(agent.GetAlarmListId(), 0u);             // no list has a negative id
  EXPECT_EQ(agent.GetRestartListId(), 0u);
}

TEST_F(TTavrixPluginFormTest, ActiveBoxSwitchesOnlyTheFlag) {
  static const struct {
    const char* value;  // null: not posted
    bool active;
  } kCases[] = {{nullptr, false}, {"0", false}, {"1", true}, {"2", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(missing)");
    TFormPlugin agent;
    Attach(agent);
    agent.SetClock(m_clock);
    agent.SetActive(!c.active);
    agent.SetStatusSince(kNow - 500);
    TString error;
    ASSERT_TRUE(agent.ParseCommonProperties(MakeForm({{"chkActive", c.value}}), error, true));
    EXPECT_EQ(agent.IsActive(), c.active);
    EXPECT_EQ(agent.GetStatusSince(), static_cast<uint32_t>(kNow - 500));
  }
}

TEST_F(TTavrixPluginFormTest, DirectAlarmAgentKeepsGenerationAndDelay) {
  TFormPlugin agent(0x05);
  Attach(agent);
  const uint32_t generation = agent.GetAlarmGeneration();
  const uint32_t delay = agent.GetAlarmDelay();
  const TPropertyRecord form =
      MakeForm({{"txtAlarmGeneration", nullptr}, {"txtAlarmDelay", nullptr}});
  TString error;
  ASSERT_TRUE(agent.ParseCommonProperties(form, error, false));
  ASSERT_TRUE(agent.ParseCommonProperties(form, error, true));
  EXPECT_EQ(agent.GetAlarmGeneration(), generation);
  EXPECT_EQ(agent.GetAlarmDelay(), delay);
}

TEST_F(TTavrixPluginFormTest, StorePhaseStillRefusesAMissingRequiredField) {
  TFormPlugin agent;
  Attach(agent);
  const std::string before = SettingsBytes(agent);
  TString error;
  EXPECT_FALSE(agent.ParseCommonProperties(MakeForm({{"lstRestartLists", nullptr}}), error,
                                           true));
  EXPECT_EQ(error, Text(123));
  EXPECT_EQ(SettingsBytes(agent), before);
}

TEST_F(TTavrixPluginFormTest, RefusedFormLeavesTheAgentUnchanged) {
  static const struct {
    const char* what;
    std::vector<TChange> changes;
  } kCases[] = {
      {"common check fails", {{"txtUpdateInterval", "9"}, {"txtPortNumber", "80"},
                              {"txtUser", "u"}, {"txtPass", "p"}}},
      {"port check fails after the common fields passed, Telnet box missing",
       {{"txtPortNumber", "8x"}, {"txtUser", "u"}, {"txtPass", "p"}}},
      {"host logon fails", {{"txtPortNumber", "80"}, {"chkTelnet", "1"}, {"txtUser", ""},
                            {"txtPass", ""}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TFormPlugin agent;
    Attach(agent);
    agent.SetClock(m_clock);
    agent.SetTelnetOption(true);
    agent.SetStatus(3);
    agent.GetAlarmState().SetFailures(3);
    agent.SetLogDowntime(true);
    const std::string before = SettingsBytes(agent);
    TString error;
    EXPECT_FALSE(PostForm(agent, MakeForm(c.changes), error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(SettingsBytes(agent), before);
    EXPECT_TRUE(agent.GetTelnetOption());
    EXPECT_EQ(agent.GetStatus(), 3u);
    EXPECT_EQ(agent.GetFailures(), 3u);
  }
  TFormPlugin agent;
  Attach(agent);
  TString error;
  ASSERT_TRUE(PostForm(agent,
                       MakeForm({{"txtPortNumber", "70000"}, {"txtUser", "u"}, {"txtPass", "p"}}),
                       error))
      << error.CStr();
  EXPECT_EQ(agent.GetPort(), 70000u);  // no range check
  EXPECT_FALSE(agent.GetTelnetOption());
  EXPECT_EQ(agent.GetUserName(), "u");
}

// ---- Shared fields ----

TEST_F(TTavrixPluginFormTest, SharedFieldDescriptors) {
  TFormPlugin agent;
  Attach(agent);
  agent.SetPort(8080);
  agent.SetTelnetOption(true);
  agent.SetUserName("admin");
  agent.SetPassword("secret");
  TPropertyGroup group;
  agent.AddPortField(group, nullptr, nullptr);
  agent.AddPortField(group, "HTTP port", "Port of the web server");
  agent.AddTelnetField(group);
  agent.AddIgnoreErrorField(group, false);
  agent.AddWindowsLogonFields(group, false);
  agent.AddLogonFields(group, false);
  static const struct {
    const char* fieldName;
    const char* name;
    const char* label;  // null: language text 144
    const char* help;
    uint32_t type, width, size;
    uint8_t flag;
    const char* value;
  } kFields[] = {
      {"txtPortNumber", nullptr, nullptr, "", 1, 100, 10, 0, "8080"},
      {"txtPortNumber", "HTTP port", "Port of the web server", "", 1, 100, 10, 0, "8080"},
      {"chkTelnet", "Use telnet", "Use telnet protocol instead", "", 5, 150, 0, 0, "1"},
      {"chkIgnoreError", "Ignore open errors",
       "Ignore errors generated when opening the event log", "", 5, 150, 0, 0, ""},
      {"txtWinUser", "Username",
       "Optional Windows username, use if OVT service account doesn't have the necessary "
       "credentials to access the object.",
       "", 1, 100, 30, 1, "admin"},
      {"txtWinPass", "Password",
       "Optional Windows password, use if OVT service account doesn't have the necessary "
       "credentials to access the object.",
       "", 7, 100, 30, 1, "******"},
      {"txtUser", "Username", "Optional username", "Username", 1, 100, 30, 1, "admin"},
      {"txtPass", "Password", "Optional password", "Password", 7, 100, 30, 1, "******"},
  };
  ASSERT_EQ(group.GetDescriptorCount(), static_cast<int>(std::size(kFields)));
  for (int i = 0; i < group.GetDescriptorCount(); ++i) {
    const auto& f = kFields[i];
    const TPropertyDescriptor& d = group.GetDescriptor(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(d.GetFieldName(), f.fieldName);
    EXPECT_EQ(d.GetName(), f.name != nullptr ? TString(f.name) : Text(144));
    EXPECT_EQ(d.GetLabel(), f.label != nullptr ? TString(f.label) : Text(144));
    EXPECT_EQ(d.GetHelp(), f.help);
    EXPECT_EQ(d.GetType(), f.type);
    EXPECT_EQ(d.GetWidth(), f.width);
    EXPECT_EQ(d.GetSize(), f.size);
    EXPECT_EQ(d.GetFlag(), f.flag);
    EXPECT_EQ(d.GetSteps(), 2);
    ASSERT_EQ(d.GetOptionCount(), 1);
    EXPECT_EQ(d.GetOption(0).GetValue(), f.value);
    EXPECT_EQ(d.GetOption(0).GetLabel(), "");
    EXPECT_FALSE(d.GetOption(0).IsSelected());
  }

  TPropertyGroup blank;
  agent.AddWindowsLogonFields(blank, true);
  agent.AddLogonFields(blank, true);
  for (int i = 0; i < blank.GetDescriptorCount(); ++i) {
    EXPECT_EQ(blank.GetDescriptor(i).GetOption(0).GetValue(), "") << i;
  }
  TFormPlugin noPassword;
  Attach(noPassword);
  TPropertyGroup unset;
  noPassword.AddLogonFields(unset, false);
  EXPECT_EQ(unset.FindField("txtPass")->GetOption(0).GetValue(), "");
}

TEST_F(TTavrixPluginFormTest, SharedFieldChecks) {
  enum TKind { kPort, kWindows, kService, kHost };
  const std::string long33(33, 'x');
  const struct {
    const char* what;
    TKind kind;
    std::vector<TChange> form;
    uint32_t text;      // language text
    const char* fixed;  // fixed text; both 0/null: passes
  } kCases[] = {
      {"port", kPort, {{"txtPortNumber", " 8080 "}}, 0, nullptr},
      {"port with a letter", kPort, {{"txtPortNumber", "80a"}}, 145, nullptr},
      {"port empty", kPort, {{"txtPortNumber", " "}}, 146, nullptr},
      {"port missing", kPort, {}, 123, nullptr},
      {"windows both empty", kWindows, {{"txtWinUser", ""}, {"txtWinPass", ""}}, 0, nullptr},
      {"windows user only", kWindows, {{"txtWinUser", "u"}, {"txtWinPass", " "}}, 0,
       "Password can not be empty"},
      {"windows password only", kWindows, {{"txtWinUser", " "}, {"txtWinPass", "p"}}, 0,
       "Username can not be empty"},
      {"windows missing password field", kWindows, {{"txtWinUser", "u"}}, 123, nullptr},
      {"service both empty", kService, {{"txtUser", ""}, {"txtPass", ""}}, 0, nullptr},
      {"service user only", kService, {{"txtUser", "u"}, {"txtPass", ""}}, 0,
       "Password can not be empty"},
      {"service user 33", kService, {{"txtUser", long33.c_str()}, {"txtPass", "p"}}, 0,
       "Username can be max 32 characters long"},
      {"service password 33", kService, {{"txtUser", "u"}, {"txtPass", long33.c_str()}}, 0,
       "Password can be max 32 characters long"},
      {"service user with a line end", kService, {{"txtUser", "u\r\nRSET"}, {"txtPass", "p"}},
       0, "Username can not contain CR, LF or NUL"},
      {"service password with a carriage return", kService,
       {{"txtUser", "u"}, {"txtPass", "p\rQUIT"}}, 0, "Password can not contain CR, LF or NUL"},
      {"windows user with a line feed", kWindows, {{"txtWinUser", "u\nx"}, {"txtWinPass", "p"}},
       0, "Username can not contain CR, LF or NUL"},
      {"host both empty", kHost, {{"txtUser", ""}, {"txtPass", ""}}, 0,
       "Username can not be empty"},
      {"host user only", kHost, {{"txtUser", "u"}, {"txtPass", ""}}, 0,
       "Password can not be empty"},
      {"host both", kHost, {{"txtUser", "u"}, {"txtPass", "p"}}, 0, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TFormPlugin agent;
    Attach(agent);
    TPropertyRecord form;
    for (const TChange& change : c.form) form.AddValue(change.field, change.value);
    TString error;
    bool passed = false;
    switch (c.kind) {
      case kPort: passed = agent.ParsePortField(form, error, false); break;
      case kWindows: passed = agent.ParseWindowsLogonFields(form, error, false); break;
      case kService: passed = agent.ParseServiceLogonFields(form, error, false); break;
      case kHost: passed = agent.ParseHostLogonFields(form, error, false); break;
    }
    if (c.text == 0 && c.fixed == nullptr) {
      EXPECT_TRUE(passed) << error.CStr();
    } else {
      EXPECT_FALSE(passed);
      EXPECT_EQ(error, c.fixed != nullptr ? TString(c.fixed) : Text(c.text));
    }
  }
}

TEST_F(TTavrixPluginFormTest, SharedFieldsStore) {
  {
    SCOPED_TRACE("windows logon: both empty keeps the stored credentials");
    TFormPlugin agent;
    Attach(agent);
    agent.SetUserName("keep");
    agent.SetPassword("kept");
    TPropertyRecord form;
    form.AddValue("txtWinUser", " ");
    form.AddValue("txtWinPass", "");
    TString error;
    ASSERT_TRUE(agent.ParseWindowsLogonFields(form, error, true));
    EXPECT_EQ(agent.GetUserName(), "keep");
    EXPECT_EQ(agent.GetPassword(), "kept");
  }
  {
    SCOPED_TRACE("windows logon: trimmed user name, placeholder keeps the password");
    TFormPlugin agent;
    Attach(agent);
    agent.SetPassword("kept");
    TPropertyRecord form;
    form.AddValue("txtWinUser", "  dom\\user ");
    form.AddValue("txtWinPass", "****** ");
    TString error;
    ASSERT_TRUE(agent.ParseWindowsLogonFields(form, error, true));
    EXPECT_EQ(agent.GetUserName(), "dom\\user ");
    EXPECT_EQ(agent.GetPassword(), "kept");
  }
  {
    SCOPED_TRACE("service logon: both empty stores empty credentials");
    TFormPlugin agent;
    Attach(agent);
    agent.SetUserName("old");
    agent.SetPassword("old");
    TPropertyRecord form;
    form.AddValue("txtUser", "");
    form.AddValue("txtPass", "");
    TString error;
    ASSERT_TRUE(agent.ParseServiceLogonFields(form, error, false));
    ASSERT_TRUE(agent.ParseServiceLogonFields(form, error, true));
    EXPECT_EQ(agent.GetUserName(), "");
    EXPECT_EQ(agent.GetPassword(), "");
  }
  {
    SCOPED_TRACE("telnet and open-error boxes");
    TFormPlugin agent;
    Attach(agent);
    TPropertyRecord on;
    on.AddValue("chkTelnet", "1");
    on.AddValue("chkIgnoreError", "1");
    TString error;
    bool ignore = false;
    EXPECT_TRUE(agent.ParseTelnetField(on, error, true));
    EXPECT_TRUE(agent.GetTelnetOption());
    EXPECT_TRUE(agent.ParseIgnoreErrorField(on, error, ignore, true));
    EXPECT_TRUE(ignore);
    TPropertyRecord off;
    EXPECT_TRUE(agent.ParseTelnetField(off, error, false));
    EXPECT_TRUE(agent.GetTelnetOption());  // the check phase changes nothing
    EXPECT_TRUE(agent.ParseTelnetField(off, error, true));
    EXPECT_FALSE(agent.GetTelnetOption());
    EXPECT_TRUE(agent.ParseIgnoreErrorField(off, error, ignore, true));
    EXPECT_FALSE(ignore);
  }
}

TEST_F(TTavrixPluginFormTest, ReadLogonFieldsTellsWhetherToLogIn) {
  static const struct {
    const char* user;  // null: not posted
    const char* password;
    bool logIn;
  } kCases[] = {
      {"u", "p", true},  {" ", "  ", false}, {"u", "", true},   {"", "p", true},
      {nullptr, "p", false}, {"u", nullptr, false},
  };
  TFormPlugin agent;
  Attach(agent);
  for (const auto& c : kCases) {
    TPropertyRecord form;
    if (c.user != nullptr) form.AddValue("txtUser", c.user);
    if (c.password != nullptr) form.AddValue("txtPass", c.password);
    EXPECT_EQ(agent.ReadLogonFields(form), c.logIn)
        << (c.user ? c.user : "-") << "/" << (c.password ? c.password : "-");
  }
}

// ---- Statistics page and storage switching ----

TEST_F(TTavrixPluginFormTest, StatisticsPageListsEveryParameter) {
  TFormPlugin agent;
  Attach(agent);
  agent.AddStatisticsParameter(TRecordingCoreFactory::kValueParameter, 0x05, 0);
  agent.AddStatisticsParameter(TRecordingCoreFactory::kValueParameter,
                               TStatisticsParameter::kFixedStorage, 1);
  TPropertyPageList pages;
  agent.AddStatisticsFields(&pages);
  ASSERT_EQ(pages.GetPageCount(), 1);
  const TPropertyPage& page = pages.GetPage(0);
  EXPECT_EQ(page.GetTitle(), "Statistics");
  ASSERT_EQ(page.GetGroupCount(), 4);
  static const struct {
    const char* display;
    const char* store;  // null: no Store box
  } kGroups[] = {{"", ""}, {"1", ""}, {"1", "1"}, {"1", nullptr}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TPropertyGroup& group = page.GetGroup(i);
    const TStatisticsParameter* parameter = agent.GetStatisticsParameterAt(i);
    EXPECT_EQ(group.GetKind(), 1u);
    EXPECT_EQ(group.GetTitle(), parameter->GetName());
    EXPECT_EQ(group.GetDescription(), parameter->GetDescription());
    const TPropertyDescriptor* display =
        group.FindField(TString::Formatted("chkStatDisplay_%d", i));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetName(), "Display");
    EXPECT_EQ(display->GetType(), 5u);
    EXPECT_EQ(display->GetOption(0).GetValue(), kGroups[i].display);
    const TPropertyDescriptor* store = group.FindField(TString::Formatted("chkStatDisk_%d", i));
    if (kGroups[i].store == nullptr) {
      EXPECT_EQ(store, nullptr);
      EXPECT_EQ(group.GetDescriptorCount(), 1);
    } else {
      ASSERT_NE(store, nullptr);
      EXPECT_EQ(store->GetName(), "Store");
      EXPECT_EQ(store->GetOption(0).GetValue(), kGroups[i].store);
    }
  }
}

TEST_F(TTavrixPluginFormTest, StorageSwitching) {
  // Parameters: 0 test time, 1 status, 2 a value that needs the status values.
  const std::string mark = "series 7/2: store 1700000000 -20000";
  const std::string flush = "statistics database: flush " + m_core->MakeRootPath("statistics/").Str();
  static const struct {
    const char* what;
    bool statusStored, valueStored;
    std::vector<TChange> boxes;
    bool statusAfter, valueAfter;
    int marks;
    bool flushed;
  } kCases[] = {
      {"value switched on stores the status too", false, false,
       {{"chkStatDisk_2", "1"}}, true, true, 1, false},
      {"value and status switched on: one mark", false, false,
       {{"chkStatDisk_1", "1"}, {"chkStatDisk_2", "1"}}, true, true, 1, false},
      {"status off while the value stays stored", true, true, {{"chkStatDisk_2", "1"}}, true,
       true, 0, false},
      {"status alone switched off", true, false, {}, false, false, 1, true},
      {"status off while the value is switched on", true, false, {{"chkStatDisk_2", "1"}},
       true, true, 0, false},
      {"value switched off keeps the status", true, true, {{"chkStatDisk_1", "1"}}, true,
       false, 0, true},
      {"both switched off", true, true, {}, false, false, 1, true},
      {"nothing changes", true, false, {{"chkStatDisk_1", "1"}}, true, false, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TFormPlugin agent;
    PrepareStorageAgent(agent, c.statusStored, c.valueStored);
    TStatisticsParameter* status = agent.GetStatisticsParameterAt(1);
    TStatisticsParameter* value = agent.GetStatisticsParameterAt(2);
    std::vector<TChange> changes = c.boxes;
    changes.push_back({"chkStatDisplay_1", "1"});
    TString error;
    ASSERT_TRUE(agent.ParseCommonProperties(MakeForm(changes), error, true));
    EXPECT_EQ(status->IsStored(), c.statusAfter);
    EXPECT_EQ(value->IsStored(), c.valueAfter);
    EXPECT_EQ(m_recorder.Count(mark), c.marks);
    EXPECT_EQ(m_recorder.Count(flush), c.flushed ? 1 : 0);
    // The mark lies inside the stored part of the series.
    const Calls calls = StatisticsCalls();
    if (c.marks == 1 && !c.statusStored) {
      EXPECT_EQ(calls, (Calls{"series 7/2: storage open", mark}));
    } else if (c.marks == 1) {
      EXPECT_EQ(calls, (Calls{mark, "series 7/2: storage closed"}));
    }
    EXPECT_TRUE(status->IsDisplayed());
    EXPECT_FALSE(value->IsDisplayed());
    EXPECT_FALSE(agent.GetStatisticsParameterAt(0)->IsDisplayed());
  }
}

TEST_F(TTavrixPluginFormTest, StorageChangesByParameter) {
  // Parameters: 0 test time, 1 status, 2 a value that needs the status values. A change
  // names only what it switches; the rest keeps its storage.
  using C = TTavrixPlugin::TStorageChange;
  const std::string mark = "series 7/2: store 1700000000 -20000";
  static const struct {
    const char* what;
    bool statusStored, valueStored;
    std::vector<C> changes;
    bool statusAfter, valueAfter;
    int marks;
  } kCases[] = {
      {"nothing named keeps both", true, true, {}, true, true, 0},
      {"status kept while the value is switched on", false, false, {C::kKeep, C::kKeep, C::kStore},
       true, true, 1},
      {"status stopped while the stored value needs it", true, true, {C::kKeep, C::kStop}, true,
       true, 0},
      {"status stopped with the value", true, true, {C::kKeep, C::kStop, C::kStop}, false, false,
       1},
      {"value stopped, status kept", true, true, {C::kKeep, C::kKeep, C::kStop}, true, false, 0},
      {"status switched on alone", false, false, {C::kKeep, C::kStore}, true, false, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TFormPlugin agent;
    PrepareStorageAgent(agent, c.statusStored, c.valueStored);
    TStatisticsParameter* status = agent.GetStatisticsParameterAt(1);
    TStatisticsParameter* value = agent.GetStatisticsParameterAt(2);
    const uint32_t testTimeFlags = agent.GetStatisticsParameterAt(0)->GetFlags();
    agent.SwitchStatisticsStorage(c.changes);
    EXPECT_EQ(status->IsStored(), c.statusAfter);
    EXPECT_EQ(value->IsStored(), c.valueAfter);
    EXPECT_EQ(m_recorder.Count(mark), c.marks);
    EXPECT_EQ(agent.GetStatisticsParameterAt(0)->GetFlags(), testTimeFlags);
  }
}

TEST_F(TTavrixPluginFormTest, FormWithoutDisplayBoxesHidesEveryChart) {
  TFormPlugin agent;
  Attach(agent);
  for (int i = 0; i < agent.GetStatisticsParameterCount(); ++i) {
    TStatisticsParameter* p = agent.GetStatisticsParameterAt(i);
    p->SetFlags(p->GetFlags() | TStatisticsParameter::kDisplayed);
  }
  TString error;
  ASSERT_TRUE(agent.ParseCommonProperties(MakeForm({}), error, true));
  for (int i = 0; i < agent.GetStatisticsParameterCount(); ++i) {
    EXPECT_FALSE(agent.GetStatisticsParameterAt(i)->IsDisplayed()) << i;
  }
}

}  // namespace
}  // namespace ov
