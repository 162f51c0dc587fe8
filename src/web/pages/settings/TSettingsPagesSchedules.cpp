// The schedule pages: the schedule list (operator schedules, maintenance windows and scheduled
// events, each table sorted on its own), the schedule form and its store, the block editor
// with its block and rule forms, copy and delete, and the maintenance-window form with its
// checks. Every read or change goes through the module's data operations; the dispatcher has
// checked the schedules right before any of these runs. A request lacking a field its page
// needs is answered 400 and changes nothing.
#include <strings.h>

#include <cstdlib>
#include <string>

#include "core/TOperator.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/HttpStatus.h"
#include "web/PageUtil.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/CommandPage.h"
#include "web/FormFields.h"
#include "web/TCalendarDateTime.h"
#include "web/pages/settings/TSettingsPages.h"

namespace ov {

namespace {

constexpr const char* kListPage = "settings.schedule_list.xsi";
constexpr const char* kScheduleForm = "settings_schedule_prop.xsi";
constexpr const char* kBlockForm = "settings_schedule_block_prop.xsi";
constexpr const char* kRuleForm = "settings_schedule_blockrule.xsi";
constexpr const char* kMaintenanceForm = "settings_maint_prop.xsi";
constexpr const char* kConfirmPage = "settings_schedule_confirmdelete.xsi";
constexpr const char* kNoSessionUser = "Failed to find current user session";

void Render(THttpServer& server, THttpConnection& connection, THttpRequest& request,
            TTemplateParams& variables, const char* templateName) {
  server.RenderPage(connection, request, variables, templateName, nullptr, nullptr);
}

// False (the request answered 400) unless every named parameter is present.
bool HasAll(THttpServer& server, THttpConnection& connection, const THttpRequest& request,
            std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (request.FindParam(name, 0) == nullptr) {
      server.SendStatus(connection, http::kBadRequest);
      return false;
    }
  }
  return true;
}

TString Param(const THttpRequest& request, const char* name) {
  TString value;
  request.GetParamText(name, value);
  return value;
}
TString TrimmedParam(const THttpRequest& request, const char* name) {
  TString value = Param(request, name);
  value.Trim();
  return value;
}
uint32_t IdParam(const THttpRequest& request, const char* name) {
  return static_cast<uint32_t>(request.GetParamInt(name));
}

// The page to return to after the forms: a local lasturl, else the schedule list.
TString ReturnUrl(const THttpRequest& request) {
  TString url;
  if (!request.GetParamText("lasturl", url) || url.IsEmpty()) return TString(kListPage);
  return IsLocalUrl(url.View()) ? url : TString(kHomePage);
}

TString EditorPage(uint32_t scheduleId) {
  return TString::Formatted("settings.schedule_edit.xsi?scheduleid=%u", scheduleId);
}

// Every value of the repeated parameter, in order.
TPtrArray<TString> AllValues(const THttpRequest& request, const char* name) {
  TPtrArray<TString> values;
  for (int n = 0; const TNameValue* pair = request.FindParam(name, n); ++n) {
    values.Add(pair->GetValue());
  }
  return values;
}

uint32_t DayFlags(const THttpRequest& request) {
  uint32_t flags = 0;
  for (int n = 0; const TNameValue* pair = request.FindParam("chkDay", n); ++n) {
    flags |= static_cast<uint32_t>(pair->GetInt());
  }
  return flags;
}

void SetDayChecks(TTemplateParams& variables, uint32_t flags) {
  for (uint32_t bit = 1; bit <= 64; bit <<= 1) {
    if ((flags & bit) != 0) variables.AddValue(TString::Formatted("%u_CHECKED", bit).View(), "checked");
  }
}

// Digits only (an empty text too) and at most `maximum`.
bool IsNumberUpTo(const TString& text, int maximum) {
  return IsAllDigits(text.CStr()) && (text.IsEmpty() || (text.GetLength() <= 4 &&
                                                         std::atoi(text.CStr()) <= maximum));
}

void CopyConfirmUrls(const THttpRequest& request, TTemplateParams& variables) {
  TString text;
  if (request.GetParamText("nexturl", text)) {
    variables.AddValue("nexturl", IsLocalUrl(text.View()) ? text.View() : kHomePage);
  }
  if (request.GetParamText("lasturl", text)) {
    variables.AddValue("lasturl", IsLocalUrl(text.View()) ? text.View() : kHomePage);
  }
}

}  // namespace

// ---- The schedule list and the schedule form ----

