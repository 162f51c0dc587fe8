// The NOC view pages through a real server (TPageCapture): the page's variables from views of
// the module's model (TObjectTestModel on a fake clock) and from views a test hands in,
// the newest log entries, the quick login and a request without a session.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/TModel.h"
#include "foundation/TTemplateVariable.h"
#include "testing/THeldLock.h"
#include "testing/TObjectTestModel.h"
#include "testing/TPageCapture.h"
#include "testing/TTimeZoneGuard.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;
using TPage = TPageCapture::TPage;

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

// A module whose network view answers what the test hands it; the host view and the log
// stay the module's own.
class TCannedNocModule : public TObjectModule {
 public:
  using TObjectModule::TObjectModule;
  bool GetNetworkNocView(TNameValueList& kinds, TNameValueList& rows, TNameValueList& counters,
                         const TString& operatorLogin, bool ownObjectsOnly,
                         TString& error) override {
    if (!canned) {
      return TObjectModule::GetNetworkNocView(kinds, rows, counters, operatorLogin, ownObjectsOnly,
                                              error);
    }
    canned(kinds, rows, counters);
    return true;
  }
  // The page reads the view in its own form: the canned lists reach it through the base's
  // reading, which asks GetNetworkNocView above.
  bool ReadNocView(bool perObject, TNocView& view, const TString& operatorLogin,
                   bool ownObjectsOnly, TString& error) override {
    if (canned && !perObject) {
      return TObjectPages::ReadNocView(perObject, view, operatorLogin, ownObjectsOnly, error);
    }
    return TObjectModule::ReadNocView(perObject, view, operatorLogin, ownObjectsOnly, error);
  }
  std::function<void(TNameValueList&, TNameValueList&, TNameValueList&)> canned;
};

class TObjectPagesNocTest : public ::testing::Test {
 protected:
  TObjectPagesNocTest() {
    m_model.Model().AddOperator("admin");
    m_capture.SetObjectModule(&m_module);
    m_capture.AddOperator("admin", "pw", 0);  // the pages test no right
    m_capture.AddOperator("own", "pw", 0x80);
    m_capture.AddOperator("wall", "pw", 0x100 | 0x80, "K3y");
  }

  TTimeZoneGuard m_zone{"UTC"};
  TObjectTestModel m_model{TModelTestCore::TOptions{true, true, false}};
  TCannedNocModule m_module{m_model.Core().GetPageContext(), 200};
  TPageCapture m_capture;
};

TEST_F(TObjectPagesNocTest, ViewsOfTheModel) {
  const std::string s = m_capture.LogIn("admin", "pw");
  ASSERT_FALSE(s.empty());
  TPage page = m_capture.Get("network.noc.xsi", s);
  ASSERT_EQ(page.templateName, "nocview.xsi");
  EXPECT_EQ(page.Variable("noc_status"), "#C03549");
  EXPECT_EQ(page.Variable("noc_status_title"), "Alarm");
  EXPECT_EQ(page.Variable("noc_deactivated"), "2/1/1");
  EXPECT_EQ(page.Variable("operator_activecount"), "0");
  EXPECT_EQ(page.Variable("operator_dutycount"), "0");
  EXPECT_EQ(Column(page.variables, "lObjectLoop", "object_name"), (Names{"net1", "net2", "net3"}));
  const Names kinds = Column(page.variables, "lAgentType", "typeTitle");
  const auto second = std::find(kinds.begin(), kinds.end(), "Second") - kinds.begin();
  const auto scripted = std::find(kinds.begin(), kinds.end(), "Scripted") - kinds.begin();
  ASSERT_LT(static_cast<size_t>(second), kinds.size());
  ASSERT_LT(static_cast<size_t>(scripted), kinds.size());
  // net3 is switched off: its failed agents show grey; net1's Second agent lies on a
  // switched-off host and shows Ok, the network being on.
  const TTemplateVariable* rows = page.variables.Find("lObjectLoop");
  const TTemplateLoopRow& net3 = rows->GetRow(2);
  EXPECT_EQ(Column(net3, "lObjectAgentStatus", "agentstatus")[scripted], "sym_grey.gif");
  EXPECT_EQ(Column(rows->GetRow(0), "lObjectAgentStatus", "agentstatus")[second], "sym_on.gif");
  EXPECT_EQ(Column(net3, "lObjectAgentStatus", "STATUS_AVAILABLE")[second], "<absent>");

  page = m_capture.Get("object.noc.xsi", s);
  ASSERT_EQ(page.templateName, "nocview.xsi");
  EXPECT_EQ(Column(page.variables, "lObjectLoop", "object_name"),
            (Names{"alpha", "maint", "lost", "dark"}));
  // The host "dark" is off: its Ok agents show grey.
  const TTemplateLoopRow& dark = page.variables.Find("lObjectLoop")->GetRow(3);
  EXPECT_EQ(Column(dark, "lObjectAgentStatus", "agentstatus")[second], "sym_grey.gif");
  EXPECT_EQ(Column(dark, "lObjectAgentStatus", "agentstatus_title")[second], "Deactivated");

  // The own-objects right narrows the view.
  const std::string own = m_capture.LogIn("own", "pw");
  page = m_capture.Get("object.noc.xsi", own);
  EXPECT_EQ(Column(page.variables, "lObjectLoop", "object_name"), (Names{"alpha", "maint"}));
}

