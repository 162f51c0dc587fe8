// The pages of single alarm actions: the choice of a new action's kind, the one form every
// kind shares (empty, filled from a stored action, or shown again after a refused store) and
// its store with the checks of each kind. Every value enters the form escaped once; a stored
// password or SNMP community never reaches the browser, only the placeholder for it.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/TTavrixPlugin.h"
#include "foundation/Escaping.h"
#include "foundation/TTemplateParams.h"
#include "model/TAlarmAction.h"
#include "web/HttpStatus.h"
#include "web/PageUtil.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/FormFields.h"
#include "web/pages/settings/TSettingsPages.h"

namespace ov {

namespace {

constexpr const char* kFormTemplate = "settings_newaction2.xsi";
constexpr const char* kListPage = "settings.actionlist_edit.xsi?listid=%d";
constexpr const char* kPlaceholder = TTavrixPlugin::kPasswordPlaceholder;
constexpr const char* kRecipientRequired = "Operator, group or recipient is required";
// A value sent in a protocol line or header must not end it early or smuggle another one in.
constexpr const char* kInvalidCharacter = "Invalid character entered";

// One kind of action as the pages know it: its form word, template flag and type number.
struct TActionKind {
  const char* word;
  const char* flag;
  uint32_t type;
};

// In the order the new form compares the words.
constexpr TActionKind kKinds[] = {
    {"mail", "TYPE_MAIL", 1},
    {"sms", "TYPE_SMS", 2},
    {"execwin", "TYPE_EXEC_WIN", 3},
    {"execssh", "TYPE_EXEC_SSH", 4},
    {"restartlist", "TYPE_RESTART", 6},
    {"service_start", "TYPE_SERVICE_START", 8},
    {"service_stop", "TYPE_SERVICE_STOP", 7},
    {"service_pause", "TYPE_SERVICE_PAUSE", 9},
    {"service_continue", "TYPE_SERVICE_CONTINUE", 10},
    {"pagegate", "TYPE_PAGEGATE", 11},
    {"cleareventlog", "TYPE_CLEAREVENTLOG", 12},
    {"netsend", "TYPE_NETSEND", 13},
    {"wakeon", "TYPE_WAKEON", 14},
    {"service_restart", "TYPE_SERVICE_RESTART", 15},
    {"snmp_set", "TYPE_SNMPSET", 17},
    {"httpgetpost", "TYPE_HTTP_GETPOST", 19},
};

// Compared exactly, case included; null for a word of no kind.
const TActionKind* FindKindByWord(std::string_view word) {
  for (const TActionKind& kind : kKinds) {
    if (word == kind.word) return &kind;
  }
  return nullptr;
}

const TActionKind* FindKindByType(uint32_t type) {
  for (const TActionKind& kind : kKinds) {
    if (type == kind.type) return &kind;
  }
  return nullptr;
}

bool IsServiceType(uint32_t type) {
  return (type >= TAlarmAction::kStopService && type <= TAlarmAction::kContinueService) ||
         type == TAlarmAction::kRestartService;
}

// The value of a text that passed the digit test, held at `limit` + 1 so that an overlong
// number can neither wrap round nor overflow.
uint32_t DigitsValue(std::string_view digits, uint32_t limit) {
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > limit) return limit + 1;
  }
  return static_cast<uint32_t>(value);
}

// A number of the form: its leading digits, 0 without any.
uint32_t LeadingNumber(std::string_view text, uint32_t limit) { return DigitsValue(text, limit); }

// The message page with a link of the page's own making (the request's lasturl is ignored:
// the link leads back to where the failure can be retried).
void ShowMessageWithNext(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                         std::string_view message, const TString& nextUrl) {
  TTemplateParams variables;
  variables.AddValue("lasturl", nextUrl.View());
  variables.AddValue("message", message);
  server.RenderPage(connection, request, variables, "message_ok.xsi", nullptr, nullptr);
}

// The posted fields of the action form: as sent, trimmed, and whether the request has them.
class TActionForm {
 public:
  explicit TActionForm(const THttpRequest& request) : m_request(request) {}

  bool Has(const char* name) const { return m_request.FindParam(name, 0) != nullptr; }
  TString Sent(const char* name) const {
    TString text;
    m_request.GetParamText(name, text);
    return text;
  }
  TString Trimmed(const char* name) const {
    TString text = Sent(name);
    text.Trim();
    return text;
  }