void TSettingsPages::ScheduleList(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  TNameValueList schedules;
  TNameValueList windows;
  TNameValueList events;
  TString error;
  if (!GetScheduleList(schedules, request.GetParamInt("sort"), error) ||
      !GetMaintenanceList(windows, request.GetParamInt("sort2"), error) ||
      !GetEventList(events, request.GetParamInt("sort3"), error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  TTemplateParams variables;
  TTemplateVariable* l1 = variables.AddLoop("l1");
  for (int i = 0; i < schedules.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& schedule = schedules.GetRecords().GetAt(i);
    TTemplateLoopRow* row = l1->AddRow();
    row->AddValue("ACCESS_SCHEDULES", 1);
    row->AddValue("name", schedule.GetText("name").View());
    row->AddValue("activeperiod", schedule.GetText("activestring").View());
    row->AddValue("scheduleid", schedule.GetText("id").View());
    row->AddValue("description", schedule.GetText("description").View());
    row->AddValue("typestring", schedule.GetText("typestring").View());
    if (schedule.GetText("activenow") == "1") {
      row->AddValue("activenow", 1);
      row->AddValue("OPERATOR_SCHEDULE_AVAIL", 1);
    }
  }
  TTemplateVariable* l2 = variables.AddLoop("l2");
  for (int i = 0; i < windows.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& window = windows.GetRecords().GetAt(i);
    TTemplateLoopRow* row = l2->AddRow();
    row->AddValue("ACCESS_SCHEDULES", 1);
    row->AddValue("scheduleid", window.GetText("id").View());
    row->AddValue("maint_time", window.GetText("starttimestring").View());
    row->AddValue("maint_date", window.GetText("activestring").View());
    // Both are markup the window record built, every name and stored text inside escaped.
    row->Add(TTemplateVariable::FromMarkup("maint_objects", window.GetText("objectnames").View()));
    row->Add(
        TTemplateVariable::FromMarkup("maint_description", window.GetText("description").View()));
    row->AddValue("maint_downtime", window.GetText("downtime").View());
    if (window.GetText("activenow") == "1") row->AddValue("activenow", 1);
  }
  TTemplateVariable* l3 = variables.AddLoop("l3");
  for (int i = 0; i < events.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& event = events.GetRecords().GetAt(i);
    TTemplateLoopRow* row = l3->AddRow();
    row->AddValue("ACCESS_SCHEDULES", 1);
    row->AddValue("eventid", event.GetText("id").View());
    row->AddValue("event_lastran", event.GetText("lastranstring").View());
    row->AddValue("event_type", event.GetText("typestring").View());
    row->AddValue("event_date", event.GetText("activestring").View());
  }
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->AddHistory(kListPage, "Schedule list");
  }
  Render(server, connection, request, variables, "settings_schedule_list.xsi");
}

void TSettingsPages::NewSchedule(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request) {
  TTemplateParams variables;
  variables.AddValue("NEWSCHEDULE", 1);
  variables.AddValue("scheduleid", 0);
  variables.AddValue("lasturl", ReturnUrl(request).View());
  Render(server, connection, request, variables, kScheduleForm);
}

bool TSettingsPages::ReadRequestedSchedule(THttpServer& server, THttpConnection& connection,
                                          THttpRequest& request, uint32_t& scheduleId,
                                          TNameValueList& schedule) {
  if (!GetRequiredId(server, connection, request, "scheduleid", scheduleId)) return false;
  TString error;
  if (GetSchedule(scheduleId, schedule, error)) return true;
  ShowMessagePage(server, connection, request, error.View(), kListPage);
  return false;
}

void TSettingsPages::ScheduleProperties(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  uint32_t scheduleId = 0;
  TNameValueList schedule;
  if (!ReadRequestedSchedule(server, connection, request, scheduleId, schedule)) return;
  TTemplateParams variables;
  variables.AddValue("lasturl", ReturnUrl(request).View());
  variables.AddValue("scheduleid", static_cast<int>(scheduleId));
  variables.AddValue("name", schedule.GetText("name").View());
  variables.AddValue("description", schedule.GetText("description").View());
  const int flags = schedule.GetInt("flags");
  if ((flags & 1) != 0) variables.AddValue("activestart1", schedule.GetText("activestartstring").View());
  if ((flags & 2) != 0) {
    variables.AddValue("activestart2", schedule.GetText("activestarttimestring").View());
  }
  if ((flags & 4) != 0) variables.AddValue("activestop1", schedule.GetText("activeendstring").View());
  if ((flags & 8) != 0) {
    variables.AddValue("activestop2", schedule.GetText("activeendtimestring").View());
  }
  if ((flags & 16) != 0) variables.AddValue("expire_checked", "checked");
  Render(server, connection, request, variables, kScheduleForm);
}

void TSettingsPages::StoreSchedule(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request) {
  if (!HasAll(server, connection, request,
              {"scheduleid", "txtName", "txtDescription", "txtActiveStart1", "txtActiveStop1"})) {
    return;
  }
  const bool expire = request.FindParam("chkExpire", 0) != nullptr;
  const uint32_t scheduleId = IdParam(request, "scheduleid");
  const TString stopDate = TrimmedParam(request, "txtActiveStop1");
  const TString startDate = TrimmedParam(request, "txtActiveStart1");
  const TString name = TrimmedParam(request, "txtName");
  const TString description = TrimmedParam(request, "txtDescription");
  // Every failing check replaces the message of an earlier one: the last one shows.
  TString message;
  bool datesBad = false;
  if (!stopDate.IsEmpty() && !IsValidDateText(stopDate.View())) {
    message = "Invalid active end date entered (YYYY-MM-DD)";
    datesBad = true;
  }
  if (!IsValidDateText(startDate.View())) {
    message = "Invalid start date entered (YYYY-MM-DD)";
    datesBad = true;
  }
  if (!datesBad && !stopDate.IsEmpty() &&
      !IsDateTimeNotAfter(startDate.View(), "", stopDate.View(), "")) {
    message = "Active start date must be less then or equal to active stop date";
  }
  if (name.IsEmpty()) message = "Schedule name is missing";
  TString error;
  if (scheduleId != 0 && !CheckScheduleLength(scheduleId, startDate, stopDate, error)) {
    message = error;
  }
  if (expire &&
      !IsEndDateNotPast(startDate.View(), "", stopDate.View(),
                        TCalendarDateTime::FromTime(GetCurrentTime()))) {
    message = "Can't create inactive schedule when the expire option is used";
  }
  if (message.IsEmpty()) {
    if (StoreSchedule(request.m_params, error)) {
      SendRedirect(server, connection, ReturnUrl(request).View());
    } else {
      ShowMessagePage(server, connection, request, error.View(), kListPage);
    }
    return;
  }
  TTemplateParams variables;
  if (scheduleId == 0) variables.AddValue("NEWSCHEDULE", 1);
  if (request.FindParam("lasturl", 0) != nullptr) {
    variables.AddValue("lasturl", ReturnUrl(request).View());
  }
  variables.AddValue("scheduleid", static_cast<int>(scheduleId));
  variables.AddValue("name", name.View());
  variables.AddValue("description", description.View());
  variables.AddValue("activestart1", startDate.View());
  variables.AddValue("activestart2", "");
  variables.AddValue("activestop1", stopDate.View());
  variables.AddValue("activestop2", "");
  if (expire) variables.AddValue("expire_checked", "checked");
  variables.AddValue("error", 1);
  variables.AddValue("settings_error", message.View());
  Render(server, connection, request, variables, kScheduleForm);
}

void TSettingsPages::EditSchedule(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  uint32_t scheduleId = 0;
  TNameValueList schedule;
  if (!ReadRequestedSchedule(server, connection, request, scheduleId, schedule)) return;
  TTemplateParams variables;
  variables.AddValue("schedulename", schedule.GetText("name").View());
  variables.AddValue("scheduledescr", schedule.GetText("description").View());
  variables.AddValue("scheduleactive", schedule.GetText("activestring").View());
  if (schedule.GetText("activenow") == "1") variables.AddValue("OPERATOR_SCHEDULE_ACTIVE", 1);
  variables.AddValue("lasturl", ReturnUrl(request).View());
  variables.AddValue("scheduleid", static_cast<int>(scheduleId));
  TTemplateVariable* loop = variables.AddLoop("l1");
  for (int i = 0; i < schedule.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& block = schedule.GetRecords().GetAt(i);
    TTemplateLoopRow* row = loop->AddRow();
    row->AddValue("scheduleid", static_cast<int>(scheduleId));
    row->AddValue("blockid", block.GetText("id").View());
    row->AddValue("blocklength", block.GetText("lengthstring").View());
    // The rules' summary is markup the block built, every login in it escaped.
    row->Add(TTemplateVariable::FromMarkup("blockdefinition", block.GetText("description").View()));
    row->AddValue("blocktitle", block.GetText("blockstart_string").View());
    if (block.GetText("activenow") == "1") row->AddValue("BLOCK_ACTIVE", 1);
    if (i % 2 == 0) row->AddValue("odd_block", 1);
    if (i == 0) row->AddValue("FIRST_BLOCK", 1);
    if (i + 1 == schedule.GetRecords().GetCount()) row->AddValue("LAST_BLOCK", 1);
  }
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->AddHistory(EditorPage(scheduleId),
                        TString::Formatted("Schedule %s", schedule.GetText("name").CStr()));
  }
  Render(server, connection, request, variables, "settings_schedule_edit.xsi");
}

