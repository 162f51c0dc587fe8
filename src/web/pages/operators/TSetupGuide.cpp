#include "web/pages/operators/TSetupGuide.h"

#include <utility>

#include "core/TActionListStore.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TOperatorStore.h"
#include "core/TProgramSettings.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "model/TAlarmAction.h"
#include "model/TAlarmActionList.h"
#include "web/THttpSession.h"

namespace ov {

namespace {

// The action kinds that reach an operator: mail and SMS.
constexpr uint32_t kActionSendMail = 1;
constexpr uint32_t kActionSendSms = 2;

// The condition steps read the model through the page context, each under the lock it reads
// (reader, the guide's time-out): a lock not had leaves the step open until the next page.
class TConditionStep : public TSetupGuideStep {
 public:
  TConditionStep(const TString& text, bool highlight, IPageContext& context, uint32_t timeoutMs)
      : TSetupGuideStep(kCondition, text, TString(), highlight),
        m_context(context),
        m_timeoutMs(timeoutMs) {}

 protected:
  IPageContext& m_context;
  const uint32_t m_timeoutMs;
};

// A primary SMTP server is entered (a copy of the setting, under its own mutex).
class TSmtpServerCheckStep final : public TConditionStep {
 public:
  using TConditionStep::TConditionStep;
  bool IsConditionMet() override {
    return !m_context.GetProgramSettings().GetPrimarySmtpServer().IsEmpty();
  }
};

// Some operator has a mail address or an SMS number.
class TOperatorAddressCheckStep final : public TConditionStep {
 public:
  using TConditionStep::TConditionStep;
  bool IsConditionMet() override {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead}});
    if (!locks.Lock(m_timeoutMs)) return false;
    const TOperatorStore& store = m_context.GetModel().GetOperatorStore();
    for (int i = 0; i < store.GetOperatorCount(); ++i) {
      const TOperator* op = store.GetOperator(i);
      if (!op->GetEmail().IsEmpty() || !op->GetSmsNumbers().IsEmpty()) return true;
    }
    return false;
  }
};

// The default action list sends mail or SMS.
class TMailActionCheckStep final : public TConditionStep {
 public:
  using TConditionStep::TConditionStep;
  bool IsConditionMet() override {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kRead}});
    if (!locks.Lock(m_timeoutMs)) return false;
    const TAlarmActionList* list = m_context.GetModel().GetActionListStore().GetDefaultActionList();
    if (list == nullptr) return false;
    for (int i = 0; i < list->GetActionCount(); ++i) {
      const uint32_t type = list->GetActionAt(i)->GetType();
      if (type == kActionSendMail || type == kActionSendSms) return true;
    }
    return false;
  }
};

// "<text before> <a href="target">words</a><text after>", the form of every link of the texts.
TString Link(const char* before, const char* target, const char* words, const char* after) {
  return TString::Formatted("%s<a href=\"%s\">%s</a>%s", before, target, words, after);
}

TRefPtr<TSetupGuideStep> MakeGuide(const char* title, const TString& introduction) {
  TRefPtr<TSetupGuideStep> guide = MakeRef<TSetupGuideStep>(TSetupGuideStep::kGuide, introduction);
  guide->SetTitle(title);
  return guide;
}

void AddFinalStep(TSetupGuideStep& guide, const char* text) {
  guide.AddStep(MakeRef<TSetupGuideStep>(TSetupGuideStep::kFinal, text));
}

TString Introduction(const char* text, int index) {
  const TString target = TString::Formatted("settings.wizard.xsi?s=%d&amp;sub=0", index);
  return Link(text, target.CStr(), "Click here", " to start");
}

}  // namespace

TSetupGuideStep* TSetupGuideStep::AddStep(TRefPtr<TSetupGuideStep> step) {
  m_steps.push_back(std::move(step));
  return m_steps.back().Get();
}

