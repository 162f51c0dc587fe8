// The enumeration window of the agent form: a connection form for the object's host (step 1),
// the items a field may name (step 2) and, for a performance counter, its instances and
// counters (steps 3 and 4). Each step reads the host from the object the request names and
// checks the operator's right on it, so the window never connects to an address a request
// brings. The pages query the host on the connection thread and take no lock of their own.
#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agents/TDiskSizePlugin.h"
#include "agents/TProcessPlugin.h"
#include "agents/TUnixProcessInfo.h"
#include "clients/TSnmpManager.h"
#include "clients/TTavrixServiceCtrl.h"
#include "clients/perf/PerfListInstances.h"
#include "clients/perf/PerfQueries.h"
#include "clients/perf/TPerfNode.h"
#include "core/IAgentContext.h"
#include "core/IPerfDataReader.h"
#include "core/TOperator.h"
#include "foundation/Escaping.h"
#include "foundation/TNameValueList.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TTemplateParams.h"
#include "platform/LocalHost.h"
#include "platform/PerfSource.h"
#include "web/HttpStatus.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

constexpr const char* kEnumFormName = "frmAgentEdit";
constexpr const char* kEnumNoInstance = "No instance needed. Click continue";
constexpr const char* kEnumChooseTitle = "Make your selection";
constexpr const char* kEnumFailureTitle = "Enumeration window";

// One item of a list: what the option shows and what it puts into the field.
struct TEnumItem {
  TString text;
  TString value;
};
using TEnumItems = std::vector<TEnumItem>;

// What every step reads first: the object (and from it the host), the selector and the agent
// form's field.
struct TEnumWindow {
  uint32_t objectId = 0;
  int agentId = -1;
  TString selector;
  TString field;
  TString target;
};

const TString* EnumParam(const THttpRequest& request, const char* name) {
  const TNameValue* pair = request.FindParam(name, 0);
  return pair != nullptr ? &pair->GetValue() : nullptr;
}

TString EnumTrimmed(const THttpRequest& request, const char* name) {
  const TString* value = EnumParam(request, name);
  TString text = value != nullptr ? *value : TString();
  text.Trim();
  return text;
}

// The field names a control of the agent form; the window's script writes into it, so it is
// held to the characters a form field name of ours has.
bool IsEnumFieldName(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  });
}

bool EnumLessNoCase(const TString& a, const TString& b) {
  const std::string_view x = a.View();
  const std::string_view y = b.View();
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char l, char r) {
    return std::tolower(static_cast<unsigned char>(l)) <
           std::tolower(static_cast<unsigned char>(r));
  });
}

void EnumSortNoCase(std::vector<TString>& names) {
  std::stable_sort(names.begin(), names.end(), EnumLessNoCase);
}

TEnumItems EnumSameTextAndValue(const std::vector<TString>& names) {
  TEnumItems items;
  for (const TString& name : names) items.push_back({name, name});
  return items;
}

// The common variables of both templates: the request's values as the next step posts them,
// and the field and selector escaped for the script that writes the choice back.
void AddEnumWindowValues(TTemplateParams& variables, const TEnumWindow& window) {
  variables.AddValue("objectid", static_cast<int>(window.objectId));
  variables.AddValue("agentid", window.agentId);
  variables.AddValue("object_target", window.target.View());
  variables.AddValue("selector", window.selector.View());
  variables.AddValue("field", window.field.View());
  variables.AddValue("field_name", window.field.View());
  variables.AddValue("selector_script", ScriptStringEscape(window.selector.View()).View());
  variables.AddValue("field_script", ScriptStringEscape(window.field.View()).View());
  variables.AddValue("form_name", kEnumFormName);
}

// The link back to step 1 of the same window.
TString EnumFirstStepUrl(const TEnumWindow& window, int steps) {
  return TString::Formatted("object.enum1.xsi?objectid=%u&agentid=%d&selector=%s&field=%s&steps=%d",
                            window.objectId, window.agentId,
                            UrlEncodeValue(window.selector.View()).CStr(),
                            UrlEncodeValue(window.field.View()).CStr(), steps);
}