 private:
  const THttpRequest& m_request;
};

// The request parameters as the HTTP action sends them: the browser's CR LF line ends
// become LF (text areas always post CR LF, which would otherwise end every stored value in a
// stray CR), then trimmed.
TString HttpParameters(const TActionForm& form) {
  TString result = JoinCrLfToLf(form.Sent("txtParameters").View());
  result.Trim();
  return result;
}

// The checks of one store: each failure marks the form and replaces the message, so the
// last failing check's message is the one shown.
struct TChecks {
  bool failed = false;
  TString message;
  void Fail(const char* text) {
    failed = true;
    message = text;
  }
};

// A 16-bit number field: absent, not digits or above 65535 fails with `message`.
uint16_t CheckPort(const TActionForm& form, const char* name, const char* message,
                   TChecks& checks) {
  const TString text = form.Trimmed(name);
  const uint32_t value = DigitsValue(text.View(), 65535);
  if (!form.Has(name) || !text.IsNumeric() || value > 65535) {
    checks.Fail(message);
    return 0;
  }
  return static_cast<uint16_t>(value);
}

// The form shown again after a refused store: the posted fields of the kind go back in, each
// only when the request has it; a typed password or community never does.
void AddPostedKindVariables(TTemplateParams& variables, const TActionForm& form,
                            const TActionKind& kind) {
  const auto copy = [&](const char* variable, const char* field) {
    if (form.Has(field)) variables.AddValue(variable, form.Sent(field).View());
  };
  const auto mark = [&](const char* variable, const char* field, const char* text) {
    if (form.Has(field)) variables.AddValue(variable, text);
  };
  // Only the placeholder comes back: it carries nothing that was typed.
  const auto secret = [&](const char* variable, const char* field) {
    if (form.Sent(field) == kPlaceholder) variables.AddValue(variable, kPlaceholder);
  };
  const std::string_view word = kind.word;
  if (word == "mail" || word == "sms" || word == "pagegate") {
    mark("checkedSG", "chkSendGroup", "checked");
    mark("checkedSO", "chkSendOperator", "checked");
  }
  if (word == "mail" || word == "pagegate") mark("checkedShortMsg", "chkShortMsg", "checked");
  if (word == "mail") {
    copy("MAILRECIPENT", "txtMailRecipent");
  } else if (word == "sms") {
    copy("SMSRECIPENT", "txtSMSRecipent");
  } else if (word == "pagegate") {
    copy("PGRECIPENT", "txtPGRecipent");
  } else if (word == "cleareventlog") {
    copy("EVENTLOGHOST", "txtHost");
    copy("EVENTLOGNAME", "txtLogname");
  } else if (word == "netsend") {
    copy("HOSTNAME", "txtHost");
    copy("USERNAME", "txtUser");
  } else if (word == "execwin") {
    copy("EXECPROGRAM", "txtProgram");
    copy("EXECPROGRAMPARAM", "txtParams");
  } else if (word == "execssh") {
    copy("EXECPROGRAM", "txtProgram");
    copy("EXECHOST", "txtHost");
    copy("EXECUSERNAME", "txtUsername");
    copy("EXECPORT", "txtPort");
    mark("USE_TELNET", "chkTelnet", "checked");
    secret("EXECPASSWORD", "txtPassword");
  } else if (IsServiceType(kind.type)) {
    copy("SERVICENAME", "txtService");
    copy("SERVICEHOST", "txtHost");
  } else if (word == "wakeon") {
    copy("MACADDRESS", "txtMAC");
    copy("RETRYCOUNT", "txtRetryCount");
    copy("RETRYINTERVAL", "txtRetryInterval");
  } else if (word == "snmp_set") {
    copy("SNMPHOST", "txtHost");
    secret("SNMPCOMMUNITY", "txtCommunity");
    copy("SNMPOID", "txtOID");
    copy("SNMPVALUE", "txtValue");
    if (form.Has("lstSyntaxType")) {
      const int syntax = static_cast<int>(
          LeadingNumber(form.Sent("lstSyntaxType").View(), std::numeric_limits<int>::max()));
      variables.AddValue(TString::Formatted("syntax_%d_selected", syntax).View(), "selected");
    }
  } else if (word == "httpgetpost") {
    copy("URL", "txtURL");
    copy("HTTP_PARAMETERS", "txtParameters");
    copy("HTTPUSERNAME", "txtUsername");
    copy("HTTPPORT", "txtPort");
    copy("HTTPPROXY", "txtProxyServer");
    copy("HTTPPROXYPORT", "txtProxyPort");
    secret("HTTPPASSWORD", "txtPassword");
    if (form.Has("btnType")) {
      const int type = static_cast<int>(
          LeadingNumber(form.Sent("btnType").View(), std::numeric_limits<int>::max()));
      variables.AddValue(TString::Formatted("TYPE_%d_SEL", type).View(), "checked");
    }
    mark("SSLCHECKED", "chkSSL", "checked");
  }
}

}  // namespace

