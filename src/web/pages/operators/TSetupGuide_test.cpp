// The setup guide over a fake page context (a real model): the build with its conditions met
// or not, steps done by their page and by their condition, the session's step moving on as
// pages render, the welcome text, a condition whose lock is busy, the guides' links, and
// switching the guide off for an operator.
#include "web/pages/operators/TSetupGuide.h"

#include <gtest/gtest.h>

#include <string>

#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TOperator.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "foundation/TWriteGuard.h"
#include "model/TAlarmAction.h"
#include "model/TAlarmActionList.h"
#include "testing/TFakePageContext.h"
#include "testing/THeldLock.h"
#include "testing/TTestModel.h"
#include "web/THttpSession.h"
#include "web/pages/operators/TOperatorModule.h"

namespace ov {
namespace {

constexpr uint32_t kGuideShortLockMs = 50;
constexpr uint32_t kGuideLockMs = 9000;

std::string GuideValue(const TTemplateParams& variables, const char* name) {
  const TTemplateVariable* variable = variables.Find(name);
  return variable != nullptr ? variable->GetValue().Str() : "<absent>";
}

std::string GuideRowValue(const TTemplateParams& variables, int row, const std::string& name) {
  const TTemplateVariable* loop = variables.Find("lWizStep");
  if (loop == nullptr || row >= loop->GetRowCount()) return "<no row>";
  const TTemplateVariable* variable = loop->GetRow(row).Find(name);
  return variable != nullptr ? variable->GetValue().Str() : "<absent>";
}

class TSetupGuideTest : public ::testing::Test {
 protected:
  void EnterSmtpServer() { m_context.GetProgramSettings().SetPrimarySmtpServer("mail.example"); }
  void AddOperatorWithAddress() {
    const uint32_t id = AddTestOperator(m_context.GetModel().GetOperatorStore(), "mia");
    TWriteGuard operators(m_context.GetModel().GetOperatorStore().GetOperatorLock());
    ASSERT_TRUE(operators.Lock(kGuideLockMs));
    m_context.GetModel().GetOperatorStore().FindOperator(id)->SetEmail("mia@example");
  }
  void AddMailAction() {
    TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
    list->SetName("Default list");
    TRefPtr<TAlarmAction> mail = MakeRef<TAlarmAction>();
    mail->SetType(1);
    list->AddAction(mail);
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kWrite}});
    ASSERT_TRUE(locks.Lock(kGuideLockMs));
    m_context.GetModel().GetActionListStore().AddActionList(list);
  }
  TTemplateParams Render(const char* url) {
    TTemplateParams variables;
    m_guide.FillTemplate(variables, url, *m_session);
    return variables;
  }
  void Follow(int guide, int step) {
    m_session->SetGuideIndex(guide);
    m_session->SetGuideStep(step);
  }

  TFakePageContext m_context;
  TSetupGuide m_guide{m_context, kGuideShortLockMs};
  TRefPtr<THttpSession> m_session = MakeRef<THttpSession>("Admin", "id", 0);
};