void TSettingsPages::CopySchedule(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  uint32_t scheduleId = 0;
  if (!GetRequiredId(server, connection, request, "scheduleid", scheduleId)) return;
  RunCommand(server, connection, request, kListPage, kListPage,
             [&](TString& error) { return CopySchedule(scheduleId, error); });
}

void TSettingsPages::DeleteSchedule(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  uint32_t scheduleId = 0;
  if (!GetRequiredId(server, connection, request, "scheduleid", scheduleId)) return;
  RunCommand(server, connection, request, kListPage, kListPage,
             [&](TString& error) { return DeleteSchedule(scheduleId, error); });
}

void TSettingsPages::ConfirmRemoveSchedule(THttpServer& server, THttpConnection& connection,
                                           THttpRequest& request) {
  uint32_t scheduleId = 0;
  TNameValueList schedule;
  if (!ReadRequestedSchedule(server, connection, request, scheduleId, schedule)) return;
  TTemplateParams variables;
  CopyConfirmUrls(request, variables);
  variables.AddValue("schedule_date", schedule.GetText("activestring").View());
  variables.AddValue("schedule_name", schedule.GetText("name").View());
  variables.AddValue("scheduleid", static_cast<int>(scheduleId));
  variables.AddValue("deleteurl",
                     TString::Formatted("settings.schedule_delete.xsi?scheduleid=%u", scheduleId)
                         .View());
  Render(server, connection, request, variables, kConfirmPage);
}