void TSettingsPages::ChooseActionKind(THttpServer& server, THttpConnection& connection,
                                      THttpRequest& request) {
  TTemplateParams variables;
  TString lastUrl;
  if (request.GetParamText("lasturl", lastUrl)) variables.AddValue("lasturl", lastUrl.View());
  if (request.FindParam("listid", 0) != nullptr) {
    variables.AddValue("listid", request.GetParamInt("listid"));
  }
  server.RenderPage(connection, request, variables, "settings_newaction12.xsi", nullptr, nullptr);
}

void TSettingsPages::NewAction(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request) {
  const int listId = request.GetParamInt("listid");
  TString lastUrl;
  request.GetParamText("lasturl", lastUrl);
  TString word;
  request.GetParamText("lstActiontype", word);
  TString error;
  const uint32_t position = GetNextActionPosition(static_cast<uint32_t>(listId), error);
  if (position == 0) {
    const TString again = TString::Formatted(
        "settings.newaction2.xsi?listid=%d&lasturl=%s&lstActiontype=%s", listId,
        UrlEncodeValue(lastUrl.View()).CStr(), UrlEncodeValue(word.View()).CStr());
    ShowMessageWithNext(server, connection, request, error.View(), again);
    return;
  }
  const TActionKind* kind = FindKindByWord(word.View());
  TTemplateParams variables;
  variables.AddValue("newtask", "1");
  variables.AddValue("lasturl", lastUrl.View());
  variables.AddValue("listid", listId);
  if (kind != nullptr) variables.AddValue("actiontype", kind->word);
  variables.AddValue("taskorder", TString::Formatted("%u", position).View());
  variables.AddValue("checkedSG", "checked");
  if (kind != nullptr) {
    variables.AddValue(kind->flag, 1);
    if (kind->type == TAlarmAction::kHttpRequest) {
      variables.AddValue("TYPE_1_SEL", "checked");
      variables.AddValue("HTTPPORT", "80");
    }
  }
  server.RenderPage(connection, request, variables, kFormTemplate, nullptr, nullptr);
}

