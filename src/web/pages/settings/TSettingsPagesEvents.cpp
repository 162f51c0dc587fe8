// The scheduled-event pages: the choice of a new event's kind, its empty form, the form filled
// from an event, the store with its checks (the last failing check's message shows, the
// posted values kept) and the two-step choice of a trigger event's object and agent, the
// confirmation and the delete. Every read or change goes through the module's data
// operations; the dispatcher has checked the schedules right. A request lacking a field its
// page needs is answered 400 and changes nothing.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "actions/TScheduledEvent.h"
#include "core/TOperator.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/FormFields.h"
#include "web/PageUtil.h"
#include "web/TCalendarDateTime.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/CommandPage.h"
#include "web/pages/settings/EventTypes.h"
#include "web/pages/settings/SchedulePageParts.h"
#include "web/pages/settings/TSettingsPages.h"

namespace ov {

namespace {

using namespace schedule_pages;

constexpr const char* kTypeChoice = "settings_schedule_eventselect3.xsi";
constexpr const char* kEventForm = "settings_schedule_event_prop.xsi";
constexpr const char* kConfirmPage = "settings_schedule_confirmdeleteevent.xsi";
constexpr const char* kNoAgent = "No suitable agent found";
constexpr const char* kBadCharacter = "Invalid character entered";

// Where a kind's fields come from: the stored parameter (the edit page) or the posted field
// (the store page's second showing).
using TSource = std::function<TString(int param, const char* field)>;

bool IsPort(const TString& text) {
  return IsAllDigits(text.CStr()) &&
         (text.IsEmpty() || (text.GetLength() <= 5 && std::atoi(text.CStr()) <= 65535));
}

// A select loop of the form (operator groups, operators or reports), `selected` marked; left
// out when its list cannot be read.
void FillChoice(TSettingsPages& pages, TTemplateParams& variables, TEventFieldRule rule,
                std::string_view loop, const TString& selected) {
  TNameValueList records;
  TString error;
  switch (rule) {
    case TEventFieldRule::kGroup:
      if (!pages.GetGroupList(records, error)) return;
      FillSelectListById(variables, records, loop, "groupname", "groupid", "groupname", "groupid",
                         selected.View());
      break;
    case TEventFieldRule::kOperator:
      if (!pages.GetOperatorList(records, error)) return;
      FillSelectListById(variables, records, loop, "username", "operatorid", "operatorname",
                         "operatorid", selected.View());
      break;
    case TEventFieldRule::kReport:
      if (!pages.GetReportList(records, error)) return;
      FillSelectListById(variables, records, loop, "report_name", "report_id", "reportname",
                         "reportid", selected.View());
      break;
    default:
      break;
  }
}

bool IsChoice(TEventFieldRule rule) {
  return rule == TEventFieldRule::kGroup || rule == TEventFieldRule::kOperator ||
         rule == TEventFieldRule::kReport;
}

// A select's value as the number it reads ("" for none), so a foreign text selects nothing.
TString ChoiceOf(const TString& text) {
  const int value = std::atoi(text.CStr());
  return value != 0 ? TString::Formatted("%d", value) : TString();
}

void SetChecked(TTemplateParams& variables, std::string_view name, bool on) {
  if (on) variables.AddValue(name, "checked");
}

// The kind's flags and the variables of its fields. `get` reads a parameter or its field;
// `ticked` says whether a check box is on (a stored parameter other than 0, or the posted
// field).
void SetKindVariables(TSettingsPages& pages, TTemplateParams& variables, const TEventType& kind,
                      const TSource& get, const std::function<bool(int, const char*)>& ticked) {
  variables.AddValue(kind.flag, 1);
  if (!kind.group.empty()) variables.AddValue(kind.group, 1);
  for (const TEventField& field : kind.fields) {
    const std::string name(field.field);
    switch (field.rule) {
      case TEventFieldRule::kText:
      case TEventFieldRule::kLines:
      case TEventFieldRule::kNumber:
        variables.AddValue(field.variable, get(field.param, name.c_str()).View());
        break;
      case TEventFieldRule::kGroup:
      case TEventFieldRule::kOperator:
      case TEventFieldRule::kReport:
        FillChoice(pages, variables, field.rule, field.variable,
                   ChoiceOf(get(field.param, name.c_str())));
        break;
      case TEventFieldRule::kFlag:
        SetChecked(variables, field.variable, ticked(field.param, name.c_str()));
        break;
      case TEventFieldRule::kButton: {
        const TString choice = get(field.param, name.c_str());
        const int value = choice.IsEmpty() ? field.fallback : std::atoi(choice.CStr());
        variables.AddValue(TString::Formatted("TYPE_%d_SEL", value).View(), "checked");
        break;
      }
      case TEventFieldRule::kPassword:
      case TEventFieldRule::kTarget:
        break;
    }
  }
}

// The names of the trigger target; false (nothing set) when the look-up fails.
bool SetTargetNames(TSettingsPages& pages, TTemplateParams& variables, uint32_t objectId,
                    uint32_t agentId) {
  if (objectId == 0 || agentId == 0) return false;
  TNameValueList names;
  TString error;
  if (!pages.GetObjectName(objectId, agentId, names, error)) return false;
  variables.AddValue("objectName", names.GetText("objectname").View());
  if (names.GetRecords().GetCount() > 0) {
    variables.AddValue("agentName", names.GetRecords().GetAt(0).GetText("name").View());
  }
  // What the form tests to show the names (a condition reads a number).
  variables.AddValue("TARGET_NAMED", 1);
  return true;
}

// The hours of a repeating event: "HH:MM" entries separated by commas; an empty entry fails
// unless it is the last one.
bool AreHours(std::string_view text) {
  while (true) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return text.empty() || IsValidTimeText(text);
    if (!IsValidTimeText(text.substr(0, comma))) return false;
    text.remove_prefix(comma + 1);
  }
}

// The checks of the kind's fields, in order, each failure replacing `message`; false when a
// field the kind needs is missing (the request then gets 400).
bool CheckKindFields(const THttpRequest& request, std::string_view word, TString& message) {
  const auto has = [&](const char* name) { return request.FindParam(name, 0) != nullptr; };
  const auto fails = [&](bool failed, const char* text) {
    if (failed) message = text;
  };
  const auto first = [&](bool failed, const char* text) {
    if (message.IsEmpty() && failed) message = text;
  };
  // Texts that go into a protocol line (a mail header, a request, a login) carry no line end.
  const auto oneLine = [&](std::initializer_list<const char*> names) {
    for (const char* name : names)
      fails(HasLineBreakOrNul(Param(request, name).View()), kBadCharacter);
  };
  if (word == "mail" || word == "sms" || word == "pagegate") {
    if (!has("lstOperatorGroup") || !has("lstOperator") || !has("txtRecipent")) return false;
    const TString recipient = TrimmedParam(request, "txtRecipent");
    fails(request.GetParamInt("lstOperatorGroup") == 0 && request.GetParamInt("lstOperator") == 0 &&
              recipient.IsEmpty(),
          "Either select an operator group, operator or specify a recipient");
    if (word == "mail") {
      fails(!recipient.IsEmpty() && !IsValidEmailAddress(recipient.CStr()),
            "Invalid mail recipient specified");
    } else if (word == "sms") {
      fails(!recipient.IsEmpty() && !IsValidPhoneNumber(recipient.CStr()),
            "Invalid sms number specified as recipient");
    }
    oneLine({"txtRecipent"});
  } else if (word == "httpgetpost") {
    if (!has("txtURL") || !has("txtPort") || !has("txtParameters") || !has("txtProxyServer") ||
        !has("txtProxyPort")) {
      return false;
    }
    fails(TrimmedParam(request, "txtURL").IsEmpty(), "URL can't be empty");
    fails(!IsPort(TrimmedParam(request, "txtPort")), "Invalid port number entered");
    fails(request.GetParamInt("btnType") == 0, "GET or POST request must be specified");
    fails(!IsPort(TrimmedParam(request, "txtProxyPort")),
          "Invalid proxy server port number entered");
    TString parameters = TrimmedParam(request, "txtParameters");
    fails(!AreValidHttpParameters(JoinCrLfToLf(parameters.View()).View()),
          "Invalid HTTP parameter specified");
    oneLine({"txtURL", "txtUsername", "txtPassword", "txtProxyServer"});
  } else if (word == "report") {
    if (!has("lstOperatorGroup") || !has("lstOperator") || !has("txtRecipent") ||
        !has("txtUNCDir") || !has("txtFTPHost")) {
      return false;
    }
    const TString recipient = TrimmedParam(request, "txtRecipent");
    fails(request.GetParamInt("lstReports") == 0, "Report must be selected");
    fails(TrimmedParam(request, "txtFTPHost").IsEmpty() &&
              TrimmedParam(request, "txtUNCDir").IsEmpty() &&
              request.GetParamInt("lstOperatorGroup") == 0 &&
              request.GetParamInt("lstOperator") == 0 && recipient.IsEmpty(),
          "Either select an operator group, operator or specify a recipient");
    fails(!recipient.IsEmpty() && !IsValidEmailAddress(recipient.CStr()),
          "Invalid mail recipient specified");
    if (!has("txtFTPPort")) return false;
    const TString port = TrimmedParam(request, "txtFTPPort");
    fails(!IsAllDigits(port.CStr()), "Invalid FTP port specified");
    fails(IsAllDigits(port.CStr()) && !IsPort(port), "Invalid port number");
    oneLine({"txtRecipent", "txtFTPHost", "txtFTPUser", "txtFTPPass"});
  } else if (word == "cleareventlog") {
    if (!has("txtHost")) return false;
    fails(TrimmedParam(request, "txtHost").IsEmpty(), "Hostname is required");
    if (!has("txtLogname")) return false;
    fails(TrimmedParam(request, "txtLogname").IsEmpty(), "Logname is required");
    oneLine({"txtHost"});
  } else if (word == "wakeon") {
    if (!has("txtMAC") || !has("txtRetryCount") || !has("txtRetryInterval")) return false;
    const TString mac = TrimmedParam(request, "txtMAC");
    fails(mac.IsEmpty(), "MAC-address is required");
    first(!IsValidMacAddress(mac.View()), "MAC-address is invalid");
    // The counts are read as posted: a blank is no digit.
    const TString count = Param(request, "txtRetryCount");
    fails(count.IsEmpty(), "Packet count is required");
    first(!IsAllDigits(count.CStr()), "Invalid packet count entered");
    first(std::atoi(count.CStr()) == 0, "Packet count must be > 0");
    const TString interval = Param(request, "txtRetryInterval");
    fails(interval.IsEmpty(), "Interval is required");
    first(!IsAllDigits(interval.CStr()), "Invalid interval entered");
    first(std::atoi(interval.CStr()) == 0, "Interval must be > 0 seconds");
  } else if (word == "netsend") {
    fails(TrimmedParam(request, "txtUser").IsEmpty(), "User must be specified");
    oneLine({"txtUser", "txtHost"});
  } else if (word == "execssh") {
    fails(!has("txtPort") || !IsPort(TrimmedParam(request, "txtPort")), "Invalid SSH2 port number");
    fails(TrimmedParam(request, "txtHost").IsEmpty(), "SSH2 host can't be empty");
    fails(TrimmedParam(request, "txtProgram").IsEmpty(), "Command can't be empty");
    oneLine({"txtHost", "txtUsername", "txtPassword"});
  } else if (word.starts_with("service_")) {
    if (FindEventType(word) == nullptr) return true;
    fails(TrimmedParam(request, "txtService").IsEmpty(), "Service name can't be empty");
    fails(TrimmedParam(request, "txtHost").IsEmpty(), "Host can't be empty");
    oneLine({"txtHost"});
  }
  return true;
}

}  // namespace