TEST_F(TSetupGuideTest, BuildCrossesOutTheGuidesWhoseConditionsHold) {
  static const struct {
    bool smtp, address, mail;
    bool done[4];
  } kCases[] = {
      {false, false, false, {false, false, false, false}},
      {true, false, false, {true, false, false, false}},
      {true, true, true, {true, true, true, false}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.smtp) + std::to_string(c.address) + std::to_string(c.mail));
    TFakePageContext context;
    TSetupGuide guide(context, kGuideShortLockMs);
    if (c.smtp) context.GetProgramSettings().SetPrimarySmtpServer("mail.example");
    if (c.address) {
      const uint32_t id = AddTestOperator(context.GetModel().GetOperatorStore(), "mia");
      TWriteGuard operators(context.GetModel().GetOperatorStore().GetOperatorLock());
      ASSERT_TRUE(operators.Lock(kGuideLockMs));
      context.GetModel().GetOperatorStore().FindOperator(id)->SetSmsNumbers("+41 1");
    }
    if (c.mail) {
      TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
      TRefPtr<TAlarmAction> sms = MakeRef<TAlarmAction>();
      sms->SetType(2);
      list->AddAction(sms);
      TListLocks locks(context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kWrite}});
      ASSERT_TRUE(locks.Lock(kGuideLockMs));
      context.GetModel().GetActionListStore().AddActionList(list);
    }
    guide.BuildSteps();
    ASSERT_EQ(guide.GetGuideCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(guide.GetStep(i)->IsDone(), c.done[i]) << i;
    // A new page shows them crossed out, each with its done mark.
    TTemplateParams variables;
    TRefPtr<THttpSession> session = MakeRef<THttpSession>("Admin", "id", 0);
    guide.FillTemplate(variables, "/index.xsi", *session);
    EXPECT_EQ(GuideRowValue(variables, 0, "wizStepDone1"), c.done[0] ? "1" : "<absent>");
    EXPECT_EQ(GuideRowValue(variables, 2, "wizardStep3"),
              c.done[2] ? "<s>Creating action lists</s>" : "Creating action lists");
  }
}

TEST_F(TSetupGuideTest, APageStepCountsOnlyForItsPageBeforeTheQuery) {
  m_guide.BuildSteps();
  const TRefPtr<TSetupGuideStep> step = m_guide.GetStep(0)->GetSubStep(0);
  static const struct {
    const char* url;
    bool page;
  } kCases[] = {
      {"/settings.tavrix.xsi", true},
      {"/settings.tavrix.xsi?tab=2", true},
      {"/index.xsi?lasturl=settings.tavrix.xsi", false},
      {"/index.xsi", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(step->IsStepPage(c.url), c.page);
    Follow(0, 0);
    Render(c.url);
    EXPECT_EQ(m_session->GetGuideStep(), c.page ? 1 : 0);
    m_guide.GetStep(0)->ResetSteps();
  }
}

TEST_F(TSetupGuideTest, TheSessionFollowsAGuideAsPagesRender) {
  m_guide.BuildSteps();
  // No guide chosen: the welcome text, four guides without a link while their page is not
  // served, and the page's address.
  TTemplateParams first = Render("/index.xsi?a=<b>");
  EXPECT_EQ(GuideValue(first, "WIZARD_ENABLED"), "1");
  EXPECT_EQ(GuideValue(first, "wizStepInfo"), "<b>Welcome to the OVT setup guide.</b>");
  EXPECT_EQ(GuideValue(first, "WIZARD_CURURL"), "/index.xsi?a=&lt;b&gt;");
  EXPECT_EQ(GuideRowValue(first, 3, "wizardStep4"), "Start monitoring");
  EXPECT_EQ(GuideRowValue(first, 0, "wizStepLink1"), "<absent>");
  m_guide.SetSelectionPageServed(true);
  TTemplateParams linked = Render("/index.xsi");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(GuideRowValue(linked, i, "wizStepLink" + std::to_string(i + 1)),
              "settings.wizard.xsi?s=" + std::to_string(i));
    EXPECT_EQ(GuideRowValue(linked, i, "wizStepLinked"), "1");
  }

  // Chosen without a step: the introduction.
  Follow(0, -1);
  TTemplateParams intro = Render("/index.xsi");
  EXPECT_NE(GuideValue(intro, "wizStepInfo").find("settings.wizard.xsi?s=0&amp;sub=0"),
            std::string::npos);

  Follow(0, 0);
  TTemplateParams elsewhere = Render("/index.xsi");
  EXPECT_EQ(m_session->GetGuideStep(), 0);
  EXPECT_NE(GuideValue(elsewhere, "wizStepInfo").find("Begin by opening the program settings"),
            std::string::npos);
  TTemplateParams settings = Render("/settings.tavrix.xsi");
  EXPECT_EQ(m_session->GetGuideStep(), 1);
  EXPECT_EQ(GuideValue(settings, "wizardHighlight"), "1");
  EXPECT_NE(GuideValue(settings, "wizStepInfo").find("primary SMTP server"), std::string::npos);
  // Still no server: the step stays.
  Render("/settings.tavrix.xsi");
  EXPECT_EQ(m_session->GetGuideStep(), 1);

  EnterSmtpServer();
  TTemplateParams stored = Render("/settings.tavrix.xsi");
  EXPECT_EQ(m_session->GetGuideStep(), 2);
  EXPECT_NE(GuideValue(stored, "wizStepInfo").find("This guide is now complete"),
            std::string::npos);
  EXPECT_EQ(GuideRowValue(stored, 0, "wizStepDone1"), "1");
  EXPECT_EQ(GuideRowValue(stored, 0, "wizardStep1"), "<s>Program settings</s>");
  EXPECT_EQ(GuideRowValue(stored, 0, "wizStepLink1"), "<absent>");
  // The last step stays current; the other guides are untouched by its number.
  Render("/index.xsi");
  EXPECT_EQ(m_session->GetGuideStep(), 2);
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(m_guide.GetStep(i)->IsDone()) << i;
}