void TSettingsPages::EditAction(THttpServer& server, THttpConnection& connection,
                                THttpRequest& request) {
  if (request.FindParam("listid", 0) == nullptr || request.FindParam("taskid", 0) == nullptr) {
    server.SendStatus(connection, http::kBadRequest);
    return;
  }
  const int listId = request.GetParamInt("listid");
  const int actionId = request.GetParamInt("taskid");
  TNameValueList action;
  TString error;
  if (!GetAction(static_cast<uint32_t>(listId), static_cast<uint32_t>(actionId), action, error)) {
    ShowMessageWithNext(server, connection, request, error.View(),
                        TString::Formatted("settings.actionlist_edittask.xsi?listid=%d&taskid=%d",
                                           listId, actionId));
    return;
  }
  const auto pair = [&action](const char* name) { return action.GetText(name); };
  const auto nonZero = [&pair](const char* name) {
    return LeadingNumber(pair(name).View(), 1) != 0;
  };
  TTemplateParams variables;
  variables.AddValue("listid", listId);
  variables.AddValue("taskid", actionId);
  variables.AddValue("taskorder", pair("pos").View());
  const TActionKind* kind =
      FindKindByType(LeadingNumber(pair("etype").View(), std::numeric_limits<uint32_t>::max()));
  if (kind != nullptr) {
    const std::string_view word = kind->word;
    const auto copy = [&](const char* variable, const char* name) {
      variables.AddValue(variable, pair(name).View());
    };
    const auto mark = [&](const char* variable, const char* name, const char* text) {
      if (nonZero(name)) variables.AddValue(variable, text);
    };
    // A stored secret shows as the placeholder, which the store reads as "keep it".
    const auto secret = [&](const char* variable, const char* name) {
      if (!pair(name).IsEmpty()) variables.AddValue(variable, kPlaceholder);
    };
    variables.AddValue(kind->flag, 1);
    variables.AddValue("actiontype", kind->word);
    if (word == "mail") {
      copy("MAILRECIPENT", "extrarecipent");
      mark("checkedSG", "mailgroup", "checked");
      mark("checkedSO", "usesendoperator", "checked");
      mark("checkedShortMsg", "shortmessage", "checked");
    } else if (word == "sms") {
      copy("SMSRECIPENT", "extrarecipent");
      mark("checkedSG", "smsgroup", "checked");
      mark("checkedSO", "usesendoperator", "checked");
    } else if (word == "execwin") {
      copy("EXECPROGRAM", "exec");
      copy("EXECPROGRAMPARAM", "execparam");
    } else if (word == "execssh") {
      copy("EXECPROGRAM", "exec");
      copy("EXECHOST", "host");
      copy("EXECPORT", "port");
      copy("EXECUSERNAME", "user");
      secret("EXECPASSWORD", "pass");
      mark("USE_TELNET", "telnet", "checked");
    } else if (IsServiceType(kind->type)) {
      copy("SERVICENAME", "servicename");
      copy("SERVICEHOST", "servicehost");
    } else if (word == "pagegate") {
      copy("PGRECIPENT", "pgrecipent");
      mark("checkedSG", "usesendgroup", "checked");
      mark("checkedSO", "usesendoperator", "checked");
      mark("checkedShortMsg", "shortmessage", "checked");
    } else if (word == "cleareventlog") {
      copy("EVENTLOGHOST", "host");
      copy("EVENTLOGNAME", "logname");
    } else if (word == "netsend") {
      copy("HOSTNAME", "host");
      copy("USERNAME", "user");
    } else if (word == "wakeon") {
      copy("MACADDRESS", "mac");
      copy("RETRYCOUNT", "retrycount");
      copy("RETRYINTERVAL", "retrydelay");
    } else if (word == "snmp_set") {
      copy("SNMPHOST", "host");
      secret("SNMPCOMMUNITY", "community");
      copy("SNMPOID", "oid");
      copy("SNMPVALUE", "value");
      variables.AddValue(TString::Formatted("syntax_%s_selected", pair("syntax").CStr()).View(),
                         "selected");
    } else if (word == "httpgetpost") {
      copy("URL", "url");
      variables.AddValue(TString::Formatted("TYPE_%s_SEL", pair("reqtype").CStr()).View(),
                         "checked");
      mark("SSLCHECKED", "ssl", "checked");
      copy("HTTP_PARAMETERS", "execparam");
      copy("HTTPUSERNAME", "user");
      secret("HTTPPASSWORD", "pass");
      copy("HTTPPORT", "port");
      copy("HTTPPROXY", "proxyaddress");
      if (nonZero("proxyport")) copy("HTTPPROXYPORT", "proxyport");
    }
  }
  server.RenderPage(connection, request, variables, kFormTemplate, nullptr, nullptr);
}