TEST_F(TObjectPagesNocTest, VariablesOfAHandedView) {
  const std::string s = m_capture.LogIn("admin", "pw");
  static const struct {
    const char* status;  // nullptr: no noc_status pair
    const char* colour;
  } kColours[] = {
      {"1", "#4EA263"}, {"2", "#F0EC6E"}, {"3", "#C03549"}, {"0", ""}, {nullptr, ""},
  };
  for (const auto& c : kColours) {
    SCOPED_TRACE(c.status != nullptr ? c.status : "none");
    m_module.canned = [&c](TNameValueList& kinds, TNameValueList& rows, TNameValueList& counters) {
      for (const char* name : {"a", "b", "c"}) {
        TPropertyRecord kind;
        kind.AddValue("shortname", name);
        kind.AddValue("texticon", TString(std::string("txt_") + name + ".gif"));
        kinds.GetRecords().AddTail(kind);
      }
      for (const char* name : {"n<1>", "n2", "n3"}) {
        TPropertyRecord row;
        row.AddValue("network_name", name);
        row.AddValue("network_disabled", 0);
        // Cells only for the kinds the row has, each naming its column: none for "b".
        for (const auto& [index, status] : {std::pair{0, "1"}, std::pair{2, "3"}}) {
          TPropertyRecord cell;
          cell.AddValue("type_index", index);
          cell.AddValue("type_status", status);
          cell.AddValue("type_alldeactivated", 0);
          cell.AddValue("type_hasdeactivated", 0);
          row.AddChild(cell);
        }
        rows.GetRecords().AddTail(row);
      }
      counters.AddPair("noc_activeop", 4);
      counters.AddPair("noc_scheduledop", 2);
      counters.AddPair("noc_deactobj", 1);
      counters.AddPair("noc_deactnet", 0);
      counters.AddPair("noc_deactag", 4);
      if (c.status != nullptr) counters.AddPair("noc_status", c.status);
    };
    const TPage page = m_capture.Get("network.noc.xsi", s);
    ASSERT_EQ(page.templateName, "nocview.xsi");
    EXPECT_EQ(page.Variable("noc_status"), c.colour);
    EXPECT_EQ(page.Variable("noc_deactivated"), "4/1/0");
    EXPECT_EQ(page.Variable("operator_activecount"), "4");
    EXPECT_EQ(page.Variable("operator_dutycount"), "2");
    EXPECT_EQ(Column(page.variables, "lAgentType", "typeName"),
              (Names{"txt_a.gif", "txt_b.gif", "txt_c.gif"}));
    EXPECT_EQ(Column(page.variables, "lAgentType", "typeBgColor"),
              (Names{"#e0e0e0", "#e8e8f0", "#e0e0e0"}));
    EXPECT_EQ(Column(page.variables, "lObjectLoop", "objectBgColor"),
              (Names{"#A2BFDD", "#e0e0e0", "#A2BFDD"}));
    EXPECT_EQ(Column(page.variables, "lObjectLoop", "object_name"),
              (Names{"n&lt;1&gt;", "n2", "n3"}));
    const TTemplateLoopRow& row = page.variables.Find("lObjectLoop")->GetRow(0);
    EXPECT_EQ(Column(row, "lObjectAgentStatus", "agentstatus"),
              (Names{"sym_on.gif", "<absent>", "sym_off.gif"}));
    EXPECT_EQ(Column(row, "lObjectAgentStatus", "STATUS_AVAILABLE"), (Names{"1", "<absent>", "1"}));
    // The page rendered with the real template.
    EXPECT_NE(page.body.find("n&lt;1&gt;"), std::string::npos);
  }
}

