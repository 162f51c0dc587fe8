#include "web/pages/settings/TGlobalChangeForm.h"

#include <string_view>

namespace ov {

namespace {

// The leading decimal digits of a trimmed text; 0 when it has none. Ids are 32-bit, so a
// longer run wraps into an id no record has.
uint32_t LeadingFormId(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

TString TrimmedField(const TNameValueList& form, const char* name) {
  TString text;
  form.GetTrimmedValue(name, &text);
  return text;
}

// A number field's check: not all digits or longer than `maxLength` is `invalid`; below
// `minimum` is `belowMinimum` (only while no earlier check failed).
void CheckNumberField(const TString& text, size_t maxLength, int minimum, const TString& invalid,
                 const TString& belowMinimum, TString& message) {
  if (text.IsEmpty()) return;
  if (!text.IsNumeric() || text.View().size() > maxLength) {
    message = invalid;
  } else if (message.IsEmpty() && TGlobalChangeForm::Value(text) < minimum) {
    message = belowMinimum;
  }
}

}  // namespace

int TGlobalChangeForm::Value(const TString& text) {
  return static_cast<int>(LeadingFormId(text.View()));
}

TGlobalChangeForm TGlobalChangeForm::Read(const TNameValueList& form) {
  TGlobalChangeForm f;
  for (int n = 0; const TNameValue* pair = form.FindNth("lstObjects", n); ++n) {
    f.objectIds.push_back(LeadingFormId(pair->GetValue().View()));
  }
  f.operatorGroupId = form.GetInt("lstOperatorGroup");
  f.alarmListId = form.GetInt("lstAlarmAction");
  f.restartListId = form.GetInt("lstRestartAction");
  f.activateObject = form.GetInt("lstActivateObject");
  f.networkId = form.GetInt("lstNetworks");
  f.deleteObjects = form.FindNth("chkDeleteObjects", 0) != nullptr;

  for (int n = 0; const TNameValue* pair = form.FindNth("lstAgents", n); ++n) {
    const std::string_view value = pair->GetValue().View();
    const size_t colon = value.find(':');
    if (colon == std::string_view::npos) continue;
    const TAgentChoice choice{LeadingFormId(value.substr(0, colon)),
                              LeadingFormId(value.substr(colon + 1))};
    if (choice.objectId == 0 || choice.agentId == 0) continue;
    f.agents.push_back(choice);
  }
  f.interval = TrimmedField(form, "txtUpdateInterval");
  f.generation = TrimmedField(form, "txtAlarmGeneration");
  f.delay = TrimmedField(form, "txtAlarmDelay");
  f.agentAlarmListId = form.GetInt("lstAgentAlarmAction");
  f.agentRestartListId = form.GetInt("lstAgentRestartAction");
  f.activateAgent = form.GetInt("lstActivateAgent");
  for (int n = 0; const TNameValue* pair = form.FindNth("lstStatStorage", n); ++n) {
    f.statisticsIds.push_back(pair->GetInt());
  }
  f.firstStatisticsId = f.statisticsIds.empty() ? 0 : f.statisticsIds.front();
  f.statMode = form.GetInt("lstStatMode", kStoreStatistics);
  f.deleteAgents = form.FindNth("chkDeleteAgents", 0) != nullptr;
  return f;
}

bool TGlobalChangeForm::HasObjectChange() const {
  return operatorGroupId != 0 || alarmListId != 0 || restartListId != 0 || activateObject != 0 ||
         networkId != 0;
}

bool TGlobalChangeForm::HasAgentChange(bool forChecks) const {
  const bool statistics = forChecks ? firstStatisticsId != 0 : !statisticsIds.empty();
  return !interval.IsEmpty() || !generation.IsEmpty() || !delay.IsEmpty() ||
         agentAlarmListId != 0 || agentRestartListId != 0 || activateAgent != 0 || statistics;
}

TString TGlobalChangeForm::Check() const {
  TString message;
  CheckNumberField(interval, 5, kMinInterval, "Invalid test interval entered",
              TString::Formatted("Minimum test interval is %d seconds", kMinInterval), message);
  CheckNumberField(generation, 3, kMinGeneration, "Invalid alarm generation entered",
              "Invalid alarm generation entered", message);
  CheckNumberField(delay, 5, kMinDelay, "Invalid alarm delay entered",
              TString::Formatted("Minimum alarm delay is %d seconds", kMinDelay), message);
  if ((HasObjectChange() || HasAgentChange(true)) && HasDelete()) {
    message = "Delete options can't be used with other changes";
  }
  return message;
}

}  // namespace ov