void TSettingsPages::SelectScheduleEventType(THttpServer& server, THttpConnection& connection,
                                             THttpRequest& request) {
  TTemplateParams variables;
  variables.AddValue("lasturl", kListPage);
  Render(server, connection, request, variables, kTypeChoice);
}

void TSettingsPages::ShowScheduleEventForm(THttpServer& server, THttpConnection& connection,
                                           THttpRequest& request) {
  const TString word = Param(request, "lstEventType");
  const int eventId = request.GetParamInt("eventid");
  TTemplateParams variables;
  variables.AddValue("event_type", word.View());
  if (const TEventType* kind = FindEventType(word.View())) {
    variables.AddValue(kind->flag, 1);
    if (!kind->group.empty()) variables.AddValue(kind->group, 1);
    for (const TEventField& field : kind->fields) {
      if (IsChoice(field.rule)) FillChoice(*this, variables, field.rule, field.variable, TString());
    }
    // A new event starts from the usual ports and choices.
    if (eventId == 0 && kind->type == TAlarmAction::kCreateReport) {
      variables.AddValue("ftp_port", "21");
    } else if (eventId == 0 && kind->type == TAlarmAction::kHttpRequest) {
      variables.AddValue("TYPE_1_SEL", "checked");
      variables.AddValue("HTTPPORT", "80");
    } else if (kind->type == TAlarmAction::kRefreshUptime) {
      variables.AddValue("TYPE_2_SEL", "checked");
    }
  }
  Render(server, connection, request, variables, kEventForm);
}