void AddEnumHostKind(TTemplateParams& variables, const TString& selector, bool snmpByContainment) {
  const bool snmp = snmpByContainment ? selector.Find("OID_INTERFACE") >= 0
                                      : selector == TString("OID_INTERFACE");
  if (snmp) {
    variables.AddValue("IS_SNMP_ENUM", 1);
  } else if (selector.Find("NIX") >= 0) {
    variables.AddValue("IS_UNIX", 1);
  } else {
    variables.AddValue("IS_WINDOWS", 1);
  }
}

void LogEnumFailure(IAgentContext* context, const TEnumWindow& window, const TString& reason) {
  if (context == nullptr) return;
  context->LogSystemMessage(
      TString::Formatted("Enumeration of %s on %s failed: %s", window.selector.CStr(),
                         window.target.CStr(), reason.CStr()),
      0);
}

// ---- The lists ----

using TEnumPerfList = bool (*)(TPtrArray<TString>&, TPerfHost*, const TString&);

struct TEnumPerfSelector {
  const char* selector;
  TEnumPerfList list;  // null: the object names (GEN_Object)
};

const TEnumPerfSelector kEnumPerfSelectors[] = {
    {"Process", &PerfListProcesses},
    {"LogicalDisk", &PerfListLogicalDisks},
    {"Paging File", &PerfListPagingFiles},
    {"Processor", &PerfListProcessors},
    {"GEN_Object", nullptr},
    {"Network Interface", &PerfListNetworkInterfaces},
};

// The host record of the performance-data reader; null with the reason when there is none.
TRefPtr<TPerfHost> EnumPerfHost(IAgentContext* context, const TString& target, TString& reason) {
  IPerfDataReader* reader = context != nullptr ? context->GetPerfDataReader() : nullptr;
  if (reader == nullptr) {
    reason = "No performance-data reader";
    return {};
  }
  TRefPtr<TPerfHost> host = reader->GetHost(target);
  if (host == nullptr) {
    reason = platform::IsLocalHost(target.Str()) ? TString("The host's counter names cannot be read")
                                                 : TString(platform::kRemotePerfDataNotSupported);
  }
  return host;
}

bool EnumBrowseCounters(IAgentContext* context, const TString& target,
                    TPtrArray<TRefPtr<TPerfNode>>& objects, TString& reason) {
  TRefPtr<TPerfHost> host = EnumPerfHost(context, target, reason);
  if (host == nullptr) return false;
  if (PerfBrowseCounters(objects, host.Get(), target)) return true;
  reason = "The host's performance data cannot be read";
  return false;
}

const TPerfNode* EnumFindChild(const TPtrArray<TRefPtr<TPerfNode>>& nodes, const TString& name) {
  for (int i = 0; i < nodes.GetCount(); ++i) {
    if (nodes.GetAt(i)->GetName() == name) return nodes.GetAt(i).Get();
  }
  return nullptr;
}

std::vector<TString> EnumNamedChildren(const TPerfNode& node) {
  std::vector<TString> names;
  for (int i = 0; i < node.GetChildCount(); ++i) {
    if (!node.GetChild(i)->GetName().IsEmpty()) names.push_back(node.GetChild(i)->GetName());
  }
  return names;
}

bool EnumListPerformance(const TEnumPerfSelector& entry, IAgentContext* context, const TString& target,
                     const TString& user, const TString& password, TEnumItems& items,
                     TString& reason) {
  IPerfDataReader* reader = context != nullptr ? context->GetPerfDataReader() : nullptr;
  // The share connection lets a remote host hand out its data; its answer shows in the read.
  if (reader != nullptr && !user.IsEmpty() && !password.IsEmpty()) {
    reader->ConnectIpcShare(target, user, password);
  }
  if (entry.list == nullptr) {
    TPtrArray<TRefPtr<TPerfNode>> objects;
    if (!EnumBrowseCounters(context, target, objects, reason)) return false;
    std::vector<TString> names;
    for (int i = 0; i < objects.GetCount(); ++i) {
      if (!objects.GetAt(i)->GetName().IsEmpty()) names.push_back(objects.GetAt(i)->GetName());
    }
    EnumSortNoCase(names);
    items = EnumSameTextAndValue(names);
    return true;
  }
  TRefPtr<TPerfHost> host = EnumPerfHost(context, target, reason);
  if (host == nullptr) return false;
  TPtrArray<TString> names;
  if (!entry.list(names, host.Get(), target)) {
    reason = "The host's performance data cannot be read";
    return false;
  }
  for (int i = 0; i < names.GetCount(); ++i) items.push_back({names.GetAt(i), names.GetAt(i)});
  return true;
}