TEST_F(TObjectPagesNocTest, NewestLogEntries) {
  m_model.Model().Clock().Set(1204372805);  // 2008-03-01 12:00:05 UTC
  static const char* const kMessages[] = {
      "m1", "m2", "m3", "first line\r\nsecond <line>", "lone\nbreak", "\nat the start", "m7", "m8",
  };
  for (const char* message : kMessages) m_model.Core().LogSystemMessage(message, 0);
  const std::string s = m_capture.LogIn("admin", "pw");
  const TPage page = m_capture.Get("object.noc.xsi", s);
  ASSERT_EQ(page.templateName, "nocview.xsi");
  EXPECT_EQ(Column(page.variables, "logLoop", "logText"),
            (Names{"m8", "m7", "\nat the start", "lone", "first line"}));
  EXPECT_EQ(Column(page.variables, "logLoop", "logDate"), Names(5, "2008-03-01"));
  EXPECT_EQ(Column(page.variables, "logLoop", "logTime"), Names(5, "12:00:05"));
  EXPECT_EQ(Column(page.variables, "logLoop", "logSource"), Names(5, " -  - "));
  EXPECT_EQ(Column(page.variables, "logLoop", "LOGENTRY_ALARM"), Names(5, "<absent>"));
}

TEST_F(TObjectPagesNocTest, FailedViewStillShowsTheLog) {
  m_model.Core().LogSystemMessage("kept", 0);
  const std::string s = m_capture.LogIn("admin", "pw");
  THeldLock held(m_model.Core().GetModel().GetObjectStore().GetLock());
  const TPage page = m_capture.Get("object.noc.xsi", s);
  ASSERT_EQ(page.templateName, "nocview.xsi");
  EXPECT_FALSE(page.Has("noc_status"));
  EXPECT_FALSE(page.Has("lObjectLoop"));
  EXPECT_EQ(Column(page.variables, "logLoop", "logText").front(), "kept");  // newest first
}

TEST_F(TObjectPagesNocTest, QuickLoginAndNoSession) {
  TPage page = m_capture.Get("autologin.xsi?user=wall&key=K3y&page=3");
  EXPECT_EQ(page.templateName, "nocview.xsi");
  // The quick-login operator's own-objects right applies ("wall" is no model operator and
  // belongs to no group: nothing to show).
  EXPECT_EQ(Column(page.variables, "lObjectLoop", "object_name"), Names{});
  EXPECT_EQ(page.Variable("noc_status"), "#4EA263");
  page = m_capture.Get("autologin.xsi?user=wall&key=wrong&page=3");
  EXPECT_EQ(page.status, 403);
  EXPECT_EQ(page.templateName, "");
  for (const char* url : {"network.noc.xsi", "object.noc.xsi"}) {
    SCOPED_TRACE(url);
    page = m_capture.Get(url);
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, "login.htm");
    EXPECT_EQ(page.templateName, "");
  }
}

}  // namespace
}  // namespace ov