TSetupGuideStep* TSetupGuideStep::AddPageStep(const TString& text, const TString& page) {
  return AddStep(MakeRef<TSetupGuideStep>(kPage, text, page));
}

TRefPtr<TSetupGuideStep> TSetupGuideStep::GetSubStep(int index) const {
  if (index < 0 || index >= GetSubStepCount()) return TRefPtr<TSetupGuideStep>();
  return m_steps[static_cast<size_t>(index)];
}

bool TSetupGuideStep::IsDone() const {
  if (m_kind != kGuide) return m_done.load();
  for (const TRefPtr<TSetupGuideStep>& step : m_steps) {
    if (!step->IsDone()) return false;
  }
  return true;
}

void TSetupGuideStep::MarkAllDone() {
  SetDone();
  for (const TRefPtr<TSetupGuideStep>& step : m_steps) step->SetDone();
}

void TSetupGuideStep::ResetSteps() {
  m_done.store(false);
  for (const TRefPtr<TSetupGuideStep>& step : m_steps) step->m_done.store(false);
}

bool TSetupGuideStep::IsStepPage(std::string_view url) const {
  if (m_page.IsEmpty()) return false;
  const size_t at = url.find(m_page.View());
  return at != std::string_view::npos && at < url.find('?');
}

void TSetupGuide::BuildSteps() {
  std::vector<TRefPtr<TSetupGuideStep>> guides;

  TRefPtr<TSetupGuideStep> settings = MakeGuide(
      "Program settings",
      Introduction("<b>Program settings</b><br>This guide will help you setup the most important "
                   "options in the program settings.<br>",
                   0));
  settings->AddPageStep(
      Link("<b>Program settings</b><br>Begin by opening the program settings page. <br>Choose "
           "&quot;Program settings&quot; from the Settings menu or ",
           "settings.tavrix.xsi", "click here", " to go there now."),
      "settings.tavrix.xsi");
  settings->AddStep(MakeRef<TSmtpServerCheckStep>(
      "<b>Program settings</b><br>The most important options are the primary SMTP server as "
      "well as the default email return address. To receive email notifications, OVT needs to "
      "know where to send those emails. Enter the address of your primary SMTP server and a "
      "default email return address in the highlighted fields. Click on the &quot;save&quot; "
      "button to store the settings.",
      true, m_context, m_lockTimeoutMs));
  AddFinalStep(*settings,
               "<b>Program settings</b><br>This guide is now complete, please "
               "continue with the other guides.");
  guides.push_back(settings);

  TRefPtr<TSetupGuideStep> operators =
      MakeGuide("Setup operators",
                Introduction("<b>Setup operators</b><br>In this guide we will review the operator "
                             "settings and enter notification information for each operator. ",
                             1));
  operators->AddPageStep(
      Link("<b>Setup operators</b><br>First open the operator list page. <br>Choose "
           "&quot;Operators&quot; from the Settings menu or ",
           "operator.list.xsi", "click here", " to go there now."),
      "operator.list.xsi");
  operators->AddPageStep(
      "<b>Setup operators</b><br>This page displays a list of all defined "
      "operators (users) in OVT.<br>Click on the operator you wish to edit.",
      "operator.edit.xsi");
  operators->AddStep(MakeRef<TOperatorAddressCheckStep>(
      "<b>Setup operators</b><br>This is where you edit operator options. For now just enter "
      "the email address of this operator in the highlighted field.",
      true, m_context, m_lockTimeoutMs));
  AddFinalStep(*operators,
               "<b>Setup operators</b><br>The operator you just added an email address for can "
               "now receive notifications by email. The &quot;Creating action lists&quot; guide "
               "will help you through the final step on how to get notifications working.");
  guides.push_back(operators);

  TRefPtr<TSetupGuideStep> lists = MakeGuide(
      "Creating action lists",
      Introduction("<b>Creating action lists</b><br>This guide will help you to setup your "
                   "first action list, the mechanism OVT uses to send notifications and take "
                   "actions when alarms are generated.<br>",
                   2));
  lists->AddPageStep(
      Link("<b>Creating actionlists</b><br>Begin by opening the actionlist page.<br>Choose "
           "&quot;Action lists&quot; from the Settings menu or ",
           "settings.actionlist.xsi", "click here", " to go there now."),
      "settings.actionlist.xsi");
  lists->AddPageStep(
      "<b>Creating actionlists</b><br>Good, now click on the &quot;Default "
      "list&quot; to edit it.",
      "settings.actionlist_edit.xsi");
  lists->AddPageStep(
      "<b>Creating actionlists</b><br>Let's add an action that sends an email "
      "for the first generated alarm.<br>Click on the &quot;Add action&quot; "
      "link in the Actions section.",
      "settings.newaction1.xsi");
  lists->AddPageStep(
      "<b>Creating actionlists</b><br>Now select the &quot;Send mail&quot; "
      "option.",
      "settings.newaction2.xsi");
  lists->AddStep(MakeRef<TMailActionCheckStep>(
      "<b>Creating actionlists</b><br>For now, leave the parameters at their default values "
      "and just click on the &quot;Save&quot; button to store this action.",
      false, m_context, m_lockTimeoutMs));
  AddFinalStep(*lists,
               "<b>Creating actionlists</b><br>This completes this guide.<br>The "
               "default alarm action list now contains the action you created and is "
               "ready for use once you start adding objects and agents to OVT.");
  guides.push_back(lists);

  TRefPtr<TSetupGuideStep> monitoring = MakeGuide(
      "Start monitoring",
      Introduction("<b>Start monitoring</b><br>This guide will help you autoscan your network "
                   "for objects, as well as add monitoring agents to these objects. ",
                   3));
  monitoring->AddPageStep(
      Link("<b>Start monitoring</b><br>We will begin by autoscanning your network for objects. "
           "Objects are placed into networks, so begin by opening the list of current "
           "networks. Choose &quot;Network list&quot; from the Networks menu or ",
           "network.list.xsi", "click here", " to go there now."),
      "network.list.xsi");
  monitoring->AddPageStep(
      "<b>Start monitoring</b><br>Objects will always be placed inside a "
      "Network in OVT. Click on the Default Network to begin adding "
      "objects.",
      "network.info.xsi");
  monitoring->AddPageStep(
      "<b>Start monitoring</b><br>Now in the Object list section, click "
      "on the Autoscan link.",
      "object.autoscan_first.xsi");
  monitoring->AddPageStep(
      "<b>Start monitoring</b><br>Fill in the IP number of the subnet to "
      "autoscan and click on the Yes button.",
      "object.autoscan_status.xsi");
  monitoring->AddPageStep(
      "<b>Start monitoring</b><br>Please wait for the autoscan operation "
      "to complete.<br>When it has finished, click the Ok button to "
      "continue.",
      "network.info.xsi");
  AddFinalStep(*monitoring,
               "<b>Start monitoring</b><br>This guide is now complete.<br>All objects that was "
               "found during the autoscan process has been placed into this network. You can "
               "now continue by reviewing the objects added by clicking on them in the list "
               "below.");
  guides.push_back(monitoring);

  // An installation whose settings already hold what a guide asks for starts with that guide
  // crossed out; a guide without a condition step never does.
  for (const TRefPtr<TSetupGuideStep>& guide : guides) {
    bool conditions = false;
    bool allMet = true;
    for (int i = 0; i < guide->GetSubStepCount(); ++i) {
      const TRefPtr<TSetupGuideStep> step = guide->GetSubStep(i);
      if (step->GetKind() != TSetupGuideStep::kCondition) continue;
      conditions = true;
      allMet = allMet && step->IsConditionMet();
    }
    if (conditions && allMet) guide->MarkAllDone();
  }
  std::lock_guard<std::mutex> hold(m_mutex);
  m_guides = std::move(guides);
}