// A Unix process is offered by its program; the field takes the program's own name.
TEnumItem EnumProcessItem(const TUnixProcessInfo& process) {
  const std::string_view program = process.GetCommand().View();
  const size_t slash = program.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? program : program.substr(slash + 1);
  return {process.GetCommand(), TString(name)};
}

bool EnumListServices(const TString& target, TEnumItems& items, TString& reason) {
  TTavrixServiceCtrl control(target);
  TPtrArray<TString> names;
  TPtrArray<TString> displayNames;
  try {
    control.OpenManager();
    control.EnumerateServices(names, displayNames);
  } catch (const std::exception& e) {
    reason = e.what();
    return false;
  }
  for (int i = 0; i < names.GetCount(); ++i) {
    const TString display = i < displayNames.GetCount() ? displayNames.GetAt(i) : TString();
    items.push_back(
        {TString::Formatted("%s (%s)", names.GetAt(i).CStr(), display.CStr()), names.GetAt(i)});
  }
  if (items.empty()) reason = "No service listed";
  return !items.empty();
}

bool EnumListInterfaces(const TString& target, const TString& community, TEnumItems& items,
                    TString& reason) {
  TSnmpManager manager;
  if (!manager.Open(target, community)) {
    reason = manager.GetErrorText().IsEmpty() ? TString("No SNMP session") : manager.GetErrorText();
    return false;
  }
  std::vector<TString> descriptions;
  const bool listed = manager.ListInterfaces(descriptions);
  if (!listed || descriptions.empty()) {
    reason = manager.GetErrorText().IsEmpty() ? TString("No interface listed") : manager.GetErrorText();
  }
  manager.Close();
  if (!listed) return false;
  items = EnumSameTextAndValue(descriptions);
  return !items.empty();
}

// The connection of the Unix lists; a port left empty takes the protocol's own.
struct TEnumUnixLogon {
  uint32_t port = 22;
  TString user;
  TString password;
  bool telnet = false;
};

bool EnumListUnix(IAgentContext* context, const TEnumWindow& window, const TEnumUnixLogon& logon,
              bool processes, TEnumItems& items, TString& reason) {
  if (context == nullptr) {
    reason = "No agent context";
    return false;
  }
  const uint32_t port = logon.port != 0 ? logon.port : (logon.telnet ? 23u : 22u);
  bool listed = false;
  if (processes) {
    TPtrArray<TRefPtr<TUnixProcessInfo>> list;
    listed = TProcessPlugin::ListUnixProcesses(*context, window.target, port, logon.user,
                                               logon.password, list, logon.telnet);
    for (int i = 0; listed && i < list.GetCount(); ++i) items.push_back(EnumProcessItem(*list.GetAt(i)));
  } else {
    TPtrArray<TString> disks;
    listed = TDiskSizePlugin::ListUnixDisks(*context, window.target, port, logon.user,
                                            logon.password, disks, logon.telnet);
    for (int i = 0; listed && i < disks.GetCount(); ++i) items.push_back({disks.GetAt(i), disks.GetAt(i)});
  }
  if (!listed) reason = logon.telnet ? "Telnet session or log-on failed" : "SSH session or log-on failed";
  return listed;
}

void AddEnumItems(TTemplateParams& variables, const TEnumItems& items) {
  TTemplateVariable* loop = variables.AddLoop("l1");
  for (const TEnumItem& item : items) {
    TTemplateLoopRow* row = loop->AddRow();
    row->AddValue("option_name", item.text.View());
    row->AddValue("option_value", item.value.View());
  }
}

}  // namespace

