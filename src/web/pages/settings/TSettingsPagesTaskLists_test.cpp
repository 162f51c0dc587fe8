// The task-list pages through a real web server (the page-capture helper) over the real core
// model and a real task manager: the orders of the list, the form's checks in their order
// with the typed values kept, the flags, a list deleted meanwhile, the view, the
// confirmation and the delete.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actions/TTaskManager.h"
#include "core/TOperator.h"
#include "foundation/Escaping.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "web/pages/operators/TOperatorModule.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {
namespace {

TModelTestCore::TOptions Later() {
  TModelTestCore::TOptions options;
  options.makeCore = false;
  return options;
}

// The model with the real operator module, whose operators and groups the form lists.
TModelTestCore& WithOperatorModule(TModelTestCore& model) {
  model.Factory().makeOperatorModule = [](TTavrixCore& core) {
    return std::unique_ptr<IOperatorModule>(
        std::make_unique<TOperatorModule>(core.GetPageContext(), 1000));
  };
  model.MakeCore();
  return model;
}

class TTaskListPagesTest : public ::testing::Test {
 protected:
  TTaskListPagesTest()
      : m_model(Later()),
        m_tasks(platform::Clock::Real()),
        m_module(WithOperatorModule(m_model).Core().GetPageContext(), 200) {
    m_module.SetTaskManager(&m_tasks);
    m_capture.SetSettingsModule(&m_module);
    m_capture.AddOperator("admin", "pw", TOperator::kRightTaskLists);
    m_session = m_capture.LogIn("admin", "pw");
    EXPECT_FALSE(m_session.empty());
  }

  TPageCapture::TPage Get(const std::string& url) { return m_capture.Get(url, m_session); }
  TPageCapture::TPage Post(const std::string& url, const std::string& body) {
    return m_capture.Post(url, body, m_session);
  }
  // A list stored through the form; its id (0 when none was made).
  uint32_t Store(const std::string& body) {
    const int before = m_tasks.GetLists().GetCount();
    const TPageCapture::TPage page =
        Post("settings.tasklist_store.xsi", body + "&lasturl=settings.tasklist.xsi");
    EXPECT_EQ(page.status, 302) << page.Variable("settings_error");
    EXPECT_EQ(page.location, "settings.tasklist.xsi");
    if (m_tasks.GetLists().GetCount() != before + 1) return 0;
    return m_tasks.GetLists().GetAt(before)->GetId();
  }
  TRefPtr<TTaskList> Find(uint32_t id) { return m_tasks.FindTaskList(id); }

