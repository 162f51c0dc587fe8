// The operator and group module's dispatcher through a real server (TPageCapture): which
// page each command word reaches, the words compared ignoring case and those compared
// exactly, the Cancel buttons with their suffixes, "control" with its buttons, and the
// follow-ups of the delete and store pages. The pages are stood in for by a module that
// records its calls and answers the message page naming the page.
#include "web/pages/operators/TOperatorPages.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "testing/TPageCapture.h"
#include "web/THttpConnection.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"

namespace ov {
namespace {

using Calls = std::vector<std::string>;

// Every page records "<page>|<arguments>" and answers the message page with it, unless the
// request has "silent". The remove pages answer "showed the message page" unless the request
// has "removed"; the form checks fail when it has "invalid"; the store pages ask for the
// redirect when it has "stored".
class TRecordingPages final : public TOperatorPages {
 public:
  Calls TakeCalls() {
    std::lock_guard<std::mutex> hold(m_mutex);
    Calls calls;
    calls.swap(m_calls);
    return calls;
  }

  void ListGroups(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ListGroups");
  }
  void EditGroup(THttpServer& s, THttpConnection& c, THttpRequest& r,
                 const TString& message) override {
    Answer(s, c, r, "EditGroup|" + message.Str());
  }
  bool RemoveGroup(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    return Remove(s, c, r, "RemoveGroup");
  }
  void ConfirmRemoveGroup(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ConfirmRemoveGroup");
  }
  bool ValidateGroupForm(THttpServer&, THttpConnection&, THttpRequest& r,
                         TString& message) override {
    return Validate(r, "ValidateGroupForm", message);
  }
  bool StoreGroupForm(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    return Store(s, c, r, "StoreGroupForm");
  }
  void ListOperators(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ListOperators");
  }
  void ShowOwnSettings(THttpServer& s, THttpConnection& c, THttpRequest& r, bool first,
                       const TString& message) override {
    Answer(s, c, r, std::string("ShowOwnSettings|") + (first ? "1" : "0") + "|" + message.Str());
  }
  bool ValidateOwnSettingsForm(THttpServer&, THttpConnection&, THttpRequest& r,
                               TString& message) override {
    return Validate(r, "ValidateOwnSettingsForm", message);
  }
  bool StoreOwnSettingsForm(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    return Store(s, c, r, "StoreOwnSettingsForm");
  }
  void EditOperator(THttpServer& s, THttpConnection& c, THttpRequest& r, bool first,
                    const TString& message) override {
    Answer(s, c, r, std::string("EditOperator|") + (first ? "1" : "0") + "|" + message.Str());
  }
  bool RemoveOperator(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    return Remove(s, c, r, "RemoveOperator");
  }
  void ConfirmRemoveOperator(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ConfirmRemoveOperator");
  }
  bool ValidateOperatorForm(THttpServer&, THttpConnection&, THttpRequest& r,
                            TString& message) override {
    return Validate(r, "ValidateOperatorForm", message);
  }
  bool StoreOperatorForm(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    return Store(s, c, r, "StoreOperatorForm");
  }
  void ShowUserHome(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ShowUserHome");
  }

 private:
  void Record(const std::string& call) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_calls.push_back(call);
  }
  void Answer(THttpServer& s, THttpConnection& c, THttpRequest& r, const std::string& call) {
    Record(call);
    if (r.FindParam("silent", 0) == nullptr) ShowMessagePage(s, c, r, call, kHomePage);
  }
  bool Remove(THttpServer& s, THttpConnection& c, THttpRequest& r, const char* call) {
    if (r.FindParam("removed", 0) != nullptr) {
      Record(call);
      return false;
    }
    Answer(s, c, r, call);
    return true;
  }
  bool Validate(THttpRequest& r, const char* call, TString& message) {
    Record(call);
    if (r.FindParam("invalid", 0) == nullptr) return true;
    message = "bad form";
    return false;
  }
  bool Store(THttpServer& s, THttpConnection& c, THttpRequest& r, const char* call) {
    if (r.FindParam("stored", 0) != nullptr) {
      Record(call);
      return true;
    }
    Answer(s, c, r, call);
    return false;
  }

  std::mutex m_mutex;
  Calls m_calls;
};

class TOperatorPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_capture.SetOperatorModule(&m_pages);
    m_capture.AddOperator("admin", "pw", 0xFFFFFFFF);
    m_session = m_capture.LogIn("admin", "pw");
    ASSERT_FALSE(m_session.empty());
  }
  TPageCapture::TPage Request(const std::string& url, const std::string& body) {
    return body.empty() ? m_capture.Get(url, m_session) : m_capture.Post(url, body, m_session);
  }

  TRecordingPages m_pages;
  TPageCapture m_capture;
  std::string m_session;
};

