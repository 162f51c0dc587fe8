// The log search page through a real web server (the page-capture helper) over the real core
// model and its system log folder, holding fixture files in the log's own format (the
// current file and two rotated ones): the rows, page links and marks, a page beyond the
// matches, the period kinds without their dates, the object and agent filters, an operator
// limited to his own objects, the cap of the newest matches and a search text repeated
// through a link.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/TOperator.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "testing/TTimeZoneGuard.h"
#include "web/pages/objects/TObjectModule.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {
namespace {

// 2024-03-10 00:00:00 UTC; the fixture's lines are one minute apart from here on.
constexpr std::time_t kBase = 1710028800;

// The settings module whose object and agent lists come from a real object module over the
// same model (the model's own object module is a recording fake).
class TModuleWithObjectPages : public TSettingsModule {
 public:
  explicit TModuleWithObjectPages(TTavrixCore& core)
      : TSettingsModule(core.GetPageContext(), 1000), m_objects(core.GetPageContext(), 1000) {}
  bool GetObjectList(TNameValueList& result, const TString& login, bool ownObjectsOnly,
                     int sortIndex, int further, TString& error) override {
    return m_objects.GetObjectList(result, login, ownObjectsOnly, sortIndex, error, 0, further) !=
           0;
  }
  bool GetObjectDescriptionList(TNameValueList& result, TString& error) override {
    return m_objects.GetObjectDescriptionList(result, error);
  }
  bool GetAgentList(TNameValueList& result, int, int sortColumn, const TString& login,
                    bool ownObjectsOnly, bool further, TString& error) override {
    return m_objects.GetAgentList(result, 0, login, ownObjectsOnly, sortColumn, further, error);
  }

 private:
  TObjectModule m_objects;
};

TModelTestCore::TOptions OnFakeClock() {
  TModelTestCore::TOptions options;
  options.fakeClock = true;
  return options;
}

// One LOGITEM as the log writes it (texts already escaped for XML).
std::string Item(int minute, const std::string& object, int32_t objectId, const std::string& agent,
                 int32_t agentId, const std::string& message) {
  const std::time_t at = kBase + std::time_t{minute} * 60;
  std::tm t{};
  gmtime_r(&at, &t);
  char stamp[160];
  std::snprintf(stamp, sizeof(stamp),
                "<YEAR>%d</YEAR><MONTH>%02d</MONTH><DAY>%02d</DAY><HOUR>%02d</HOUR>"
                "<MINUTE>%02d</MINUTE><SECOND>%02d</SECOND>",
                t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return std::string("\t<LOGITEM>\r\n\t\t<TIME>") + stamp +
         "</TIME>\r\n\t\t<NETWORK>LAN</NETWORK>\r\n\t\t<OBJECTNAME>" + object +
         "</OBJECTNAME>\r\n\t\t<OBJECTID>" + std::to_string(objectId) +
         "</OBJECTID>\r\n\t\t<OBJECTDESTINATION>10.0.0.1</OBJECTDESTINATION>\r\n\t\t<AGENTNAME>" +
         agent + "</AGENTNAME>\r\n\t\t<AGENTID>" + std::to_string(agentId) +
         "</AGENTID>\r\n\t\t<MESSAGE>" + message + "</MESSAGE>\r\n\t</LOGITEM>\r\n";
}

void WriteLogFile(const std::string& path, const std::vector<std::string>& items) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<?xml-stylesheet type=\"text/xsl\" "
      "href=\"systemlog.xsl\"?>\r\n<TAVRIXLOG>\r\n";
  for (const std::string& item : items) text += item;
  std::ofstream(path, std::ios::binary) << text << "</TAVRIXLOG>\r\n";
}

class TLogSearchPageTest : public ::testing::Test {
 protected:
  TLogSearchPageTest() : m_zone("UTC"), m_model(OnFakeClock()) {
    m_model.Clock().Set(kBase + 3 * 86400);
    m_web = m_model.AddObject("web<1>", {"http"});
    m_db = m_model.AddObject("db", {"disk"});
    const uint32_t ownId = m_model.AddOperator("own", "pw");
    const uint32_t group = m_model.AddOperatorGroup("ops", {ownId});
    m_db->SetOperatorGroupId(group);
    m_module = std::make_unique<TModuleWithObjectPages>(Core());
    m_capture.SetSettingsModule(m_module.get());
    m_capture.AddOperator("admin", "pw", 0);
    m_capture.AddOperator("own", "pw", TOperator::kRightOwnObjects);
    m_admin = m_capture.LogIn("admin", "pw");
    m_own = m_capture.LogIn("own", "pw");
    WriteFixture();
  }

