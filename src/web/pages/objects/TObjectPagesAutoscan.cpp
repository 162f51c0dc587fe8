// The scan pages: the network scan of a class-C range (its form, start, status and cancel)
// and the agent scan of one host (form, start, status). The scans run on the manager's scan
// threads; these pages start them through the data operations and show their logs, which
// the scan threads write as HTML with every host name, address and kind name escaped, so the
// logs and the percentage bar enter the page as markup and everything else as plain values.
#include <string>
#include <string_view>
#include <vector>

#include "clients/SocketLookups.h"
#include "core/TOperator.h"
#include "foundation/Escaping.h"
#include "foundation/TNameValueList.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/PageUtil.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

constexpr const char* kScanStatus = "object.autoscan_status.xsi";
constexpr const char* kScanObjectList = "object.list.xsi";
constexpr const char* kScanNetworkList = "network.list.xsi";
constexpr const char* kInternalError = "Internal error";

std::string_view TrimmedView(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Splits `text` at `separator` into numbers of digits only. Every number but the last must
// have 1 to 3 digits; each must be at most 255 (the last may carry leading zeros). False for
// any other character or an empty number.
bool ParseNumbers(std::string_view text, char separator, std::vector<int>& numbers) {
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    const bool last = end == std::string_view::npos;
    const std::string_view digits = text.substr(start, last ? std::string_view::npos : end - start);
    if (digits.empty() || (!last && digits.size() > 3)) return false;
    int value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
      if (value > 255) return false;
    }
    numbers.push_back(value);
    if (last) return true;
    start = end + 1;
  }
}

// The start and status pages' redirect target of a scan: the page, and where it returns to.
TString StatusUrl(const THttpRequest& request) {
  return TString(kScanStatus) + "?lasturl=" +
         UrlEncodeValue(GetLocalLastUrl(request, kScanNetworkList).View());
}

void AddUrlsGiven(TTemplateParams& variables, const THttpRequest& request) {
  for (const char* name : {"nexturl", "lasturl"}) {
    if (const TNameValue* pair = request.FindParam(name, 0)) {
      variables.AddValue(name, pair->GetValue().View());
    }
  }
}

TString PercentBar(int percent) {
  TString html;
  MakePercentBar(percent, html);
  return html;
}

}  // namespace

bool TObjectPages::ParseCSubnet(std::string_view text, TString& prefix) {
  std::string_view trimmed = TrimmedView(text);
  // A trailing dot closes the third number, which then has 1 to 3 digits like the others.
  const bool closed = !trimmed.empty() && trimmed.back() == '.';
  if (closed) trimmed.remove_suffix(1);
  std::vector<int> numbers;
  if (trimmed.empty() || !ParseNumbers(trimmed, '.', numbers) || numbers.size() != 3) {
    return false;
  }
  if (closed && trimmed.size() - trimmed.rfind('.') - 1 > 3) return false;
  // In plain decimal: "010" would later be read as an octal 8, and the test for hosts
  // already in the list would miss them.
  prefix = TString::Formatted("%d.%d.%d.", numbers[0], numbers[1], numbers[2]);
  return true;
}

bool TObjectPages::IsValidCSubnet(std::string_view text) {
  TString prefix;
  return ParseCSubnet(text, prefix);
}

bool TObjectPages::ParseIPRange(std::string_view text, int& first, int& last) {
  std::vector<int> numbers;
  if (!ParseNumbers(TrimmedView(text), '-', numbers) || numbers.size() != 2) return false;
  first = numbers[0];
  last = numbers[1];
  return true;
}

bool TObjectPages::IsValidIPRange(std::string_view text) {
  int first = 0;
  int last = 0;
  return ParseIPRange(text, first, last);
}