// ---- Blocks and rules ----

void TSettingsPages::AddScheduleBlock(THttpServer& server, THttpConnection& connection,
                                      THttpRequest& request) {
  uint32_t scheduleId = 0;
  if (!GetRequiredId(server, connection, request, "scheduleid", scheduleId)) return;
  TTemplateParams variables;
  variables.AddValue("scheduleid", static_cast<int>(scheduleId));
  variables.AddValue("blockid", 0);
  Render(server, connection, request, variables, kBlockForm);
}

void TSettingsPages::EditScheduleBlock(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request) {
  if (!HasAll(server, connection, request, {"scheduleid", "blockid"})) return;
  const uint32_t scheduleId = IdParam(request, "scheduleid");
  const uint32_t blockId = IdParam(request, "blockid");
  TNameValueList block;
  TString error;
  if (!GetBlock(scheduleId, blockId, block, error)) {
    ShowMessagePage(server, connection, request, error.View(), EditorPage(scheduleId).View());
    return;
  }
  TTemplateParams variables;
  variables.AddValue("scheduleid", static_cast<int>(scheduleId));
  variables.AddValue("blockid", static_cast<int>(blockId));
  variables.AddValue("blocklength", block.GetText("length").View());
  variables.AddValue("blocktitle", block.GetText("blockstart_string").View());
  Render(server, connection, request, variables, kBlockForm);
}

void TSettingsPages::StoreScheduleBlock(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  if (!HasAll(server, connection, request, {"blockid", "scheduleid"})) return;
  const uint32_t scheduleId = IdParam(request, "scheduleid");
  const uint32_t blockId = IdParam(request, "blockid");
  const TString lengthText = TrimmedParam(request, "txtBlockLength");
  TString message;
  if (lengthText.IsEmpty()) {
    message = "Block length is required";
  } else if (!IsAllDigits(lengthText.CStr()) || lengthText.GetLength() > 6) {
    message = "Invalid block length entered";
  }
  const int length = message.IsEmpty() ? std::atoi(lengthText.CStr()) : 0;
  TString error;
  if (message.IsEmpty() && !CheckBlockLength(scheduleId, blockId, length, error)) message = error;
  if (message.IsEmpty()) {
    if (StoreBlock(scheduleId, blockId, length, error)) {
      SendRedirect(server, connection, EditorPage(scheduleId).View());
    } else {
      ShowMessagePage(server, connection, request, error.View(), kListPage);
    }
    return;
  }
  TTemplateParams variables;
  variables.AddValue("scheduleid", static_cast<int>(scheduleId));
  variables.AddValue("blockid", static_cast<int>(blockId));
  variables.AddValue("blocklength", lengthText.View());
  variables.AddValue("error", 1);
  variables.AddValue("settings_error", message.View());
  Render(server, connection, request, variables, kBlockForm);
}

