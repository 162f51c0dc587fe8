// The report mail pages: the form (a group, an operator and one further address) with its
// checks, and the step that collects the addresses and queues the run for the scheduler,
// which makes the report as "$$tavrix" and mails it. Nothing is made or sent here.
#include <cstdint>

#include "foundation/TTemplateParams.h"
#include "web/FormFields.h"
#include "web/PageUtil.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/pages/reports/TReportPages.h"

namespace ov {

namespace {

uint32_t PostedId(const THttpRequest& request, const char* name) {
  const int value = request.GetParamInt(name);
  return value > 0 ? static_cast<uint32_t>(value) : 0;
}

bool HasMailFields(const THttpRequest& request) {
  return request.FindParam("lstOperatorGroup", 0) != nullptr &&
         request.FindParam("lstOperator", 0) != nullptr &&
         request.FindParam("txtRecipent", 0) != nullptr;
}

}  // namespace

void TReportPages::ShowMailForm(THttpServer& server, THttpConnection& connection,
                                THttpRequest& request, const TString& message) {
  if (!CheckPageAccess(server, connection, request, kReadRights)) return;
  uint32_t reportId = 0;
  if (!GetRequiredId(server, connection, request, "reportid", reportId)) return;
  TNameValueList report;
  TString error;
  if (!GetReport(reportId, report, error)) {
    ShowMessagePage(server, connection, request, kNoAccessMessage, kHomePage);
    return;
  }
  TTemplateParams variables;
  variables.AddValue("report_name", report.GetText("report_name").View());
  // A form shown again after a refusal keeps the choice.
  TNameValueList groups;
  if (GetGroupList(groups, error)) {
    FillSelectListById(variables, groups, "l1", "groupname", "groupid", "groupname", "groupid",
                       TrimmedParam(request, "lstOperatorGroup").View());
  }
  TNameValueList operators;
  if (GetOperatorList(operators, error)) {
    FillSelectListById(variables, operators, "l2", "username", "operatorid", "operatorname",
                       "operatorid", TrimmedParam(request, "lstOperator").View());
  }
  variables.AddValue("extra_recipent", TrimmedParam(request, "txtRecipent").View());
  variables.AddValue("reportid", static_cast<int>(reportId));
  variables.AddValue("lasturl", GetLocalLastUrl(request, kReportList).View());
  if (!message.IsEmpty()) {
    variables.AddValue("error", 1);
    variables.AddValue("error_message", message.View());
  }
  Render(server, connection, request, variables, "report_email.xsi");
}

bool TReportPages::ValidateMailForm(THttpServer&, THttpConnection&, THttpRequest& request,
                                    TString& message) {
  // Without its fields the post was not this form; the caller leaves it unanswered.
  if (!HasMailFields(request)) return false;
  const TString recipient = TrimmedParam(request, "txtRecipent");
  if (PostedId(request, "lstOperatorGroup") == 0 && PostedId(request, "lstOperator") == 0 &&
      recipient.IsEmpty()) {
    message = "Either select an operator group, operator or specify a recipient";
    return false;
  }
  // One address only: a list ("a@x, b@x") or a second "@" is refused.
  if (!recipient.IsEmpty() && !IsValidEmailAddress(recipient.CStr())) {
    message = "Recipient field is invalid";
    return false;
  }
  return true;
}

void TReportPages::SendReportMail(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  if (!CheckPageAccess(server, connection, request, kReadRights)) return;
  if (request.FindParam("reportid", 0) == nullptr || !HasMailFields(request)) return;
  const TString target = GetLocalLastUrl(request, kReportList);
  TPtrArray<TString> addresses;
  GetGroupEmailAddresses(PostedId(request, "lstOperatorGroup"), PostedId(request, "lstOperator"),
                         addresses);
  const TString recipient = TrimmedParam(request, "txtRecipent");
  if (!recipient.IsEmpty()) addresses.Add(recipient);
  TString error;
  if (!QueueReportMail(PostedId(request, "reportid"), std::move(addresses), error)) {
    ShowMessagePage(server, connection, request, error.View(), target.View());
    return;
  }
  SendRedirect(server, connection, target.View());
}

}  // namespace ov