TEST_F(TSetupGuideTest, ALastStepOfAnotherGuideIsNotDoneByItsNumber) {
  m_guide.BuildSteps();
  // Guide 2's step 3 is a page step; guide 1's step 3 is its last.
  Follow(2, 3);
  Render("/index.xsi");
  EXPECT_FALSE(m_guide.GetStep(1)->GetSubStep(3)->IsDone());
}

TEST_F(TSetupGuideTest, AConditionWhoseLockIsBusyStaysOpen) {
  AddOperatorWithAddress();
  AddMailAction();
  m_guide.BuildSteps();
  // Both guides start done; taken up again, their conditions are asked anew.
  m_guide.GetStep(1)->ResetSteps();
  m_guide.GetStep(2)->ResetSteps();
  Follow(1, 2);
  {
    THeldLock held(m_context.GetModel().GetOperatorStore().GetOperatorLock());
    Render("/operator.edit.xsi");
    EXPECT_EQ(m_session->GetGuideStep(), 2);
  }
  Render("/operator.edit.xsi");
  EXPECT_EQ(m_session->GetGuideStep(), 3);
  // The default list's mail action.
  Follow(2, 4);
  {
    THeldLock held(m_context.GetListLocks().Get(TListLocks::kActionLists));
    Render("/index.xsi");
    EXPECT_EQ(m_session->GetGuideStep(), 4);
  }
  Render("/index.xsi");
  EXPECT_EQ(m_session->GetGuideStep(), 5);
}

TEST(TOperatorModuleSetupGuideTest, CloseSwitchesTheGuideOffForGood) {
  TFakePageContext context;
  TOperatorModule module(context, kGuideShortLockMs);
  const uint32_t id = AddTestOperator(context.GetModel().GetOperatorStore(), "mia");
  TOperatorStore& store = context.GetModel().GetOperatorStore();
  {
    TWriteGuard operators(store.GetOperatorLock());
    ASSERT_TRUE(operators.Lock(kGuideLockMs));
    store.FindOperator(id)->SetShowWizard(true);
  }
  {
    THeldLock held(store.GetOperatorLock(), THeldLock::TMode::kRead);
    EXPECT_FALSE(module.CloseSetupGuide("mia"));
  }
  EXPECT_TRUE(store.FindOperator(id)->GetShowWizard());
  const int marks = context.GetSettingsMarks();
  EXPECT_FALSE(module.CloseSetupGuide("Mia"));
  EXPECT_TRUE(module.CloseSetupGuide("mia"));
  EXPECT_FALSE(store.FindOperator(id)->GetShowWizard());
  EXPECT_EQ(context.GetSettingsMarks(), marks + 1);
}

}  // namespace
}  // namespace ov