void TSettingsPages::MoveScheduleBlock(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request) {
  if (!HasAll(server, connection, request, {"scheduleid", "blockid", "dir"})) return;
  const uint32_t scheduleId = IdParam(request, "scheduleid");
  TString error;
  // A failed move shows nothing: the editor shows the order as it is.
  MoveBlock(scheduleId, IdParam(request, "blockid"),
            strcasecmp(Param(request, "dir").CStr(), "down") != 0, error);
  SendRedirect(server, connection, EditorPage(scheduleId).View());
}

void TSettingsPages::DeleteScheduleBlock(THttpServer& server, THttpConnection& connection,
                                         THttpRequest& request) {
  if (!HasAll(server, connection, request, {"scheduleid", "blockid"})) return;
  const uint32_t scheduleId = IdParam(request, "scheduleid");
  const uint32_t blockId = IdParam(request, "blockid");
  RunCommand(server, connection, request, kListPage, EditorPage(scheduleId).View(),
             [&](TString& error) { return DeleteBlock(scheduleId, blockId, error); });
}

void TSettingsPages::FillOperatorChoice(TTemplateParams& variables,
                                        const TPtrArray<TString>& selected) {
  TNameValueList operators;
  TString error;
  // Without the list (its lock not had) the form shows no choice and no message.
  if (!GetOperatorList(operators, error)) return;
  FillSelectList(variables, operators, "l1", "username", "operatorid", "operatorname",
                 "operatorid", selected);
}

void TSettingsPages::AddScheduleRule(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request) {
  if (!HasAll(server, connection, request, {"scheduleid", "blockid"})) return;
  TTemplateParams variables;
  variables.AddValue("scheduleid", request.GetParamInt("scheduleid"));
  variables.AddValue("blockid", request.GetParamInt("blockid"));
  variables.AddValue("ruleid", request.GetParamInt("ruleid"));
  variables.AddValue("NEW_RULE", 1);
  FillOperatorChoice(variables, TPtrArray<TString>());
  Render(server, connection, request, variables, kRuleForm);
}

void TSettingsPages::EditScheduleRule(THttpServer& server, THttpConnection& connection,
                                      THttpRequest& request) {
  if (!HasAll(server, connection, request, {"scheduleid", "blockid", "ruleid"})) return;
  const uint32_t scheduleId = IdParam(request, "scheduleid");
  TNameValueList rule;
  TString error;
  if (!GetRule(scheduleId, IdParam(request, "blockid"), IdParam(request, "ruleid"), rule,
               error)) {
    ShowMessagePage(server, connection, request, error.View(), EditorPage(scheduleId).View());
    return;
  }
  TTemplateParams variables;
  variables.AddValue("scheduleid", static_cast<int>(scheduleId));
  variables.AddValue("blockid", request.GetParamInt("blockid"));
  variables.AddValue("ruleid", request.GetParamInt("ruleid"));
  TPtrArray<TString> selected;
  for (int i = 0; i < rule.GetRecords().GetCount(); ++i) {
    selected.Add(rule.GetRecords().GetAt(i).GetText("operatorid"));
  }
  SetDayChecks(variables, static_cast<uint32_t>(rule.GetInt("dayflags")));
  if ((rule.GetInt("flags") & 1) != 0) {
    variables.AddValue("time_from", rule.GetText("timestartstring").View());
    variables.AddValue("time_to", rule.GetText("timestopstring").View());
  }
  FillOperatorChoice(variables, selected);
  Render(server, connection, request, variables, kRuleForm);
}