  TTavrixCore& Core() { return m_model.Core(); }
  uint32_t WebId() const { return m_web->GetId(); }
  uint32_t DbId() const { return m_db->GetId(); }
  uint32_t HttpId() const { return m_web->GetAgent(0)->GetId(); }
  uint32_t DiskId() const { return m_db->GetAgent(0)->GetId(); }

  // Lines over two rotated files and the current one, oldest first: "single" once, "twenty"
  // 20 times and "quarter" 25 times (alternating between the two hosts), 1,500 "bulk" lines
  // of the web host and a message with markup of the database host.
  void WriteFixture() {
    std::vector<std::string> items;
    int minute = 0;
    items.push_back(Item(minute++, "web&lt;1&gt;", WebId(), "http", HttpId(), "single line"));
    for (int i = 0; i < 20; ++i) {
      items.push_back(
          Item(minute++, "web&lt;1&gt;", WebId(), "http", HttpId(), "twenty " + std::to_string(i)));
    }
    for (int i = 0; i < 25; ++i) {
      const bool web = i % 2 == 0;
      items.push_back(Item(minute++, web ? "web&lt;1&gt;" : "db", web ? WebId() : DbId(),
                           web ? "http" : "disk", web ? HttpId() : DiskId(),
                           "quarter " + std::to_string(i)));
    }
    for (int i = 0; i < 1500; ++i) {
      items.push_back(
          Item(minute++, "web&lt;1&gt;", WebId(), "http", HttpId(), "bulk " + std::to_string(i)));
    }
    items.push_back(
        Item(minute++, "db", DbId(), "disk", DiskId(), "disk &lt;b&gt;full&lt;/b&gt; &amp; more"));
    const std::string folder = Core().GetPageContext().GetLog().GetXmlLog().GetLogDirectory().Str();
    std::filesystem::create_directories(folder);
    const size_t third = items.size() / 3;
    WriteLogFile(folder + "systemlog_20240310_080000.xml",
                 std::vector<std::string>(items.begin(), items.begin() + third));
    WriteLogFile(folder + "systemlog_20240310_160000.xml",
                 std::vector<std::string>(items.begin() + third, items.begin() + 2 * third));
    WriteLogFile(folder + "systemlog.xml",
                 std::vector<std::string>(items.begin() + 2 * third, items.end()));
  }

  TPageCapture::TPage Search(const std::string& query, const std::string& session = "") {
    return m_capture.Get("settings.logsearch.xsi?" + query, session.empty() ? m_admin : session);
  }
  // The page links' labels in order (the marked one as "[n]").
  static std::vector<std::string> Links(const TPageCapture::TPage& page) {
    std::vector<std::string> labels;
    const std::string links = page.Variable("moreSearch");
    for (size_t at = links.find("\">"); at != std::string::npos; at = links.find("\">", at + 2)) {
      std::string label = links.substr(at + 2, links.find("</a>", at) - at - 2);
      if (label.rfind("&raquo;", 0) == 0) label = "[" + label.substr(7, label.size() - 14) + "]";
      labels.push_back(label);
    }
    return labels;
  }