void TSettingsPages::StoreAction(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request) {
  if (request.FindParam("listid", 0) == nullptr) {
    server.SendStatus(connection, http::kBadRequest);
    return;
  }
  const TActionForm form(request);
  const int listIdValue = request.GetParamInt("listid");
  const auto listId = static_cast<uint32_t>(listIdValue);
  const auto actionId = static_cast<uint32_t>(request.GetParamInt("taskid"));
  const TString word = form.Sent("actiontype");
  const TActionKind* kind = FindKindByWord(word.View());
  const bool toGroup = form.Has("chkSendGroup");
  const bool toOperator = form.Has("chkSendOperator");

  TChecks checks;
  // The alarm number: an absent field fails without a message.
  uint32_t position = 0;
  if (!form.Has("txtOrder")) {
    checks.failed = true;
  } else {
    const TString order = form.Trimmed("txtOrder");
    constexpr uint32_t kMaxPosition = std::numeric_limits<int32_t>::max();
    position = LeadingNumber(order.View(), kMaxPosition);
    if (!order.IsNumeric() || position > kMaxPosition) {
      checks.Fail("Invalid alarm number entered");
    }
    if (position == 0) checks.Fail("Alarm number must be > 0");
  }

  // The kind's checks, top to bottom, and the values it stores.
  const std::string_view kindWord = kind != nullptr ? kind->word : "";
  uint16_t port = 0;
  uint16_t proxyPort = 0;
  uint16_t packets = 0;
  uint16_t delay = 0;
  int32_t requestType = 0;
  TString parameters;
  if (kindWord == "mail" || kindWord == "sms") {
    const bool mail = kindWord == "mail";
    const char* field = mail ? "txtMailRecipent" : "txtSMSRecipent";
    const TString recipient = form.Trimmed(field);
    const bool valid =
        mail ? IsValidEmailAddress(recipient.CStr()) : IsValidPhoneNumber(recipient.CStr());
    if (!form.Has(field) || !valid) {
      checks.Fail(mail ? "Invalid email address" : "Invalid SMS number");
    }
    if (recipient.IsEmpty() && !toGroup && !toOperator) checks.Fail(kRecipientRequired);
  } else if (kindWord == "execssh") {
    port = CheckPort(form, "txtPort", "Invalid SSH2 port number", checks);
    if (!form.Has("txtProgram") || form.Trimmed("txtProgram").IsEmpty()) {
      checks.Fail("Command can't be empty");
    }
    for (const char* field : {"txtHost", "txtUsername", "txtPassword"}) {
      if (HasLineBreakOrNul(form.Sent(field).View())) checks.Fail(kInvalidCharacter);
    }
  } else if (kind != nullptr && IsServiceType(kind->type)) {
    if (!form.Has("txtService") || form.Trimmed("txtService").IsEmpty()) {
      checks.Fail("Service name can't be empty");
    }
  } else if (kindWord == "pagegate") {
    if (form.Trimmed("txtPGRecipent").IsEmpty() && !toGroup && !toOperator) {
      checks.Fail(kRecipientRequired);
    }
    if (HasLineBreakOrNul(form.Sent("txtPGRecipent").View())) checks.Fail(kInvalidCharacter);
  } else if (kindWord == "cleareventlog") {
    if (form.Trimmed("txtLogname").IsEmpty()) checks.Fail("Logname is required");
  } else if (kindWord == "netsend") {
    if (form.Trimmed("txtUser").IsEmpty()) checks.Fail("Username is required");
  } else if (kindWord == "wakeon") {
    const TString mac = form.Trimmed("txtMAC");
    if (!mac.IsEmpty() && !IsValidMacAddress(mac.View())) checks.Fail("MAC-address is invalid");
    const bool countEmpty = form.Trimmed("txtRetryCount").IsEmpty();
    if (countEmpty) checks.Fail("Invalid packet count specified");
    packets = CheckPort(form, "txtRetryCount", "Invalid packet count specified", checks);
    delay = CheckPort(form, "txtRetryInterval", "Invalid interval specified", checks);
    if (form.Trimmed("txtRetryInterval").IsEmpty()) checks.Fail("Interval is required");
    if (countEmpty) {
      checks.Fail("Packet count is required");
    } else if (!checks.failed) {
      if (delay == 0) {
        checks.Fail("Interval must be > 0 seconds");
      } else if (packets == 0) {
        checks.Fail("Packet count must be > 0");
      }
    }
  } else if (kindWord == "snmp_set") {
    TString community = form.Trimmed("txtCommunity");
    // On a new action the placeholder stands for nothing stored.
    if (actionId == 0 && community == kPlaceholder) community = "";
    if (community.IsEmpty()) checks.Fail("Community is required");
    if (form.Trimmed("txtOID").IsEmpty()) checks.Fail("OID is required");
    if (form.Trimmed("txtValue").IsEmpty()) checks.Fail("Value is required");
  } else if (kindWord == "httpgetpost") {
    const TString type = form.Trimmed("btnType");
    requestType = static_cast<int32_t>(LeadingNumber(type.View(), 3));
    if (type.IsEmpty() || (requestType != 1 && requestType != 2)) {
      checks.Fail("Request type is required");
    }
    port = CheckPort(form, "txtPort", "Invalid port number", checks);
    if (port == 0) port = 80;
    if (!form.Trimmed("txtProxyPort").IsEmpty()) {
      proxyPort = CheckPort(form, "txtProxyPort", "Invalid proxy port number", checks);
    }
    parameters = HttpParameters(form);
    if (!AreValidHttpParameters(parameters.View())) {
      checks.Fail("Invalid HTTP parameter specified");
    }
    for (const char* field : {"txtURL", "txtUsername", "txtPassword", "txtProxyServer"}) {
      if (HasLineBreakOrNul(form.Trimmed(field).View())) checks.Fail(kInvalidCharacter);
    }
  }

  if (checks.failed) {
    TTemplateParams variables;
    if (actionId == 0) variables.AddValue("newtask", "1");
    variables.AddValue("error", "1");
    variables.AddValue("settings_error", checks.message.View());
    if (form.Has("lasturl")) variables.AddValue("lasturl", form.Sent("lasturl").View());
    variables.AddValue("listid", listIdValue);
    if (form.Has("taskid")) variables.AddValue("taskid", static_cast<int>(actionId));
    if (form.Has("txtOrder")) variables.AddValue("taskorder", form.Sent("txtOrder").View());
    if (kind != nullptr) {
      variables.AddValue("actiontype", kind->word);
      variables.AddValue(kind->flag, 1);
      AddPostedKindVariables(variables, form, *kind);
    }
    server.RenderPage(connection, request, variables, kFormTemplate, nullptr, nullptr);
    return;
  }

  TString error;
  if (kindWord == "mail") {
    StoreMailAction(listId, actionId, position, toGroup, toOperator, form.Has("chkShortMsg"),
                    form.Sent("txtMailRecipent"), error);
  } else if (kindWord == "sms") {
    StoreSmsAction(listId, actionId, position, toGroup, toOperator, form.Sent("txtSMSRecipent"),
                   error);
  } else if (kindWord == "execwin") {
    StoreWindowsCommandAction(listId, actionId, position, form.Sent("txtProgram"),
                              form.Sent("txtParams"), error);
  } else if (kindWord == "cleareventlog") {
    StoreClearEventLogAction(listId, actionId, position, form.Sent("txtHost"),
                             form.Sent("txtLogname"), error);
  } else if (kindWord == "execssh") {
    StoreRemoteCommandAction(listId, actionId, position, form.Sent("txtProgram"),
                             form.Sent("txtHost"), port, form.Sent("txtUsername"),
                             form.Sent("txtPassword"), form.Has("chkTelnet"), error);
  } else if (kindWord == "pagegate") {
    StorePageGateAction(listId, actionId, position, form.Sent("txtPGRecipent"), toGroup, toOperator,
                        form.Has("chkShortMsg"), error);
  } else if (kind != nullptr && IsServiceType(kind->type)) {
    StoreServiceAction(listId, actionId, position, word, form.Sent("txtService"),
                       form.Sent("txtHost"), error);
  } else if (kindWord == "restartlist") {
    StoreListResetAction(listId, actionId, position, error);
  } else if (kindWord == "httpgetpost") {
    StoreHttpAction(listId, actionId, position, form.Trimmed("txtURL"), requestType,
                    form.Has("chkSSL"), parameters, form.Trimmed("txtUsername"),
                    form.Trimmed("txtPassword"), port, form.Trimmed("txtProxyServer"), proxyPort,
                    error);
  } else if (kindWord == "snmp_set") {
    const int32_t syntax =
        form.Has("lstSyntaxType")
            ? static_cast<int32_t>(LeadingNumber(form.Sent("lstSyntaxType").View(),
                                                 std::numeric_limits<int32_t>::max()))
            : 1;
    StoreSnmpSetAction(listId, actionId, position, form.Trimmed("txtHost"),
                       form.Trimmed("txtCommunity"), form.Trimmed("txtOID"),
                       form.Trimmed("txtValue"), syntax, error);
  } else if (kindWord == "wakeon") {
    StoreWakeOnLanAction(listId, actionId, position, form.Trimmed("txtMAC"), packets, delay, error);
  } else if (kindWord == "netsend") {
    StoreNetSendAction(listId, actionId, position, form.Sent("txtHost"), form.Sent("txtUser"),
                       error);
  }
  const TString listPage = TString::Formatted(kListPage, listIdValue);
  if (!error.IsEmpty()) {
    ShowMessageWithNext(server, connection, request, error.View(), listPage);
    return;
  }
  SendRedirect(server, connection, listPage.View());
}

}  // namespace ov