  TModelTestCore m_model;
  TTaskManager m_tasks;
  TSettingsModule m_module;
  TPageCapture m_capture;
  std::string m_session;
};

// The sort parameter: by name without regard to case for 0, 1's empty texts and every other
// value, by state for 2, as made for -1. The state shows in tasklist_description, status is
// always empty.
TEST_F(TTaskListPagesTest, ListOrders) {
  const uint32_t b = Store("txtName=beta&txtTimeLimit=1");
  const uint32_t a = Store("txtName=Alpha&txtTimeLimit=2");
  const uint32_t c = Store("txtName=%3Cgamma%3E&txtTimeLimit=3");
  ASSERT_NE(a * b * c, 0u);
  // An open list: one task not done.
  Find(b)->AddTask(MakeRef<TTask>());
  static const struct {
    const char* sort;
    std::vector<std::string> names;
  } kCases[] = {
      {"", {"&lt;gamma&gt;", "Alpha", "beta"}},
      {"?sort=0", {"&lt;gamma&gt;", "Alpha", "beta"}},
      {"?sort=3", {"&lt;gamma&gt;", "Alpha", "beta"}},
      {"?sort=-5", {"&lt;gamma&gt;", "Alpha", "beta"}},
      {"?sort=-1", {"beta", "Alpha", "&lt;gamma&gt;"}},
      {"?sort=2", {"Alpha", "&lt;gamma&gt;", "beta"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sort);
    const TPageCapture::TPage page = Get(std::string("settings.tasklist.xsi") + c.sort);
    EXPECT_EQ(page.templateName, "settings_tasklist.xsi");
    EXPECT_EQ(page.LoopValues("l1", "tasklist_name"), c.names);
  }
  const TPageCapture::TPage page = Get("settings.tasklist.xsi?sort=-1");
  EXPECT_EQ(page.LoopValues("l1", "tasklist_description"),
            (std::vector<std::string>{"Open", "Completed", "Completed"}));
  EXPECT_EQ(page.LoopValues("l1", "status"), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(page.LoopValues("l1", "listid"),
            (std::vector<std::string>{std::to_string(b), std::to_string(a), std::to_string(c)}));
  EXPECT_EQ(page.LoopValues("l1", "ACCESS_TASKLIST"), (std::vector<std::string>{"1", "1", "1"}));
}

// The checks in their order, each refusal back on the form with what was typed; the time
// limit's texts that pass and what they store; the flags from the boxes.
TEST_F(TTaskListPagesTest, StoreChecksAndValues) {
  static const struct {
    const char* body;
    const char* error;  // null: stored
    int limit;
    uint32_t flags;
  } kCases[] = {
      {"txtTimeLimit=5", "Name is missing", 0, 0},
      {"txtName=%20%20&txtTimeLimit=x", "Name of tasklist can't be empty", 0, 0},
      {"txtName=n", "Time limit missing", 0, 0},
      {"txtName=n&txtTimeLimit=100", "Invalid time limit specified", 0, 0},
      {"txtName=n&txtTimeLimit=-3", "Invalid time limit specified", 0, 0},
      {"txtName=n&txtTimeLimit=7a", "Invalid time limit specified", 0, 0},
      {"txtName=n&txtTimeLimit=", nullptr, 0, 0},
      {"txtName=n&txtTimeLimit=%20%20", nullptr, 0, 0},
      {"txtName=n&txtTimeLimit=%207%20&chkNotificationFin=1&chkNotificationExp=1", nullptr, 7, 3},
      {"txtName=n&txtTimeLimit=99&chkNotificationExp=", nullptr, 99, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    const int before = m_tasks.GetLists().GetCount();
    const TPageCapture::TPage page = Post("settings.tasklist_store.xsi", c.body);
    if (c.error != nullptr) {
      EXPECT_EQ(page.templateName, "settings_tasklist_prop.xsi");
      EXPECT_EQ(page.Variable("settings_error"), HtmlEscape(c.error).Str());
      EXPECT_EQ(page.Variable("error"), "1");
      EXPECT_EQ(m_tasks.GetLists().GetCount(), before);
      continue;
    }
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, "index.xsi");
    ASSERT_EQ(m_tasks.GetLists().GetCount(), before + 1);
    const TRefPtr<TTaskList> list = m_tasks.GetLists().GetAt(before);
    EXPECT_EQ(list->GetName().Str(), "n");
    EXPECT_EQ(list->GetTimeLimit(), c.limit);
    EXPECT_EQ(list->GetFlags(), c.flags);
  }
  // A refused form keeps what was typed, trimmed and escaped.
  const TPageCapture::TPage page =
      Post("settings.tasklist_store.xsi", "txtName=%20a%26b%20&txtTimeLimit=%20200&lstGroup=4");
  EXPECT_EQ(page.Variable("listname"), "a&amp;b");
  EXPECT_EQ(page.Variable("time_limit"), "200");
}

// An existing list: the form shows it, a refused check shows the stored finish box again
// when the browser left it out, a store changes it; a list deleted meanwhile is refused and
// nothing is made; the view, the confirmation and the delete (also of an id gone).
TEST_F(TTaskListPagesTest, ExistingListFormViewAndDelete) {
  const uint32_t id = Store("txtName=Night%20%3Cshift%3E&txtTimeLimit=12&chkNotificationFin=1");
  ASSERT_NE(id, 0u);
  const std::string idText = std::to_string(id);
  TPageCapture::TPage page = Get("settings.tasklist_prop.xsi?listid=" + idText);
  EXPECT_EQ(page.Variable("listname"), "Night &lt;shift&gt;");
  EXPECT_EQ(page.Variable("time_limit"), "12");
  EXPECT_EQ(page.Variable("notification_fin"), "checked");
  EXPECT_EQ(page.Variable("notification_exp"), "");
  EXPECT_EQ(page.Variable("listid"), idText);

  page = Post("settings.tasklist_store.xsi", "listid=" + idText + "&txtName=x&txtTimeLimit=abc");
  EXPECT_EQ(page.Variable("settings_error"), "Invalid time limit specified");
  EXPECT_EQ(page.Variable("notification_fin"), "checked");
  EXPECT_EQ(page.Variable("listname"), "x");

  page = Post("settings.tasklist_store.xsi",
              "listid=" + idText + "&txtName=Day&txtTimeLimit=3&chkNotificationExp=1");
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(Find(id)->GetName().Str(), "Day");
  EXPECT_EQ(Find(id)->GetFlags(), 2u);
  EXPECT_EQ(Find(id)->GetTimeLimit(), 3);

  page = Get("settings.tasklist_edit.xsi?listid=" + idText);
  EXPECT_EQ(page.templateName, "settings_tasklist_edit.xsi");
  EXPECT_EQ(page.Variable("listname"), "Day");
  EXPECT_TRUE(page.LoopValues("l1", "taskid").empty());

  page = Get("settings.tasklist_confirmremove.xsi?listid=" + idText +
             "&lasturl=settings.tasklist.xsi&nexturl=settings.tasklist_delete.xsi%3Flistid%3D" +
             idText);
  EXPECT_EQ(page.templateName, "settings_tasklist_confirmdelete.xsi");
  EXPECT_EQ(page.Variable("tasklist_name"), "Day");
  EXPECT_EQ(page.Variable("nexturl"), "settings.tasklist_delete.xsi?listid=" + idText);
  EXPECT_EQ(page.Variable("deleteurl"), "settings.tasklist_delete.xsi?listid=" + idText);
  // Without a next page, or with a foreign one, the button deletes this list.
  page =
      Get("settings.tasklist_confirmremove.xsi?listid=" + idText + "&nexturl=http://evil.example/");
  EXPECT_EQ(page.Variable("deleteurl"),
            "settings.tasklist_delete.xsi?listid=" + idText + "&amp;lasturl=settings.tasklist.xsi");

  page = Get("settings.tasklist_delete.xsi?listid=" + idText + "&lasturl=settings.tasklist.xsi");
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "settings.tasklist.xsi");
  EXPECT_FALSE(Find(id));
  EXPECT_EQ(Get("settings.tasklist_delete.xsi?listid=" + idText).location, "settings.tasklist.xsi");

  // Gone meanwhile: every page that needs it says so, the store makes nothing.
  static const char* const kGone[] = {"settings.tasklist_prop.xsi?listid=%s",
                                      "settings.tasklist_edit.xsi?listid=%s",
                                      "settings.tasklist_confirmremove.xsi?listid=%s"};
  for (const char* format : kGone) {
    SCOPED_TRACE(format);
    page = Get(TString::Formatted(format, idText.c_str()).Str());
    EXPECT_EQ(page.message, "The tasklist has been deleted");
  }
  page = Post("settings.tasklist_store.xsi", "listid=" + idText + "&txtName=y&txtTimeLimit=1");
  EXPECT_EQ(page.message, "The tasklist has been deleted");
  EXPECT_EQ(m_tasks.GetLists().GetCount(), 0);

  // The pages that need an id answer 400 without one; a delete by GET from another site
  // asks first.
  for (const char* url : {"settings.tasklist_edit.xsi", "settings.tasklist_confirmremove.xsi",
                          "settings.tasklist_delete.xsi"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(Get(url).status, 400);
  }
}

// The lists lock held elsewhere: the message, nothing changed.
TEST_F(TTaskListPagesTest, TaskManagerLockHeldElsewhere) {
  ASSERT_TRUE(m_tasks.GetLock().Acquire(std::chrono::milliseconds(1000)));
  EXPECT_EQ(Get("settings.tasklist.xsi").message,
            "This function is currently locked by another user. Try again in a few moments");
  EXPECT_EQ(Post("settings.tasklist_store.xsi", "txtName=a&txtTimeLimit=1").message,
            "This function is currently locked by another user. Try again in a few moments");
  m_tasks.GetLock().Release();
  EXPECT_EQ(m_tasks.GetLists().GetCount(), 0);
}

}  // namespace
}  // namespace ov
