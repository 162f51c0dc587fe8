// The home page through a real server (TPageCapture) on the module's model
// (TObjectTestModel) with the manager on a fake clock: both uptime texts, the alarm and
// switched-off sections for every operator and for one kept to his own objects, a held
// objects lock, the log lines with their cut and alarm mark, the tip of the day and the
// administrator's switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "foundation/TWriteGuard.h"
#include "testing/TFakeClock.h"
#include "testing/THeldLock.h"
#include "testing/TObjectTestModel.h"
#include "testing/TPageCapture.h"
#include "web/pages/objects/TObjectModule.h"
#include "web/pages/operators/TTipList.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;
using TPage = TPageCapture::TPage;

constexpr uint32_t kAll = 0x200 | 0x400 | 0x20 | 0x40 | 0x800 | 0x1000;

std::string Var(const TTemplateLoopRow& row, const char* name) {
  const TTemplateVariable* variable = row.Find(name);
  return variable != nullptr ? variable->GetValue().Str() : std::string("<absent>");
}
Names Column(const TTemplateLoopRow& scope, const char* loop, const char* name) {
  Names values;
  const TTemplateVariable* rows = scope.Find(loop);
  if (rows == nullptr) return values;
  for (int i = 0; i < rows->GetRowCount(); ++i) values.push_back(Var(rows->GetRow(i), name));
  return values;
}

// The manager's tips, as the program makes them, on the manager's clock.
class THomeModule final : public TObjectModule {
 public:
  explicit THomeModule(TTavrixCore& core)
      : TObjectModule(core.GetPageContext(), 200), m_tips(&core.GetPageContext()) {
    m_tips.LoadTips();
  }
  bool GetTipOfTheDay(TTip& tip) override { return m_tips.GetRandomTip(tip); }

 private:
  TTipList m_tips;
};

class TObjectPagesHomeTest : public ::testing::Test {
 protected:
  TObjectPagesHomeTest() {
    m_model.Core().SetClock(m_clock);
    m_clock.Set(m_model.Core().GetStartTime() + 60);
    // The log lines are those of operators the manager knows.
    m_model.Model().AddOperator("admin");
    m_capture.SetObjectModule(&m_module);
    m_capture.AddOperator("admin", "pw", kAll, "", true);
    m_capture.AddOperator("own", "pw", kAll | 0x80);
    m_admin = m_capture.LogIn("admin", "pw");
    m_own = m_capture.LogIn("own", "pw");
  }
  TPage Home(const std::string& session) {
    TPage page = m_capture.Get("index.xsi", session);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.templateName, "index.xsi");
    return page;
  }

  TFakeClock m_clock;
  TObjectTestModel m_model;
  THomeModule m_module{m_model.Core()};
  TPageCapture m_capture;
  std::string m_admin;
  std::string m_own;
};

TEST_F(TObjectPagesHomeTest, UptimeInBothForms) {
  const struct {
    int64_t seconds;
    const char* shortText;
    const char* longText;
  } kCases[] = {
      {2 * 3600 + 3 * 60 + 4, "Uptime 02 h 03 m 04 s", "0 days, 2 hours, 3 minutes"},
      {24 * 3600 + 30 * 60, "Uptime 1 d 00 h 30 m", "1 days, 0 hours, 30 minutes"},
      {3 * 86400 + 4 * 3600 + 5 * 60, "Uptime 3 d 04 h 05 m", "3 days, 4 hours, 5 minutes"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shortText);
    m_clock.Set(m_model.Core().GetStartTime() + c.seconds);
    const TPage page = Home(m_admin);
    EXPECT_EQ(page.Variable("$TAVRIX_UPTIME"), c.shortText);
    EXPECT_EQ(page.Variable("TAVRIX_UPTIME"), c.longText);
    EXPECT_EQ(page.Variable("$USERNAME"), "admin");
  }
  // The name enters escaped, like every value.
  m_capture.AddOperator("a<b", "pw", kAll);
  EXPECT_EQ(Home(m_capture.LogIn("a<b", "pw")).Variable("$USERNAME"), "a&lt;b");
}