  TTimeZoneGuard m_zone;
  TModelTestCore m_model;
  TRefPtr<TTavrixObject> m_web;
  TRefPtr<TTavrixObject> m_db;
  std::unique_ptr<TModuleWithObjectPages> m_module;
  TPageCapture m_capture;
  std::string m_admin;
  std::string m_own;
};

// Rows newest first, 20 to a page, one link per page and one more when the count is a
// multiple of 20; the marks follow the shown range, also for a page beyond the matches.
TEST_F(TLogSearchPageTest, RowsLinksAndMarks) {
  static const struct {
    const char* query;
    std::vector<std::string> firstAndLast;  // messages of the first and last row
    size_t rows;
    std::vector<std::string> links;
  } kCases[] = {
      {"txtSearch=single", {"single line", "single line"}, 1, {"[1]"}},
      // The empty second page's range lies inside the shown one: it is marked too.
      {"txtSearch=twenty", {"twenty 19", "twenty 0"}, 20, {"[1]", "[2]"}},
      {"txtSearch=twenty&soffset=1", {}, 0, {"1", "[2]"}},
      {"txtSearch=twenty&soffset=7", {}, 0, {"1", "[2]"}},
      {"txtSearch=quarter", {"quarter 24", "quarter 5"}, 20, {"[1]", "2"}},
      {"txtSearch=quarter&soffset=1", {"quarter 4", "quarter 0"}, 5, {"1", "[2]"}},
      {"txtSearch=quarter&soffset=-2", {"quarter 24", "quarter 5"}, 20, {"[1]", "2"}},
      {"txtSearch=nothing-like-it", {}, 0, {"[1]"}},
      // The kinds whose dates this page does not supply search without a time limit.
      {"txtSearch=twenty&lstPeriod=1", {"twenty 19", "twenty 0"}, 20, {"[1]", "[2]"}},
      {"txtSearch=twenty&lstPeriod=8", {"twenty 19", "twenty 0"}, 20, {"[1]", "[2]"}},
      // Today (the clock is three days on) holds none of them.
      {"txtSearch=twenty&lstPeriod=5", {}, 0, {"[1]"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.query);
    const TPageCapture::TPage page = Search(c.query);
    EXPECT_EQ(page.templateName, "settings_logsearch.xsi");
    const std::vector<std::string> messages = page.LoopValues("l3", "logmessage");
    ASSERT_EQ(messages.size(), c.rows);
    if (c.rows > 0) {
      EXPECT_EQ(messages.front(), c.firstAndLast[0]);
      EXPECT_EQ(messages.back(), c.firstAndLast[1]);
    }
    EXPECT_EQ(Links(page), c.links);
  }
  const TPageCapture::TPage page = Search("txtSearch=single&lstPeriod=5");
  EXPECT_EQ(page.Variable("period_5_sel"), "selected");
  EXPECT_EQ(Search("txtSearch=single").LoopValues("l3", "messagedate"),
            (std::vector<std::string>{"2024-03-10 00:00:00"}));
}

// Names and messages read back from the files are plain text, escaped once on the page.
TEST_F(TLogSearchPageTest, NamesAndMessagesEscapedOnce) {
  TPageCapture::TPage page = Search("txtSearch=full");
  EXPECT_EQ(page.LoopValues("l3", "logmessage"),
            (std::vector<std::string>{"disk &lt;b&gt;full&lt;/b&gt; &amp; more"}));
  page = Search("txtSearch=single");
  EXPECT_EQ(page.LoopValues("l3", "object_name"), (std::vector<std::string>{"web&lt;1&gt;"}));
  EXPECT_EQ(page.LoopValues("l3", "agent_name"), (std::vector<std::string>{"http"}));
  EXPECT_EQ(page.body.find("<b>full"), std::string::npos);
}

// Without criteria the lists and no search; the object and agent filters.
TEST_F(TLogSearchPageTest, ListsAndFilters) {
  TPageCapture::TPage page = Search("");
  EXPECT_FALSE(page.Has("moreSearch"));
  EXPECT_FALSE(page.Has("searched"));
  EXPECT_EQ(Search("txtSearch=single").Variable("searched"), "1");
  EXPECT_TRUE(page.LoopValues("l3", "logmessage").empty());
  EXPECT_EQ(page.Variable("period_0_sel"), "selected");
  EXPECT_EQ(page.LoopValues("l1", "objectname"), (std::vector<std::string>{"web&lt;1&gt;", "db"}));
  EXPECT_EQ(page.LoopValues("l2", "agentname"),
            (std::vector<std::string>{"db - disk", "web&lt;1&gt; - http"}));

  page = Search("txtSearch=quarter&lstObject=" + std::to_string(DbId()));
  EXPECT_EQ(page.LoopValues("l3", "logmessage").size(), 12u);
  EXPECT_EQ(page.LoopValues("l3", "logmessage").front(), "quarter 23");
  EXPECT_EQ(page.LoopValues("l1", "objectid_sel"),
            (std::vector<std::string>{"<absent>", "selected"}));
  page = Search("lstAgent=" + std::to_string(DiskId()));
  EXPECT_EQ(page.LoopValues("l3", "logmessage").size(), 13u);
  EXPECT_EQ(page.LoopValues("l2", "agentid_sel"),
            (std::vector<std::string>{"selected", "<absent>"}));
}

// An operator limited to his own objects chooses among and finds only theirs.
TEST_F(TLogSearchPageTest, OwnObjectsOnly) {
  TPageCapture::TPage page = Search("txtSearch=quarter", m_own);
  EXPECT_EQ(page.LoopValues("l1", "objectname"), (std::vector<std::string>{"db"}));
  EXPECT_EQ(page.LoopValues("l2", "agentname"), (std::vector<std::string>{"db - disk"}));
  const std::vector<std::string> names = page.LoopValues("l3", "object_name");
  EXPECT_EQ(names.size(), 12u);
  EXPECT_EQ(names, std::vector<std::string>(12, "db"));
  // Another host's lines stay hidden even when he names it.
  page = Search("txtSearch=twenty&lstObject=" + std::to_string(WebId()), m_own);
  EXPECT_TRUE(page.LoopValues("l3", "logmessage").empty());
}

// 1,500 matches: the newest 1,000 on 50 pages with 51 links, the last page holding the
// oldest kept line.
TEST_F(TLogSearchPageTest, NewestThousandMatches) {
  TPageCapture::TPage page = Search("txtSearch=bulk");
  EXPECT_EQ(page.LoopValues("l3", "logmessage").front(), "bulk 1499");
  EXPECT_EQ(Links(page).size(), 51u);
  EXPECT_EQ(Links(page).front(), "[1]");
  page = Search("txtSearch=bulk&soffset=49");
  EXPECT_EQ(page.LoopValues("l3", "logmessage").back(), "bulk 500");
  EXPECT_EQ(Links(page)[49], "[50]");
  EXPECT_TRUE(Search("txtSearch=bulk&soffset=50").LoopValues("l3", "logmessage").empty());
}

// A search text with "&" and blanks goes into the links URL-encoded: following one repeats
// the same search.
TEST_F(TLogSearchPageTest, LinkRepeatsTheSearch) {
  const TPageCapture::TPage page = Search("txtSearch=%20full%3C%2Fb%3E%20%26%20more%20");
  EXPECT_EQ(page.Variable("searchstring"), "full&lt;/b&gt; &amp; more");
  ASSERT_EQ(page.LoopValues("l3", "logmessage").size(), 1u);
  const std::string links = page.Variable("moreSearch");
  const size_t start = links.find("href=\"") + 6;
  std::string href = links.substr(start, links.find('"', start) - start);
  for (size_t at = href.find("&amp;"); at != std::string::npos; at = href.find("&amp;", at)) {
    href.replace(at, 5, "&");
  }
  EXPECT_EQ(href.find(' '), std::string::npos) << href;
  const TPageCapture::TPage again = m_capture.Get(href, m_admin);
  EXPECT_EQ(again.Variable("searchstring"), page.Variable("searchstring"));
  EXPECT_EQ(again.LoopValues("l3", "logmessage"), page.LoopValues("l3", "logmessage"));
}

}  // namespace
}  // namespace ov