void TSettingsPages::EditScheduleEvent(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request) {
  uint32_t eventId = 0;
  if (!GetRequiredId(server, connection, request, "eventid", eventId)) return;
  TPropertyRecord event;
  TString error;
  if (!GetEvent(eventId, event, error)) {
    ShowMessagePage(server, connection, request, error.View(), kListPage);
    return;
  }
  TTemplateParams variables;
  const uint32_t flags = static_cast<uint32_t>(event.GetInt("flags"));
  if ((flags & TScheduledEvent::kFlagRecurring) != 0) {
    SetChecked(variables, "delete_expired_repeating",
               (flags & TScheduledEvent::kFlagDeleteInactive) != 0);
    if ((flags & TScheduledEvent::kFlagFirstDay) != 0) {
      variables.AddValue("validstart", event.GetText("activestartstring").View());
      if ((flags & TScheduledEvent::kFlagLastDay) != 0) {
        variables.AddValue("validstop", event.GetText("activestopstring").View());
      }
    }
    variables.AddValue("activation_hours", event.GetText("activationhours").View());
    SetChecked(variables, "lastmonth_checked", (flags & TScheduledEvent::kFlagLastDayOfMonth) != 0);
    variables.AddValue("dayinmonth", event.GetText("activationdays").View());
    SetDayChecks(variables, static_cast<uint32_t>(event.GetInt("dayflags")));
  } else {
    variables.AddValue("eventdate", event.GetText("activestartstring").View());
    variables.AddValue("eventtime", event.GetText("activestarttime").View());
    SetChecked(variables, "delete_expired_single",
               (flags & TScheduledEvent::kFlagDeleteInactive) != 0);
  }
  const TString params[TScheduledEvent::kParamCount] = {
      event.GetText("param0"), event.GetText("param1"), event.GetText("param2"),
      event.GetText("param3"), event.GetText("param4"), event.GetText("param5"),
      event.GetText("param6"), event.GetText("param7"), event.GetText("param8"),
      event.GetText("param9")};
  // An event of no kind (stored before the kinds were checked) opens without kind fields.
  if (const TEventType* kind = FindEventType(static_cast<uint32_t>(event.GetInt("type")))) {
    variables.AddValue("event_type", kind->word);
    const TSource stored = [&params](int param, const char*) { return params[param]; };
    const auto ticked = [&params](int param, const char*) {
      return std::atoi(params[param].CStr()) != 0;
    };
    SetKindVariables(*this, variables, *kind, stored, ticked);
    const uint32_t objectId = static_cast<uint32_t>(std::atoi(params[0].CStr()));
    const uint32_t agentId = static_cast<uint32_t>(std::atoi(params[1].CStr()));
    // A target that is gone shows as none chosen.
    if (kind->type == TAlarmAction::kTriggerAgent &&
        SetTargetNames(*this, variables, objectId, agentId)) {
      variables.AddValue("enum_param1", static_cast<int>(objectId));
      variables.AddValue("enum_param2", static_cast<int>(agentId));
    }
  }
  variables.AddValue("lasturl", GetLocalLastUrl(request, kListPage).View());
  variables.AddValue("eventid", static_cast<int>(eventId));
  Render(server, connection, request, variables, kEventForm);
}