TEST_F(TObjectPagesHomeTest, AlarmAndSwitchedOffSections) {
  {
    // In alarm, but switched off: only among the switched-off agents.
    TWriteGuard agent(m_model.Agent("a_off")->GetLock());
    ASSERT_TRUE(agent.Lock(TTavrixCore::kLockTimeoutMs));
    m_model.Agent("a_off")->SetStatus(3);
  }
  TPage page = Home(m_admin);
  EXPECT_EQ(Column(page.variables, "l1", "alarm_agentname"),
            (Names{"a_alarm", "a_fail", "l_fail", "m_alarm"}));
  EXPECT_EQ(Column(page.variables, "l1", "agent_status"),
            (Names{"sym_off.gif", "sym_yellow.gif", "sym_yellow.gif", "sym_off.gif"}));
  EXPECT_EQ(Column(page.variables, "l1", "alarm_objectname"),
            (Names{"alpha", "alpha", "lost", "maint"}));
  EXPECT_EQ(Column(page.variables, "l1", "alarm_agentid")[0],
            std::to_string(m_model.AgentId("a_alarm")));
  EXPECT_EQ(page.Variable("AGENTS_IN_ALARMSTATE"), "1");
  EXPECT_EQ(Column(page.variables, "l2", "alarm_agentname"), (Names{"a_off", "m_off"}));
  EXPECT_EQ(Column(page.variables, "l2", "agent_status"), (Names{"<absent>", "<absent>"}));
  EXPECT_EQ(page.Variable("AGENTS_DISABLED"), "1");
  EXPECT_EQ(Column(page.variables, "l3", "objectname"), (Names{"dark"}));
  EXPECT_EQ(page.Variable("OBJECTS_DISABLED"), "1");
  EXPECT_EQ(Column(page.variables, "l5", "networkname"), (Names{"net3"}));
  EXPECT_EQ(Column(page.variables, "l5", "networkid"),
            (Names{std::to_string(m_model.NetworkId(2))}));
  EXPECT_EQ(page.Variable("NETWORKS_DISABLED"), "1");
  for (const char* off :
       {"SYSTEM_SHUTDOWN", "TESTS_DISABLED", "ACTIONS_DISABLED", "STAT_DISABLED"}) {
    EXPECT_FALSE(page.Has(off)) << off;
  }

  // The log search's alarm list keeps the switched-off agent in alarm.
  TTemplateParams search;
  ASSERT_TRUE(m_module.AddAlarmAgentList(search, "admin", false));
  EXPECT_EQ(Column(search, "l1", "alarm_agentname"),
            (Names{"a_alarm", "a_fail", "l_fail", "a_off", "m_alarm"}));
  EXPECT_EQ(Var(search, "AGENTS_IN_ALARMSTATE"), "1");

  // Kept to his own objects: the agents and hosts of his group, every network.
  page = Home(m_own);
  EXPECT_EQ(Column(page.variables, "l1", "alarm_agentname"),
            (Names{"a_alarm", "a_fail", "m_alarm"}));
  EXPECT_EQ(Column(page.variables, "l2", "alarm_agentname"), (Names{"a_off", "m_off"}));
  ASSERT_TRUE(page.Has("l3"));
  EXPECT_EQ(page.variables.Find("l3")->GetRowCount(), 0);
  EXPECT_FALSE(page.Has("OBJECTS_DISABLED"));
  EXPECT_EQ(Column(page.variables, "l5", "networkname"), (Names{"net3"}));
}

TEST_F(TObjectPagesHomeTest, NoAlarmsAndAHeldObjectsLock) {
  for (const char* name : {"a_fail", "a_alarm", "m_alarm", "l_fail"}) {
    TWriteGuard agent(m_model.Agent(name)->GetLock());
    ASSERT_TRUE(agent.Lock(TTavrixCore::kLockTimeoutMs));
    m_model.Agent(name)->SetStatus(1);
  }
  TPage page = Home(m_admin);
  ASSERT_TRUE(page.Has("l1"));
  EXPECT_EQ(page.variables.Find("l1")->GetRowCount(), 0);
  EXPECT_FALSE(page.Has("AGENTS_IN_ALARMSTATE"));

  m_model.Core().DisableTesting();
  m_model.Core().DisableStatistics();
  m_model.Core().Shutdown();
  THeldLock held(m_model.Core().GetModel().GetObjectStore().GetLock());
  page = Home(m_admin);
  for (const char* section : {"l1", "l2", "l3", "l5", "AGENTS_DISABLED"}) {
    EXPECT_FALSE(page.Has(section)) << section;
  }
  EXPECT_TRUE(page.Has("l4"));
  EXPECT_EQ(page.Variable("$TAVRIX_UPTIME"), "Uptime 00 h 01 m 00 s");
  EXPECT_EQ(page.Variable("TESTS_DISABLED"), "1");
  EXPECT_EQ(page.Variable("STAT_DISABLED"), "1");
  EXPECT_EQ(page.Variable("SYSTEM_SHUTDOWN"), "1");
  EXPECT_FALSE(page.Has("ACTIONS_DISABLED"));
}

TEST_F(TObjectPagesHomeTest, LogLinesCutAndMarked) {
  TTavrixCore& core = m_model.Core();
  core.LogSystemMessage("two\r\nlines", 0);
  core.LogSystemMessage("\r\nleading pair", 0);
  core.LogSystemMessage("\nleading break\nand more", 0);
  core.LogSystemMessage("Failed login, operator <b>x</b> tried", static_cast<uint32_t>(-1));
  TPage page = Home(m_admin);
  const Names texts = Column(page.variables, "l4", "logentry.text");
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Failed login, operator &lt;b&gt;x&lt;/b&gt; tried");
  EXPECT_EQ(texts[1], "\nleading break");
  EXPECT_EQ(texts[2], "\r");
  EXPECT_EQ(texts[3], "two");
  const Names alarms = Column(page.variables, "l4", "LOGENTRY_ALARM");
  EXPECT_EQ(alarms[0], "1");
  EXPECT_EQ(alarms[1], "<absent>");
  EXPECT_EQ(Column(page.variables, "l4", "logentry.origin")[0], " -  - ");

  // Eleven more lines: the ten newest.
  for (int i = 0; i < 11; ++i) core.LogSystemMessage(TString::Formatted("line %d", i), 0);
  page = Home(m_admin);
  EXPECT_EQ(page.variables.Find("l4")->GetRowCount(), 10);
  EXPECT_EQ(Column(page.variables, "l4", "logentry.text")[0], "line 10");
}

TEST_F(TObjectPagesHomeTest, TipOfTheDay) {
  const TPage first = Home(m_admin);
  const TPage second = Home(m_admin);
  EXPECT_EQ(first.Variable("user_want_tipoftheday"), "1");
  const std::string tip = first.Variable("tipoftheday_text");
  EXPECT_NE(tip.find("<br>"), std::string::npos);
  EXPECT_EQ(second.Variable("tipoftheday_text"), tip);

  const TPage own = Home(m_own);
  EXPECT_FALSE(own.Has("tipoftheday_text"));
  EXPECT_FALSE(own.Has("user_want_tipoftheday"));
}

}  // namespace
}  // namespace ov