TRefPtr<TSetupGuideStep> TSetupGuide::GetStep(int index) const {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (index < 0 || index >= static_cast<int>(m_guides.size())) return TRefPtr<TSetupGuideStep>();
  return m_guides[static_cast<size_t>(index)];
}

bool TSetupGuide::SelectGuide(int index, bool resetSteps) {
  const TRefPtr<TSetupGuideStep> guide = GetStep(index);
  if (!guide) return false;
  if (resetSteps) guide->ResetSteps();
  return true;
}

int TSetupGuide::GetGuideCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return static_cast<int>(m_guides.size());
}

void TSetupGuide::FillTemplate(TTemplateParams& variables, std::string_view url,
                               THttpSession& session) {
  std::vector<TRefPtr<TSetupGuideStep>> guides;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    guides = m_guides;
  }
  variables.AddValue("WIZARD_ENABLED", 1);
  TTemplateVariable* loop = variables.AddLoop("lWizStep");
  const int32_t guideIndex = session.GetGuideIndex();
  const int32_t stepIndex = session.GetGuideStep();
  if (guideIndex >= 0 && guideIndex < static_cast<int32_t>(guides.size()) && stepIndex >= 0) {
    const TRefPtr<TSetupGuideStep> step =
        guides[static_cast<size_t>(guideIndex)]->GetSubStep(stepIndex);
    if (step && !step->IsDone()) {
      bool done = false;
      if ((step->GetKind() & TSetupGuideStep::kPage) != 0) {
        done = step->IsStepPage(url);
      } else if ((step->GetKind() & TSetupGuideStep::kCondition) != 0) {
        done = step->IsConditionMet();
      } else if ((step->GetKind() & TSetupGuideStep::kFinal) != 0) {
        done = true;
      }
      if (done) step->SetDone();
      if (step->IsDone()) session.SetGuideStep(stepIndex + 1);
    }
  }
  if (guideIndex == -1 && stepIndex == -1) {
    variables.Add(
        TTemplateVariable::FromMarkup("wizStepInfo", "<b>Welcome to the OVT setup guide.</b>"));
  }
  for (size_t i = 0; i < guides.size(); ++i) {
    FillGuideRow(variables, *loop->AddRow(), static_cast<int>(i), url, *guides[i], session);
  }
  variables.AddValue("WIZARD_CURURL", url);
}