void TSettingsPages::StoreScheduleEvent(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  if (!HasAll(server, connection, request,
              {"event_type", "eventid", "txtEventDate", "txtEventTime", "txtValidStart",
               "txtValidStop", "txtHours", "txtDayInMonth"})) {
    return;
  }
  const TString word = Param(request, "event_type");
  const int eventId = request.GetParamInt("eventid");
  const bool selecting = request.GetParamInt("enumerate") != 0;
  const int step = request.GetParamInt("enumstep");
  const uint32_t objectId = IdParam(request, "param1");
  const uint32_t agentId = IdParam(request, "param2");
  const bool ownOnly = (server.GetSessionAccess(request) & TOperator::kRightOwnObjects) != 0;

  // With the own-objects right the choice and the store stay within his objects.
  TNameValueList ownObjects;
  if (ownOnly) {
    TString login;
    TString error;
    if (!server.GetSessionUser(request, login) ||
        GetObjectList(ownObjects, login, true, 0, 0, error)) {
      ShowMessagePage(server, connection, request, error.View(), kListPage);
      return;
    }
    bool mine = objectId == 0 || (word != "trigger" && !selecting);
    for (int i = 0; i < ownObjects.GetRecords().GetCount() && !mine; ++i) {
      mine = static_cast<uint32_t>(ownObjects.GetRecords().GetAt(i).GetInt("objectid")) == objectId;
    }
    if (!mine) {
      ShowMessagePage(server, connection, request, kNoAccessMessage, kListPage);
      return;
    }
  }

  const TString date = TrimmedParam(request, "txtEventDate");
  const TString time = TrimmedParam(request, "txtEventTime");
  const TString validStart = TrimmedParam(request, "txtValidStart");
  const TString validStop = TrimmedParam(request, "txtValidStop");
  const TString hours = TrimmedParam(request, "txtHours");
  const TString days = TrimmedParam(request, "txtDayInMonth");
  const bool lastInMonth = request.FindParam("chkLastInMonth", 0) != nullptr;
  const bool expireSingle = request.FindParam("chkExpireSingle", 0) != nullptr;
  const bool expireRepeating = request.FindParam("chkExpireRepeating", 0) != nullptr;
  const uint32_t dayFlags = DayFlags(request);
  const TCalendarDateTime now = TCalendarDateTime::FromTime(GetCurrentTime());

  // Every failing check replaces the message of an earlier one: the last one shows. A check
  // that tests `message.IsEmpty()` runs only while nothing failed before it.
  TString message;
  if (!date.IsEmpty() && !IsValidDateText(date.View())) {
    message = "Invalid date for run-once event entered";
  }
  if (!time.IsEmpty() && !IsValidTimeText(time.View())) {
    message = "Invalid time for run-once event entered";
  }
  if (date.IsEmpty() != time.IsEmpty()) {
    message = "Both date and time needs to be specified for run-once events";
  }
  if ((!validStart.IsEmpty() && !IsValidDateText(validStart.View())) ||
      (!validStop.IsEmpty() && !IsValidDateText(validStop.View()))) {
    message = "Invalid active date specified for repeating event";
  }
  if (message.IsEmpty() && !validStart.IsEmpty() && !validStop.IsEmpty() &&
      !IsDateTimeNotAfter(validStart.View(), std::nullopt, validStop.View(), std::nullopt)) {
    message = "Active start date must be less then or equal to active stop date";
  }
  if (!AreHours(hours.View())) {
    message = "Invalid time in day entered (HH:MM), separate entries with comma";
  }
  if (!AreDaysOfMonth(days.View())) {
    message = "Invalid day in month entered (day1,day2,...), separate entries with comma";
  }
  const bool repeating = dayFlags != 0 || !hours.IsEmpty() || lastInMonth || !days.IsEmpty();
  if (repeating) {
    if (dayFlags != 0 && lastInMonth) {
      message = "Last in month option not selectable with day of week";
    }
    if (hours.IsEmpty()) message = "Hour(s) in day must be specified for repeating events";
    if (dayFlags == 0 && days.IsEmpty() && !lastInMonth) {
      message =
          "Specify either a day in week, enter a specific day in the month or the last "
          "day in month option";
    }
    if (!date.IsEmpty() || !time.IsEmpty()) {
      message = "Either specify a run-once event, or a repeating event";
    }
    if (message.IsEmpty() && expireRepeating && !IsDateNotPast(validStop.View(), now)) {
      message = "Can't create inactive event when the expire option is used";
    }
  } else {
    if (message.IsEmpty() && date.IsEmpty()) {
      message = "Either specify a run-once event, or a repeating event";
    }
    if (message.IsEmpty() && expireSingle && !IsDateTimeNotPast(date.View(), time.View(), now)) {
      message = "Can't create inactive event when the expire option is used";
    }
  }
  if (!CheckKindFields(request, word.View(), message)) {
    server.SendStatus(connection, http::kBadRequest);
    return;
  }

  if (message.IsEmpty() && !selecting) {
    TString error;
    // The store also brings the trigger marks of the old and the new target into line.
    if (!StoreEvent(request.m_params, repeating, error)) {
      ShowMessagePage(server, connection, request, error.View(), kListPage);
      return;
    }
    SendRedirect(server, connection, kListPage);
    return;
  }

  TTemplateParams variables;
  if (!selecting) {
    variables.AddValue("error", 1);
    variables.AddValue("settings_error", message.View());
  } else {
    variables.AddValue("TYPE_TRIGGER", 1);
    variables.AddValue("enum_step", step);
    variables.AddValue("enum_nextstep", step + 1);
    variables.AddValue("enum_param1", static_cast<int>(objectId));
    variables.AddValue("enum_param2", static_cast<int>(agentId));
    TNameValueList choices;
    // The own objects come as the object list's records, the rest as the look-ups' ones.
    const TNameValueList* rows = &choices;
    const char* nameField = "name";
    const char* idField = "id";
    if (step == 0) {
      variables.AddValue("enumSelect", "object");
      variables.AddValue("ENUM_OBJECTS", 1);
      variables.AddValue("showEnumerate", 1);
      if (ownOnly) {
        rows = &ownObjects;
        nameField = "objectname";
        idField = "objectid";
      } else {
        GetObjectNameList(kObjectNames, choices, 0);
      }
    } else if (step == 1) {
      variables.AddValue("enumSelect", "agent");
      variables.AddValue("ENUM_AGENTS", 1);
      variables.AddValue("showEnumerate", 1);
      GetObjectNameList(kAgentNames, choices, objectId);
    }
    TTemplateVariable* loop = variables.AddLoop("lEnum");
    for (int i = 0; i < rows->GetRecords().GetCount(); ++i) {
      const TPropertyRecord& choice = rows->GetRecords().GetAt(i);
      // An agent a dependency tree tests cannot be triggered.
      if (step == 1 && choice.GetInt("hasdependency") != 0) continue;
      TTemplateLoopRow* row = loop->AddRow();
      row->AddValue("enumItemName", choice.GetText(nameField).View());
      row->AddValue("enumItemValue", choice.GetInt(idField));
    }
    if (step == 1 && loop->GetRowCount() == 0) {
      TTemplateLoopRow* row = loop->AddRow();
      row->AddValue("enumItemName", kNoAgent);
      row->AddValue("enumItemValue", 0);
    }
  }
  variables.AddValue("eventid", eventId);
  variables.AddValue("event_type", word.View());
  variables.AddValue("eventdate", date.View());
  variables.AddValue("eventtime", time.View());
  SetChecked(variables, "delete_expired_single", expireSingle);
  variables.AddValue("validstart", validStart.View());
  variables.AddValue("validstop", validStop.View());
  variables.AddValue("activation_hours", hours.View());
  variables.AddValue("dayinmonth", days.View());
  SetDayChecks(variables, dayFlags);
  SetChecked(variables, "lastmonth_checked", lastInMonth);
  SetChecked(variables, "delete_expired_repeating", expireRepeating);
  if (const TEventType* kind = FindEventType(word.View())) {
    const TSource posted = [&request](int, const char* field) {
      return TrimmedParam(request, field);
    };
    const auto ticked = [&request](int, const char* field) {
      return request.FindParam(field, 0) != nullptr;
    };
    SetKindVariables(*this, variables, *kind, posted, ticked);
    if (kind->type == TAlarmAction::kTriggerAgent && !selecting) {
      variables.AddValue("enum_param1", static_cast<int>(objectId));
      variables.AddValue("enum_param2", static_cast<int>(agentId));
    }
  }
  if (word == "trigger" || selecting) SetTargetNames(*this, variables, objectId, agentId);
  Render(server, connection, request, variables, kEventForm);
}

void TSettingsPages::ConfirmRemoveScheduleEvent(THttpServer& server, THttpConnection& connection,
                                                THttpRequest& request) {
  uint32_t eventId = 0;
  if (!GetRequiredId(server, connection, request, "eventid", eventId)) return;
  TTemplateParams variables;
  CopyConfirmUrls(request, variables);
  TPropertyRecord event;
  TString error;
  if (!GetEvent(eventId, event, error)) {
    ShowMessagePage(server, connection, request, error.View(), kListPage);
    return;
  }
  // Markup the event built, every stored text inside escaped.
  variables.Add(TTemplateVariable::FromMarkup("event_date", event.GetText("activestring").View()));
  variables.AddValue("event_description", event.GetText("typestring").View());
  variables.AddValue("eventid", static_cast<int>(eventId));
  Render(server, connection, request, variables, kConfirmPage);
}

void TSettingsPages::DeleteScheduleEvent(THttpServer& server, THttpConnection& connection,
                                         THttpRequest& request) {
  uint32_t eventId = 0;
  if (!GetRequiredId(server, connection, request, "eventid", eventId)) return;
  RunCommand(server, connection, request, kListPage, kListPage,
             [&](TString& error) { return DeleteEvent(eventId, error); });
}

}  // namespace ov