void TSettingsPages::StoreScheduleRule(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request) {
  if (!HasAll(server, connection, request, {"scheduleid", "blockid", "txtTimeFrom", "txtTimeTo"})) {
    return;
  }
  const uint32_t scheduleId = IdParam(request, "scheduleid");
  const uint32_t blockId = IdParam(request, "blockid");
  const uint32_t ruleId = IdParam(request, "ruleid");
  const TString from = TrimmedParam(request, "txtTimeFrom");
  const TString to = TrimmedParam(request, "txtTimeTo");
  // Every failing check replaces the message of an earlier one: the last one shows.
  TString message;
  if (!from.IsEmpty() && !IsValidTimeText(from.View())) message = "Invalid time entered";
  if (!to.IsEmpty() && !IsValidTimeText(to.View())) message = "Invalid time entered";
  if (!from.IsEmpty() && to.IsEmpty()) message = "Both time fields must be entered";
  if (!to.IsEmpty() && from.IsEmpty()) message = "Both time fields must be entered";
  if (!from.IsEmpty() && !to.IsEmpty() &&
      !IsDateTimeBefore(std::nullopt, from.View(), std::nullopt, to.View())) {
    message = "Time to must be > time from";
  }
  if (message.IsEmpty()) {
    RunCommand(server, connection, request, EditorPage(scheduleId).View(),
               EditorPage(scheduleId).View(), [&](TString& error) {
                 return StoreRule(scheduleId, blockId, ruleId, request.m_params, error);
               });
    return;
  }
  TTemplateParams variables;
  variables.AddValue("scheduleid", static_cast<int>(scheduleId));
  variables.AddValue("blockid", static_cast<int>(blockId));
  variables.AddValue("ruleid", static_cast<int>(ruleId));
  if (ruleId == 0) variables.AddValue("NEW_RULE", 1);
  SetDayChecks(variables, DayFlags(request));
  variables.AddValue("time_from", from.View());
  variables.AddValue("time_to", to.View());
  variables.AddValue("error", 1);
  variables.AddValue("settings_error", message.View());
  FillOperatorChoice(variables, AllValues(request, "lstOperator"));
  Render(server, connection, request, variables, kRuleForm);
}

void TSettingsPages::DeleteScheduleRule(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  if (!HasAll(server, connection, request, {"scheduleid", "blockid", "ruleid"})) return;
  const uint32_t scheduleId = IdParam(request, "scheduleid");
  const uint32_t blockId = IdParam(request, "blockid");
  const uint32_t ruleId = IdParam(request, "ruleid");
  RunCommand(server, connection, request, EditorPage(scheduleId).View(),
             EditorPage(scheduleId).View(),
             [&](TString& error) { return DeleteRule(scheduleId, blockId, ruleId, error); });
}

// ---- Maintenance windows ----

bool TSettingsPages::FillObjectChoice(THttpServer& server, THttpRequest& request,
                                      TTemplateParams& variables,
                                      const TPtrArray<TString>& selected,
                                      TPtrArray<uint32_t>* visible) {
  TString login;
  if (!server.GetSessionUser(request, login)) return false;
  const bool ownOnly = (server.GetSessionAccess(request) & TOperator::kRightOwnObjects) != 0;
  TNameValueList objects;
  TString error;
  // An unreadable list shows the form without a choice (the data operation answers true for
  // a failure).
  GetObjectList(objects, login, ownOnly, 0, 0, error);
  FillSelectList(variables, objects, "l1", "objectname", "objectid", "objectname", "objectid",
                 selected);
  if (visible != nullptr && ownOnly) {
    for (int i = 0; i < objects.GetRecords().GetCount(); ++i) {
      visible->Add(static_cast<uint32_t>(objects.GetRecords().GetAt(i).GetInt("objectid")));
    }
  }
  return true;
}

void TSettingsPages::NewMaintenance(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  TTemplateParams variables;
  if (!FillObjectChoice(server, request, variables, TPtrArray<TString>(), nullptr)) {
    ShowMessagePage(server, connection, request, kNoSessionUser, kHomePage);
    return;
  }
  variables.AddValue("NEWSCHEDULE", 1);
  variables.AddValue("scheduleid", 0);
  variables.AddValue("lasturl", ReturnUrl(request).View());
  Render(server, connection, request, variables, kMaintenanceForm);
}