bool TObjectPages::AddScanKinds(THttpServer& server, THttpConnection& connection,
                                THttpRequest& request, TTemplateParams& variables,
                                bool postedOnly) {
  TNameValueList kinds;
  TString error;
  if (!GetAgentTypeList(kinds, 1, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return false;
  }
  const auto checked = [&](const TString& className) {
    if (!postedOnly) return true;
    for (int n = 0; const TNameValue* pair = request.FindParam("chkAgentInclude", n); ++n) {
      if (pair->GetValue() == className) return true;
    }
    return false;
  };
  TTemplateVariable* loop = variables.AddLoop("l1");
  const int count = kinds.GetRecords().GetCount();
  for (int i = 0; i < count; i += 2) {
    TTemplateLoopRow* row = loop->AddRow();
    for (int column = 1; column <= 2 && i + column - 1 < count; ++column) {
      const TPropertyRecord& kind = kinds.GetRecords().GetAt(i + column - 1);
      const TString className = kind.GetText("classname");
      row->AddValue(TString::Formatted("agentshortname%d", column).View(),
                    kind.GetText("shortname").View());
      row->AddValue(TString::Formatted("agentlongname%d", column).View(), className.View());
      if (checked(className)) {
        row->AddValue(TString::Formatted("agentchecked%d", column).View(), "checked");
      }
      if (column == 2) row->AddValue("SECONDAGENT_AVAIL", 1);
    }
  }
  return true;
}

void TObjectPages::ObjectAutoscanFirst(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request) {
  if (!CheckAccess(server, connection, request, TOperator::kRightObjectsWrite)) return;
  int progress = 0;
  TString target;
  TString log;
  TString error;
  // A lock not had counts as no scan running.
  if (GetAutoscanSettings(progress, target, log, error)) {
    return SendRedirect(server, connection, StatusUrl(request).View());
  }
  TTemplateParams variables;
  AddUrlsGiven(variables, request);
  const TNameValue* networkPair = request.FindParam("networkid", 0);
  const uint32_t networkId = networkPair != nullptr ? networkPair->GetInt() : 0;
  TNameValueList network;
  error = TString();
  if (!GetNetwork(network, networkId, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  variables.AddValue("network_name", network.GetText("network_name").View());
  variables.AddValue("iprange", "1-254");
  variables.AddValue("networkid", static_cast<int>(networkId));
  TString address;
  GetLocalHostAddress(address);
  const size_t dot = address.View().rfind('.');
  variables.AddValue("subnet", dot == std::string_view::npos ? std::string_view()
                                                              : address.View().substr(0, dot));
  if (!AddScanKinds(server, connection, request, variables, false)) return;
  server.RenderPage(connection, request, variables, "object_autoscan1.xsi", nullptr, nullptr);
}

void TObjectPages::ObjectAutoscanStart(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request) {
  if (!CheckAccess(server, connection, request, TOperator::kRightObjectsWrite)) return;
  const auto text = [&](const char* name) {
    const TNameValue* pair = request.FindParam(name, 0);
    return pair != nullptr ? pair->GetValue() : TString();
  };
  const TString subnet = text("txtSubnet");
  const TString range = text("txtIPRange");
  const TNameValue* networkPair = request.FindParam("networkid", 0);
  const uint32_t networkId = networkPair != nullptr ? networkPair->GetInt() : 0;
  TString prefix;
  int first = 0;
  int last = 0;
  const char* inputError = nullptr;
  if (!ParseCSubnet(subnet.View(), prefix)) inputError = "Invalid C-subnet entered";
  if (!ParseIPRange(range.View(), first, last)) inputError = "Invalid IP-range entered";
  if (inputError != nullptr) {
    TTemplateParams variables;
    variables.AddValue("network_name", text("networkname").View());
    variables.AddValue("networkid", static_cast<int>(networkId));
    variables.AddValue("subnet", subnet.View());
    variables.AddValue("iprange", range.View());
    variables.AddValue("lasturl", GetLocalLastUrl(request, kScanNetworkList).View());
    variables.AddValue("error", "1");
    variables.AddValue("autoscan_error", inputError);
    if (!AddScanKinds(server, connection, request, variables, true)) return;
    server.RenderPage(connection, request, variables, "object_autoscan1.xsi", nullptr, nullptr);
    return;
  }
  TString kinds;
  for (int n = 0; const TNameValue* pair = request.FindParam("chkAgentInclude", n); ++n) {
    if (n > 0) kinds += ",";
    kinds += pair->GetValue();
  }
  TString error;
  if (!StartObjectAutoscan(error, networkId, prefix, kinds, first, last)) {
    ShowMessagePage(server, connection, request, error.View(), kScanObjectList);
    return;
  }
  SendRedirect(server, connection, StatusUrl(request).View());
}

void TObjectPages::ObjectAutoscanStatus(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  if (!server.FindSession(request)) return server.RedirectToLogin(connection);
  int progress = 0;
  TString target;
  TString log;
  TString error;
  const bool running = GetAutoscanSettings(progress, target, log, error);
  if (!running && !error.IsEmpty()) {
    ShowMessagePage(server, connection, request, error.View(), kScanObjectList);
    return;
  }
  TTemplateParams variables;
  variables.AddValue("network", target.View());
  variables.Add(TTemplateVariable::FromMarkup("progress", log.View()));
  variables.Add(
      TTemplateVariable::FromMarkup("progress_status_html", PercentBar(running ? progress : 100).View()));
  if (running) {
    variables.AddValue("progress_percent", progress);
    variables.AddValue("cancel_url",
                       (TString("object.cancelautoscan.xsi?nexturl=") +
                        UrlEncodeValue(GetLocalLastUrl(request, kScanObjectList).View()))
                           .View());
    server.RenderPage(connection, request, variables, "object_autoscan_status.xsi", nullptr,
                      nullptr);
    return;
  }
  variables.AddValue("nexturl", GetLocalLastUrl(request, kScanObjectList).View());
  server.RenderPage(connection, request, variables, "object_autoscan_finished.xsi", nullptr,
                    nullptr);
}

void TObjectPages::ObjectCancelAutoscan(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  if (!server.FindSession(request)) return server.RedirectToLogin(connection);
  CancelAutoscan();
  const TNameValue* next = request.FindParam("nexturl", 0);
  const bool local = next != nullptr && IsLocalUrl(next->GetValue().View());
  SendRedirect(server, connection, local ? next->GetValue().View() : kScanNetworkList);
}

bool TObjectPages::ReadScanObject(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request, uint32_t& objectId) {
  const TNameValue* pair = request.FindParam("objectid", 0);
  if (pair == nullptr) {
    ShowMessagePage(server, connection, request, kInternalError, kScanObjectList);
    return false;
  }
  objectId = static_cast<uint32_t>(pair->GetInt());
  return CheckObjectAccess(server, connection, request, objectId);
}

void TObjectPages::AgentAutoscanFirst(THttpServer& server, THttpConnection& connection,
                                      THttpRequest& request) {
  if (!CheckAccess(server, connection, request, TOperator::kRightAgentsWrite)) return;
  uint32_t objectId = 0;
  if (!ReadScanObject(server, connection, request, objectId)) return;
  TTemplateParams variables;
  AddUrlsGiven(variables, request);
  variables.AddValue("objectid", static_cast<int>(objectId));
  TString name;
  TString error;
  GetObjectName(objectId, name, error);
  variables.AddValue("objectname", name.View());
  server.RenderPage(connection, request, variables, "agent_autoscan1.xsi", nullptr, nullptr);
}

void TObjectPages::AgentAutoscanStart(THttpServer& server, THttpConnection& connection,
                                      THttpRequest& request) {
  if (!CheckAccess(server, connection, request, TOperator::kRightAgentsWrite)) return;
  uint32_t objectId = 0;
  if (!ReadScanObject(server, connection, request, objectId)) return;
  TString error;
  if (!StartAgentAutoscan(objectId, error)) {
    ShowMessagePage(server, connection, request, error.View(),
                    TString::Formatted("object.info.xsi?objectid=%u", objectId).View());
    return;
  }
  SendRedirect(server, connection,
               TString::Formatted("agent.autoscan_status.xsi?objectid=%u", objectId).View());
}

void TObjectPages::AgentAutoscanStatus(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request) {
  if (!server.FindSession(request)) return server.RedirectToLogin(connection);
  uint32_t objectId = 0;
  if (!ReadScanObject(server, connection, request, objectId)) return;
  TString name;
  TString error;
  GetObjectName(objectId, name, error);
  error = TString();
  TString log;
  const bool running = GetAgentAutoscanStatus(objectId, 0, log, error) != 0;
  if (!running && !error.IsEmpty()) {
    ShowMessagePage(server, connection, request, error.View(), kScanObjectList);
    return;
  }
  TTemplateParams variables;
  variables.AddValue("objectname", name.View());
  variables.AddValue("objectid", static_cast<int>(objectId));
  variables.Add(TTemplateVariable::FromMarkup("progress", log.View()));
  if (running) {
    server.RenderPage(connection, request, variables, "agent_autoscan_status.xsi", nullptr,
                      nullptr);
    return;
  }
  variables.AddValue("nexturl",
                     TString::Formatted("object.info.xsi?objectid=%u", objectId).View());
  server.RenderPage(connection, request, variables, "agent_autoscan_finished.xsi", nullptr,
                    nullptr);
}

}  // namespace ov
