// The log search page through a real server (TPageCapture) on the module's model
// (TObjectTestModel) with the manager on a fake clock: the periods, the text checks, what a
// row shows, the own-objects filter and the cap on the matches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TTavrixCore.h"
#include "testing/TObjectTestModel.h"
#include "testing/TPageCapture.h"
#include "testing/TTimeZoneGuard.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;
using TPage = TPageCapture::TPage;

// 2024-02-15 12:00:00 UTC, a Thursday.
constexpr int64_t kThursday = 1707998400;

TEST(TObjectPagesLogSearchPeriodTest, Periods) {
  TTimeZoneGuard utc("UTC");
  static const struct {
    int64_t now;
    int option;
    const char* from;
    const char* to;
  } kCases[] = {
      {kThursday, 1, "2024-02-15 00:00:00", "2024-02-15 23:59:59"},
      {kThursday, 5, "2024-02-15 00:00:00", "2024-02-15 23:59:59"},
      {1710072000, 2, "2024-03-04 00:00:00", "2024-03-10 23:59:59"},  // a Sunday
      {1710158400, 2, "2024-03-11 00:00:00", "2024-03-17 23:59:59"},  // a Monday
      {kThursday, 3, "2024-02-01 00:00:00", "2024-02-29 23:59:59"},   // a leap year
      {kThursday, 4, "2024-01-01 00:00:00", "2024-12-31 23:59:59"},
      {kThursday, 0, "1899-12-30 00:00:00", "1899-12-30 00:00:00"},
      {kThursday, 6, "1899-12-30 00:00:00", "1899-12-30 00:00:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.now) + " option " + std::to_string(c.option));
    TString from;
    TString to;
    TObjectPages::LogSearchPeriod(c.option, c.now, from, to);
    EXPECT_EQ(from.Str(), c.from);
    EXPECT_EQ(to.Str(), c.to);
  }
}

class TObjectPagesLogSearchTest : public ::testing::Test {
 protected:
  TObjectPagesLogSearchTest() {
    m_model.Model().Clock().Set(kThursday);
    m_capture.SetObjectModule(&m_module);
    m_capture.AddOperator("admin", "pw", 0x20 | 0x800);
    m_capture.AddOperator("own", "pw", 0x20 | 0x800 | 0x80);
    m_model.Model().AddOperator("admin");
    m_session = m_capture.LogIn("admin", "pw");
  }
  // An agent line of the host, still queued in the manager's log.
  void Log(const char* object, const char* agent, const std::string& text) {
    m_model.Core().LogAgentMessage(m_model.Object(object), m_model.Agent(agent), text.c_str());
  }
  TPage Search(const std::string& body, const std::string& session = "") {
    return m_capture.Post("index.logsearch.xsi", body, session.empty() ? m_session : session);
  }

  TTimeZoneGuard m_utc{"UTC"};
  TObjectTestModel m_model{TModelTestCore::TOptions{.fakeClock = true}};
  TObjectModule m_module{m_model.Core().GetPageContext(), 200};
  TPageCapture m_capture;
  std::string m_session;
};

TEST_F(TObjectPagesLogSearchTest, TextsAndRows) {
  Log("alpha", "a_ok", "Agent <b>x</b> & up");
  Log("alpha", "a_ok", "agent down");
  m_model.Core().LogSystemMessage("Agent system line", 0);
  static const struct {
    const char* body;
    const char* message;  // nullptr: none
    Names texts;
  } kCases[] = {
      {"txtLogSearch=ab", "Search string is too short", {}},
      {"txtLogSearch=+++", "Search string is too short", {}},
      {"txtLogSearch=+Agent+", nullptr, {"Agent &lt;b&gt;x&lt;/b&gt; &amp; up", "Agent system line"}},
      {"txtLogSearch=Agent&lstSearchOpt=4", nullptr,
       {"Agent &lt;b&gt;x&lt;/b&gt; &amp; up", "Agent system line"}},
      {"txtLogSearch=agent", nullptr, {"agent down"}},
      {"txtLogSearch=zzzz", "Nothing found", {}},
      {"txtLogSearch=Agent&lstSearchOpt=0", "Nothing found", {}},
      {"txtLogSearch=Agent&lstSearchOpt=6", "Nothing found", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    const TPage page = Search(c.body);
    EXPECT_EQ(page.templateName, "index2.xsi");
    EXPECT_EQ(page.Variable("searchResult"), "1");
    EXPECT_EQ(page.Has("searchMessage"), c.message != nullptr);
    if (c.message != nullptr) EXPECT_EQ(page.Variable("searchMessage"), c.message);
    EXPECT_EQ(page.LoopValues("lSearchResult", "logentry.text"), c.texts);
    EXPECT_FALSE(page.Has("searchLimit"));
  }
  const TPage page = Search("txtLogSearch=down");
  EXPECT_EQ(page.LoopValues("lSearchResult", "logentry.date"), (Names{"2024-02-15 12:00:00"}));
  EXPECT_EQ(page.LoopValues("lSearchResult", "logentry.origin"), (Names{"net1 - alpha - a_ok"}));
  EXPECT_EQ(page.Variable("$USERNAME"), "admin");
  // The alarm list stands beside the result.
  EXPECT_EQ(page.Variable("AGENTS_IN_ALARMSTATE"), "1");

  // Without a text: neither the result nor its loop.
  const TPage plain = m_capture.Get("index.logsearch.xsi", m_session);
  EXPECT_EQ(plain.templateName, "index2.xsi");
  EXPECT_FALSE(plain.Has("searchResult"));
  EXPECT_FALSE(plain.Has("lSearchResult"));
  // Without a session: the login page.
  EXPECT_NE(m_capture.Get("index.logsearch.xsi?txtLogSearch=Agent").status, 200);
}

TEST_F(TObjectPagesLogSearchTest, OwnObjectsAndTheCap) {
  Log("alpha", "a_ok", "line of alpha");
  Log("dark", "d_ok", "line of dark");
  m_model.Core().LogSystemMessage("line of the system", 0);
  const std::string own = m_capture.LogIn("own", "pw");
  TPage page = Search("txtLogSearch=line", own);
  EXPECT_EQ(page.LoopValues("lSearchResult", "logentry.text"), (Names{"line of alpha"}));
  page = Search("txtLogSearch=line");
  EXPECT_EQ(page.LoopValues("lSearchResult", "logentry.text"),
            (Names{"line of alpha", "line of dark", "line of the system"}));

  // 1,001 matches: the newest 1,000, with the notice.
  for (int i = 0; i < 1001; ++i) Log("dark", "d_ok", "bulk " + std::to_string(i));
  page = Search("txtLogSearch=bulk&lstSearchOpt=2");
  EXPECT_EQ(page.Variable("searchLimit"), "More than 1000 entries found, showing the newest 1000");
  const Names texts = page.LoopValues("lSearchResult", "logentry.text");
  ASSERT_EQ(texts.size(), 1000u);
  EXPECT_EQ(texts.front(), "bulk 1");
  EXPECT_EQ(texts.back(), "bulk 1000");
  // His own lines are not pushed out by the other group's.
  page = Search("txtLogSearch=line", own);
  EXPECT_EQ(page.LoopValues("lSearchResult", "logentry.text"), (Names{"line of alpha"}));
}

}  // namespace
}  // namespace ov