void TSettingsPages::EditMaintenance(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request) {
  uint32_t windowId = 0;
  if (!GetRequiredId(server, connection, request, "scheduleid", windowId)) return;
  TString login;
  if (!server.GetSessionUser(request, login)) {
    ShowMessagePage(server, connection, request, kNoSessionUser, kHomePage);
    return;
  }
  TNameValueList window;
  TString error;
  if (!GetMaintenance(windowId, window, error)) {
    ShowMessagePage(server, connection, request, error.View(), kListPage);
    return;
  }
  TPtrArray<TString> selected;
  for (int n = 0; const TNameValue* pair = window.FindNth("objectid", n); ++n) {
    selected.Add(pair->GetValue());
  }
  TTemplateParams variables;
  const int flags = window.GetInt("flags");
  if ((flags & 2) != 0) {
    if ((flags & 1) != 0) variables.AddValue("lastmonth_checked", "checked");
    if ((flags & 4) != 0) variables.AddValue("validstart", window.GetText("activestartstring").View());
    if ((flags & 8) != 0) variables.AddValue("validstop", window.GetText("activestopstring").View());
    SetDayChecks(variables, static_cast<uint32_t>(window.GetInt("dayflags")));
    variables.AddValue("everynday", window.GetText("everynday").View());
    variables.AddValue("dayinmonth", window.GetText("dayinmonth").View());
    if ((flags & 32) != 0) variables.AddValue("delete_expired_repeating", "checked");
  } else {
    variables.AddValue("main_date", window.GetText("activestartstring").View());
    if ((flags & 32) != 0) variables.AddValue("delete_expired_single", "checked");
  }
  variables.AddValue("main_time", window.GetText("activestarttimestring").View());
  variables.AddValue("downtime_hour", window.GetText("downtime_h").View());
  variables.AddValue("downtime_minute", window.GetText("downtime_m").View());
  variables.AddValue("scheduleid", static_cast<int>(windowId));
  variables.AddValue("lasturl", ReturnUrl(request).View());
  FillObjectChoice(server, request, variables, selected, nullptr);
  Render(server, connection, request, variables, kMaintenanceForm);
}