// Every step: the right to change agents, the object, the selector and a field name of ours,
// and the operator's right on the object; then the host from the object. False once the
// request has been answered (the access message, 400, or the step's failure page).
static bool ReadEnumWindow(TObjectPages& pages, THttpServer& server, THttpConnection& connection,
                       THttpRequest& request, bool firstStep, TEnumWindow& window) {
  if (!TObjectPages::CheckAccess(server, connection, request, TOperator::kRightAgentsWrite)) {
    return false;
  }
  if (!TObjectPages::GetRequiredId(server, connection, request, "objectid", window.objectId)) {
    return false;
  }
  const TString* selector = EnumParam(request, "selector");
  const TString* field = EnumParam(request, "field");
  const TString* agentId = EnumParam(request, "agentid");
  if (selector == nullptr || field == nullptr || (firstStep && agentId == nullptr) ||
      !IsEnumFieldName(field->View())) {
    server.SendStatus(connection, http::kBadRequest);
    return false;
  }
  window.selector = *selector;
  window.field = *field;
  if (agentId != nullptr) window.agentId = request.FindParam("agentid", 0)->GetInt();
  if (!pages.CheckObjectAccess(server, connection, request, window.objectId)) return false;
  TNameValueList object;
  TString error;
  if (pages.GetObject(object, window.objectId, error) != 0) {
    TTemplateParams variables;
    AddEnumWindowValues(variables, window);
    variables.AddValue("ERROR", 1);
    variables.AddValue("error_message", error.View());
    variables.AddValue("window_title", kEnumFailureTitle);
    server.RenderPage(connection, request, variables, firstStep ? "enum1.xsi" : "enum2.xsi",
                      nullptr, nullptr);
    return false;
  }
  window.target = object.GetText("objecttarget");
  return true;
}

void TObjectPages::Enum1Page(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request) {
  TEnumWindow window;
  if (!ReadEnumWindow(*this, server, connection, request, true, window)) return;
  const TNameValue* stepsParam = request.FindParam("steps", 0);
  const int steps = stepsParam != nullptr ? std::clamp(stepsParam->GetInt(), 2, 3) : 2;
  TTemplateParams variables;
  AddEnumWindowValues(variables, window);
  variables.AddValue("telnet_port", "22");
  variables.AddValue("steps", steps);
  variables.AddValue("window_title", kEnumFailureTitle);
  AddEnumHostKind(variables, window.selector, true);
  if (variables.Find("IS_SNMP_ENUM") != nullptr) variables.AddValue("community", "public");
  server.RenderPage(connection, request, variables, "enum1.xsi", nullptr, nullptr);
}