TEST_F(TOperatorPagesTest, CommandTable) {
  const struct {
    const char* url;
    const char* body;  // empty: GET
    int status;
    const char* answer;  // the page named on the message page, or the redirect's target
    Calls calls;
  } kCases[] = {
      // Any case.
      {"group.list.xsi", "", 200, "ListGroups", {"ListGroups"}},
      {"group.LIST.xsi", "", 200, "ListGroups", {"ListGroups"}},
      {"group.Edit.xsi", "", 200, "EditGroup|", {"EditGroup|"}},
      {"group.NEW.xsi", "", 200, "EditGroup|", {"EditGroup|"}},
      {"group.ConfirmRemove.xsi", "", 200, "ConfirmRemoveGroup", {"ConfirmRemoveGroup"}},
      {"operator.List.xsi", "", 200, "ListOperators", {"ListOperators"}},
      {"operator.eDiT.xsi", "", 200, "EditOperator|1|", {"EditOperator|1|"}},
      {"operator.new.xsi", "", 200, "EditOperator|1|", {"EditOperator|1|"}},
      {"operator.CONFIRMREMOVE.xsi", "", 200, "ConfirmRemoveOperator",
       {"ConfirmRemoveOperator"}},
      // Exact words; in another case nothing runs.
      {"operator.mysettings.xsi", "", 200, "ShowOwnSettings|1|", {"ShowOwnSettings|1|"}},
      {"operator.MySettings.xsi", "", 404, "", {}},
      {"operator.Mysettings_store.xsi", "x=1", 404, "", {}},
      {"group.Delete.xsi", "", 404, "", {}},
      {"operator.DELETE.xsi", "", 404, "", {}},
      {"user.home.xsi", "", 200, "ShowUserHome", {"ShowUserHome"}},
      {"user.Home.xsi", "", 404, "", {}},
      {"Operator.list.xsi", "", 404, "", {}},
      {"GROUP.list.xsi", "", 404, "", {}},
      {"operator.nothing.xsi", "", 404, "", {}},
      // Cancel buttons, also an image button's suffixed name: no validation.
      {"operator.store.xsi", "btnCancel.x=3", 200, "ListOperators", {"ListOperators"}},
      {"group.Store.xsi", "btnCancel=1", 200, "ListGroups", {"ListGroups"}},
      {"operator.mysettings_store.xsi", "btnCancel.x=1", 302, "index.xsi", {}},
      // Store: the check, then the store page, then the list.
      {"operator.store.xsi", "invalid=1", 200, "EditOperator|0|bad form",
       {"ValidateOperatorForm", "EditOperator|0|bad form"}},
      {"operator.store.xsi", "stored=1", 302, "operator.list.xsi",
       {"ValidateOperatorForm", "StoreOperatorForm"}},
      {"operator.store.xsi", "x=1", 200, "StoreOperatorForm",
       {"ValidateOperatorForm", "StoreOperatorForm"}},
      {"group.store.xsi", "invalid=1", 200, "EditGroup|bad form",
       {"ValidateGroupForm", "EditGroup|bad form"}},
      {"group.store.xsi", "stored=1", 302, "group.list.xsi",
       {"ValidateGroupForm", "StoreGroupForm"}},
      {"operator.mysettings_store.xsi", "invalid=1", 200, "ShowOwnSettings|0|bad form",
       {"ValidateOwnSettingsForm", "ShowOwnSettings|0|bad form"}},
      {"operator.mysettings_store.xsi", "stored=1", 302, "index.xsi",
       {"ValidateOwnSettingsForm", "StoreOwnSettingsForm"}},
      // Control: the new form wins over the delete, which does not run.
      {"operator.control.xsi", "btnNew=1&btnDelete=1&removed=1", 200, "EditOperator|1|",
       {"EditOperator|1|"}},
      {"group.Control.xsi", "btnNew=1&btnDelete=1&removed=1", 200, "EditGroup|",
       {"EditGroup|"}},
      {"operator.control.xsi", "btnDelete=1&removed=1", 200, "ListOperators",
       {"RemoveOperator", "ListOperators"}},
      {"group.control.xsi", "btnDelete=1", 200, "RemoveGroup", {"RemoveGroup"}},
      {"operator.control.xsi", "btnNew.x=1", 404, "", {}},
      {"group.control.xsi", "x=1", 404, "", {}},
      // Delete: a refusal is the whole answer; a success goes to lasturl, or to the list
      // when it is missing or foreign.
      {"operator.delete.xsi", "x=1", 200, "RemoveOperator", {"RemoveOperator"}},
      {"operator.delete.xsi", "removed=1&lasturl=operator.list.xsi%3Fsort%3D2", 302,
       "operator.list.xsi?sort=2", {"RemoveOperator"}},
      {"operator.delete.xsi", "removed=1", 302, "operator.list.xsi", {"RemoveOperator"}},
      {"group.delete.xsi", "removed=1&lasturl=", 302, "group.list.xsi", {"RemoveGroup"}},
      {"group.delete.xsi", "removed=1&lasturl=http%3A%2F%2Fevil.example", 302,
       "group.list.xsi", {"RemoveGroup"}},
      // A page that sent nothing.
      {"operator.list.xsi?silent=1", "", 400, "", {"ListOperators"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.url) + " " + c.body);
    const TPageCapture::TPage page = Request(c.url, c.body);
    EXPECT_EQ(page.status, c.status);
    if (c.status == 302) {
      EXPECT_EQ(page.location, c.answer);
    } else if (c.status == 200) {
      EXPECT_EQ(page.message, c.answer);
    }
    EXPECT_EQ(page.trailing, "");
    EXPECT_EQ(m_pages.TakeCalls(), c.calls);
  }
}

// The data operations of the plain base find nothing: its pages show the message page.
TEST(TOperatorPagesStandInTest, OperationsFindNothing) {
  TOperatorPages pages;
  TPageCapture capture;
  capture.SetOperatorModule(&pages);
  capture.AddOperator("admin", "pw", 0xFFFFFFFF);
  const std::string session = capture.LogIn("admin", "pw");
  for (const char* url : {"operator.list.xsi", "group.list.xsi", "operator.mysettings.xsi"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(capture.Get(url, session).templateName, "message_ok.xsi");
  }
  TString error;
  EXPECT_FALSE(pages.OperatorHasRight(1, 0x2000, error));
  EXPECT_EQ(pages.GetOperatorIdByName("admin", error), -1);
  EXPECT_EQ(pages.GetGroupIdByName("Admin", error), -1);
}

}  // namespace
}  // namespace ov