void TSettingsPages::StoreMaintenance(THttpServer& server, THttpConnection& connection,
                                      THttpRequest& request) {
  if (!HasAll(server, connection, request,
              {"scheduleid", "txtDowntimeH", "txtDowntimeM", "txtMainDate", "txtMainTime",
               "txtValidStart", "txtValidStop", "txtEveryNDay", "txtDayInMonth"})) {
    return;
  }
  TString login;
  if (!server.GetSessionUser(request, login)) {
    ShowMessagePage(server, connection, request, kNoSessionUser, kHomePage);
    return;
  }
  const TString date = TrimmedParam(request, "txtMainDate");
  const TString time = TrimmedParam(request, "txtMainTime");
  const TString hours = TrimmedParam(request, "txtDowntimeH");
  const TString minutes = TrimmedParam(request, "txtDowntimeM");
  const TString validStart = TrimmedParam(request, "txtValidStart");
  const TString validStop = TrimmedParam(request, "txtValidStop");
  const TString everyN = TrimmedParam(request, "txtEveryNDay");
  const TString daysInMonth = TrimmedParam(request, "txtDayInMonth");
  const bool lastInMonth = request.FindParam("chkLastInMonth", 0) != nullptr;
  const bool expireSingle = request.FindParam("chkExpireSingle", 0) != nullptr;
  const bool expireRepeating = request.FindParam("chkExpireRepeating", 0) != nullptr;
  const TCalendarDateTime now = TCalendarDateTime::FromTime(GetCurrentTime());
  // Every failing check replaces the message of an earlier one: the last one shows.
  TString message;
  if (!date.IsEmpty() && !IsValidDateText(date.View())) {
    message = "Invalid date for single maintenance entered";
  }
  if (!time.IsEmpty() && !IsValidTimeText(time.View())) {
    message = "Invalid time of day for maintenance entered";
  }
  if (time.IsEmpty()) message = "Time of day for maintenance is required";
  if ((!validStart.IsEmpty() && !IsValidDateText(validStart.View())) ||
      (!validStop.IsEmpty() && !IsValidDateText(validStop.View()))) {
    message = "Invalid active date specified for repeating maintenance";
  }
  if (!validStart.IsEmpty() && !validStop.IsEmpty() && message.IsEmpty() &&
      !IsDateTimeNotAfter(validStart.View(), "", validStop.View(), "")) {
    message = "Active start date must be less then or equal to active stop date";
  }
  const uint32_t dayFlags = DayFlags(request);
  const bool repeating =
      dayFlags != 0 || lastInMonth || !daysInMonth.IsEmpty() || !everyN.IsEmpty();
  if (!daysInMonth.IsEmpty()) {
    std::string_view rest = daysInMonth.View();
    while (true) {
      const size_t comma = rest.find(',');
      const TString part(rest.substr(0, comma));
      if (!IsNumberUpTo(part, 31)) {
        message = "Invalid day in month entered (day1,day2,...), separate entries with comma";
        break;
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  if (!everyN.IsEmpty() && !IsNumberUpTo(everyN, 31)) message = "Invalid day entered for Nth day";
  if (!IsNumberUpTo(hours, 23) || !IsNumberUpTo(minutes, 59)) message = "Invalid downtime entered";
  if (hours.IsEmpty() && minutes.IsEmpty()) message = "Downtime is required";
  if (repeating) {
    if (dayFlags != 0 && lastInMonth) {
      message = "Last in month option not selectable with day of week";
    }
    if (!everyN.IsEmpty() && validStart.IsEmpty()) {
      message = "Need to enter a start active date to use every Nth day option";
    }
    if (!date.IsEmpty()) {
      message = "Either specify a single maintenance schedule, or a repeating schedule";
    }
    if (message.IsEmpty() && expireRepeating && IsValidDateText(validStop.View()) &&
        !IsDateNotPast(validStop.View(), now)) {
      message = "Can't create inactive schedule when the expire option is used";
    }
  } else {
    if (message.IsEmpty() && date.IsEmpty()) {
      message = "Either specify a single maintenance schedule, or a repeating schedule";
    }
    if (message.IsEmpty() && expireSingle &&
        !IsPeriodEndNotPast(date.View(), time.View(), "", std::atoi(hours.CStr()),
                            std::atoi(minutes.CStr()), false, now)) {
      message = "Can't create inactive schedule when the expire option is used";
    }
  }
  TTemplateParams variables;
  TPtrArray<uint32_t> visible;
  const bool ownOnly = (server.GetSessionAccess(request) & TOperator::kRightOwnObjects) != 0;
  const TPtrArray<TString> posted = AllValues(request, "lstObjects");
  FillObjectChoice(server, request, variables, posted, &visible);
  if (message.IsEmpty()) {
    TString error;
    if (StoreMaintenance(request.m_params, repeating, ownOnly ? &visible : nullptr, error)) {
      SendRedirect(server, connection, kListPage);
    } else {
      ShowMessagePage(server, connection, request, error.View(), kListPage);
    }
    return;
  }
  variables.AddValue("scheduleid", request.GetParamInt("scheduleid"));
  if (request.GetParamInt("scheduleid") == 0) variables.AddValue("NEWSCHEDULE", 1);
  variables.AddValue("lasturl", ReturnUrl(request).View());
  variables.AddValue("main_date", date.View());
  variables.AddValue("main_time", time.View());
  variables.AddValue("downtime_hour", hours.View());
  variables.AddValue("downtime_minute", minutes.View());
  variables.AddValue("validstart", validStart.View());
  variables.AddValue("validstop", validStop.View());
  variables.AddValue("everynday", everyN.View());
  variables.AddValue("dayinmonth", daysInMonth.View());
  SetDayChecks(variables, dayFlags);
  if (lastInMonth) variables.AddValue("lastmonth_checked", "checked");
  if (expireSingle) variables.AddValue("delete_expired_single", "checked");
  if (expireRepeating) variables.AddValue("delete_expired_repeating", "checked");
  variables.AddValue("error", 1);
  variables.AddValue("settings_error", message.View());
  Render(server, connection, request, variables, kMaintenanceForm);
}

void TSettingsPages::ConfirmRemoveMaintenance(THttpServer& server, THttpConnection& connection,
                                              THttpRequest& request) {
  uint32_t windowId = 0;
  if (!GetRequiredId(server, connection, request, "scheduleid", windowId)) return;
  TTemplateParams variables;
  CopyConfirmUrls(request, variables);
  TNameValueList window;
  TString error;
  if (!GetMaintenance(windowId, window, error)) {
    ShowMessagePage(server, connection, request, error.View(), kListPage);
    return;
  }
  variables.AddValue("schedule_date", window.GetText("activestring").View());
  variables.AddValue("schedule_name", "Maintenance window");
  variables.AddValue("deleteurl",
                     TString::Formatted("settings.maint_delete.xsi?scheduleid=%u", windowId).View());
  Render(server, connection, request, variables, kConfirmPage);
}

void TSettingsPages::DeleteMaintenance(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request) {
  uint32_t windowId = 0;
  if (!GetRequiredId(server, connection, request, "scheduleid", windowId)) return;
  RunCommand(server, connection, request, kListPage, kListPage,
             [&](TString& error) { return DeleteMaintenance(windowId, error); });
}

}  // namespace ov