void TSetupGuide::FillGuideRow(TTemplateParams& variables, TTemplateLoopRow& row, int index,
                               std::string_view url, TSetupGuideStep& guide,
                               const THttpSession& session) {
  const bool followed = session.GetGuideIndex() == index;
  const TRefPtr<TSetupGuideStep> current = guide.GetSubStep(session.GetGuideStep());
  // Only the followed guide's last step is done by being shown: the same step number of
  // another guide is another step.
  if (followed && current && (current->GetKind() & TSetupGuideStep::kFinal) != 0) {
    current->SetDone();
  }
  const bool done = guide.IsDone();
  if (done) guide.SetDone();
  const int n = index + 1;
  row.AddValue("lasturl", url);
  TString title = guide.GetTitle();
  if (done) {
    row.AddValue(TString::Formatted("wizStepDone%d", n).View(), "1");
    title = "<s>" + title + "</s>";
  } else if (m_selectionPageServed.load()) {
    row.AddValue(TString::Formatted("wizStepLink%d", n).View(),
                 TString::Formatted("%s?s=%d", kSelectionPage, index).View());
    // The template's condition: TMPL_IF tests numbers, not texts.
    row.AddValue("wizStepLinked", 1);
  }
  row.Add(
      TTemplateVariable::FromMarkup(TString::Formatted("wizardStep%d", n).View(), title.View()));
  if (!followed) return;
  const TString& info = current ? current->GetText() : guide.GetText();
  if (current && current->GetHighlight()) variables.AddValue("wizardHighlight", "1");
  variables.Add(TTemplateVariable::FromMarkup("wizStepInfo", info.View()));
}

}  // namespace ov