void TObjectPages::Enumerate2Page(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  TEnumWindow window;
  if (!ReadEnumWindow(*this, server, connection, request, false, window)) return;
  const TString* communityParam = EnumParam(request, "txtCommunity");
  const TString community = communityParam != nullptr ? *communityParam : TString("public");
  TEnumUnixLogon logon;
  logon.user = EnumTrimmed(request, "txtUser");
  logon.password = EnumTrimmed(request, "txtPass");
  logon.telnet = request.FindParam("chkTelnet", 0) != nullptr;
  const TNameValue* stepsParam = request.FindParam("steps", 0);
  const int steps = stepsParam != nullptr ? stepsParam->GetInt() : 2;

  // The port as posted, blanks included: digits only (none passes) and at most 65535.
  if (const TString* port = EnumParam(request, "txtPort")) {
    const std::string_view text = port->View();
    const bool digits = std::all_of(text.begin(), text.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    const unsigned long number = digits && !text.empty() && text.size() <= 5
                                     ? std::stoul(std::string(text))
                                     : (digits && text.empty() ? 0 : 65536);
    if (!digits || number > 65535) {
      TTemplateParams form;
      AddEnumWindowValues(form, window);
      form.AddValue("IS_UNIX", 1);
      form.AddValue("username", logon.user.View());
      // Nothing keeps the password: the form is shown again without it.
      form.AddValue("password", "");
      form.AddValue("telnet_port", EnumTrimmed(request, "txtPort").View());
      form.AddValue("steps", steps);
      form.AddValue("window_title", kEnumFailureTitle);
      if (logon.telnet) form.AddValue("telnet_checked", "checked");
      server.RenderPage(connection, request, form, "enum1.xsi", nullptr, nullptr);
      return;
    }
    logon.port = static_cast<uint32_t>(number);
  }

  IAgentContext* context = GetEnumerationContext();
  TEnumItems items;
  TString reason = "Unknown selector";
  bool listed = false;
  bool services = false;
  const TEnumPerfSelector* perf = nullptr;
  for (const TEnumPerfSelector& entry : kEnumPerfSelectors) {
    if (window.selector == TString(entry.selector)) perf = &entry;
  }
  if (perf != nullptr) {
    listed = EnumListPerformance(*perf, context, window.target, logon.user, logon.password, items,
                             reason);
  } else if (window.selector == TString("Process_NIX")) {
    listed = EnumListUnix(context, window, logon, true, items, reason);
  } else if (window.selector == TString("LogicalDisk_UNIX")) {
    listed = EnumListUnix(context, window, logon, false, items, reason);
  } else if (window.selector == TString("Service_name")) {
    services = true;
    IPerfDataReader* reader = context != nullptr ? context->GetPerfDataReader() : nullptr;
    if (reader != nullptr && !logon.user.IsEmpty() && !logon.password.IsEmpty()) {
      reader->ConnectIpcShare(window.target, logon.user, logon.password);
    }
    listed = EnumListServices(window.target, items, reason);
  } else if (window.selector == TString("OID_INTERFACE")) {
    listed = EnumListInterfaces(window.target, community, items, reason);
  }

  TTemplateParams variables;
  AddEnumWindowValues(variables, window);
  if (services) variables.AddValue("multiple_select", 1);
  variables.AddValue("steps", steps);
  variables.AddValue("back_url", EnumFirstStepUrl(window, steps).View());
  if (listed) {
    AddEnumItems(variables, items);
    variables.AddValue("window_title", kEnumChooseTitle);
    if (steps == 2) variables.AddValue("LASTSTEP", 1);
  } else {
    LogEnumFailure(context, window, reason);
    AddEnumHostKind(variables, window.selector, false);
    variables.AddValue("ERROR", 1);
    variables.AddValue("window_title", kEnumFailureTitle);
  }
  server.RenderPage(connection, request, variables, "enum2.xsi", nullptr, nullptr);
}

void TObjectPages::Enumerate3Page(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  TEnumWindow window;
  if (!ReadEnumWindow(*this, server, connection, request, false, window)) return;
  const TString chosen = EnumParam(request, "lstSelection") != nullptr ? *EnumParam(request, "lstSelection")
                                                                   : TString();
  const TString value1 = EnumParam(request, "value1") != nullptr ? *EnumParam(request, "value1") : TString();
  IAgentContext* context = GetEnumerationContext();

  TTemplateParams variables;
  AddEnumWindowValues(variables, window);
  variables.AddValue("multiPartSelect", 1);
  variables.AddValue("field1_name", "txtObject");
  variables.AddValue("field2_name", "txtInstance");
  variables.AddValue("field3_name", "txtCounter");
  variables.AddValue("back_url", EnumFirstStepUrl(window, 3).View());

  TEnumItems items;
  TString reason = "Unknown selector";
  bool listed = false;
  TPtrArray<TRefPtr<TPerfNode>> objects;
  if (window.selector == TString("GEN_Object")) {
    variables.AddValue("value1", chosen.View());
    variables.SetValue("selector", "GEN_Instance");
    variables.SetValue("selector_script", "GEN_Instance");
    listed = EnumBrowseCounters(context, window.target, objects, reason);
    if (const TPerfNode* object = listed ? EnumFindChild(objects, chosen) : nullptr) {
      std::vector<TString> names = EnumNamedChildren(*object);
      if (names.empty()) {
        items.push_back({kEnumNoInstance, TString()});
      } else {
        EnumSortNoCase(names);
        items = EnumSameTextAndValue(names);
      }
    }
  } else if (window.selector == TString("GEN_Instance")) {
    variables.AddValue("value1", value1.View());
    variables.AddValue("value2", chosen.View());
    variables.AddValue("LASTSTEP", 1);
    listed = EnumBrowseCounters(context, window.target, objects, reason);
    const TPerfNode* object = listed ? EnumFindChild(objects, value1) : nullptr;
    if (object != nullptr) {
      if (const TPerfNode* instance = EnumFindChild(object->GetChildren(), chosen)) {
        std::vector<TString> names = EnumNamedChildren(*instance);
        EnumSortNoCase(names);
        items = EnumSameTextAndValue(names);
      }
    }
  }
  if (listed) {
    AddEnumItems(variables, items);
    variables.AddValue("window_title", kEnumChooseTitle);
  } else {
    LogEnumFailure(context, window, reason);
    if (window.selector.Find("NIX") < 0) variables.AddValue("IS_WINDOWS", 1);
    variables.AddValue("ERROR", 1);
    variables.AddValue("window_title", kEnumFailureTitle);
  }
  server.RenderPage(connection, request, variables, "enum2.xsi", nullptr, nullptr);
}

}  // namespace ov
