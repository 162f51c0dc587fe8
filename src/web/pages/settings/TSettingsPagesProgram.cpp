// The program settings pages: the form of the system-wide settings and the check of its
// store. The form shows the posted fields where the request has them (a refused store keeps
// what the operator typed), else the stored settings; the secrets (SIM PIN, ODBC password,
// XML server key) never enter the page, which shows only a mask for a stored one. The
// dispatcher has checked the settings right before either runs.
#include <string>

#include "core/TOperator.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/ModuleLocks.h"
#include "web/PageUtil.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/FormFields.h"
#include "web/pages/settings/TSettingsPages.h"

namespace ov {

namespace {

constexpr const char* kTemplate = "settings_tavrix.xsi";
constexpr const char* kMaskedSecret = "******";
constexpr const char* kLocked = kListsLockedText;

// A setting's source: the posted field, else the stored pair; false when neither exists.
bool Source(const THttpRequest& request, const TNameValueList& stored, const char* field,
            const char* pair, TString& value) {
  if (const TNameValue* posted = request.FindParam(field, 0)) {
    value = posted->GetValue();
    return true;
  }
  return stored.GetValue(pair, &value);
}

// A check box's mark: a posted field checks it, else a stored value that is not 0.
void CheckBox(TTemplateParams& variables, const THttpRequest& request,
              const TNameValueList& stored, const char* variable, const char* field,
              const char* pair) {
  bool on = request.FindParam(field, 0) != nullptr;
  TString value;
  if (!on && stored.GetValue(pair, &value)) on = TNameValue("", value).GetInt() != 0;
  if (on) variables.AddValue(variable, "checked");
}

// The text fields: template variable, form field, stored pair.
constexpr struct {
  const char* variable;
  const char* field;
  const char* pair;
} kTextFields[] = {
    {"default_smtp", "txtDefaultSMTP", "sys_defaultsmtpserver"},
    {"default_smtp2", "txtDefaultSMTP2", "sys_defaultsmtpserver2"},
    {"login_notice", "txtLoginNotice", "sys_loginnotice"},
    {"telnet_login", "txtTelnetLogin", "sys_telnetlogin"},
    {"telnet_pass", "txtTelnetPass", "sys_telnetpass"},
    {"telnet_prompt", "txtTelnetPrompt", "sys_telnetprompt"},
    {"xmlserver_port", "txtXMLServerPort", "sys_xmlserverport"},
    {"xmlserver_hosts", "txtXMLServerHosts", "sys_xmlserverhosts"},
    {"webserver_iprange", "txtIPRange", "sys_iprangefilter"},
    {"syslogserver_port", "txtSyslogServerPort", "sys_syslogserverport"},
    {"syslogserver_pttl", "txtSyslogServerPTTL", "sys_syslogserverttl"},
    {"alarm_message", "txtAlarmMessage", "sys_defaulterrorformat"},
    {"restart_message", "txtRestartMessage", "sys_defaultrestartformat"},
    {"ack_message", "txtAckMessage", "sys_defaultackformat"},
    {"alarm_subject", "txtAlarmSubject", "sys_defaulterrorheader"},
    {"restart_subject", "txtRestartSubject", "sys_defaultrestartheader"},
    {"ack_subject", "txtAckSubject", "sys_defaultackheader"},
    {"default_mailreturn", "txtDefaultMailReturn", "sys_defaultreturnaddress"},
    {"test_interval", "txtTestInterval", "sys_defaulttestinterval"},
    {"alarm_delay", "txtAlarmDelay", "sys_defaultalarmdelay"},
    {"alarm_generation", "txtAlarmGeneration", "sys_defaultalarmgeneration"},
    {"proxy_default", "txtDefaultProxy", "sys_defaultproxy"},
    {"proxy_default_port", "txtDefaultProxyPort", "sys_defaultproxyport"},
    {"ODBCDSN", "txtODBCDSN", "sys_odbcdsn"},
    {"ODBCDatabase", "txtODBCDatabase", "sys_odbcdatabase"},
    {"ODBCUser", "txtODBCUser", "sys_odbcuser"},
    {"SyslogDest", "txtSyslogDest", "sys_syslogdest"},
    {"SyslogPort", "txtSyslogPort", "sys_syslogport"},
    {"PGPOLLDIR", "txtPGPollDir", "sys_pgpolldir"},
    {"PGHOST", "txtPGHost", "sys_pghost"},
};

// The fields whose values reach SMTP and other protocol lines, where a line break would start
// a command of its own.
constexpr const char* kLineFields[] = {
    "txtDefaultSMTP",  "txtDefaultSMTP2", "txtDefaultMailReturn", "txtAlarmSubject",
    "txtRestartSubject", "txtAckSubject", "txtDefaultProxy",    "txtSyslogDest",
    "txtPGHost",
};

// The value of a field of the request (null when absent).
const TNameValue* Field(const THttpRequest& request, const char* name) {
  return request.FindParam(name, 0);
}
bool Digits(const TNameValue& pair) { return IsAllDigits(pair.GetValue().CStr()); }

// The checks of a posted form, in order; the message of the last failing one, empty when
// all pass.
TString CheckProgramSettings(const THttpRequest& request) {
  TString message;
  if (const TNameValue* pair = Field(request, "txtSyslogPort")) {
    TString text = pair->GetValue();
    text.Trim();
    if (!text.IsEmpty() &&
        (!IsAllDigits(text.CStr()) || TNameValue("", text).GetInt() > 65535)) {
      message = "Invalid Syslog port entered";
    }
  }
  // A listener switched on needs a port of 1-65535: 0 (an empty field) binds none, and a
  // store that took it answered with success while the listener stayed shut.
  if (const TNameValue* pair = Field(request, "txtXMLServerPort")) {
    if (!Digits(*pair) || pair->GetInt() > 65535 ||
        (Field(request, "chkXMLServer") != nullptr && pair->GetInt() < 1)) {
      message = "Invalid XML server port entered";
    }
  }
  int port = 0;
  TString portError;
  if (const TNameValue* pair = Field(request, "txtDefaultProxyPort")) {
    if (!CheckPortValue(pair, "Default proxy port", port, portError)) message = portError;
  }
  if (const TNameValue* pair = Field(request, "txtSyslogServerPort")) {
    if (!Digits(*pair) || pair->GetInt() > 65535 ||
        (Field(request, "chkSyslogServer") != nullptr && pair->GetInt() < 1)) {
      message = "Invalid syslog server port entered";
    }
  }
  if (const TNameValue* pair = Field(request, "txtSyslogServerPTTL")) {
    if (!Digits(*pair)) {
      message = "Invalid syslog packet TTL entered";
    } else if (pair->GetInt() < 60 || pair->GetInt() > 65535) {
      message = TString::Formatted("Minimum value for syslog packet TTL is %d", 60);
    }
  }
  if (const TNameValue* pair = Field(request, "txtTestInterval")) {
    if (!Digits(*pair)) {
      message = "Invalid default test interval entered";
    } else if (pair->GetInt() < 10) {
      message = TString::Formatted("Minimum value for default test interval is %d", 10);
    }
  }
  if (const TNameValue* pair = Field(request, "txtAlarmGeneration")) {
    if (!Digits(*pair)) {
      message = "Invalid default alarm generation entered";
    } else if (pair->GetInt() < 1) {
      message = "Minimum value for default alarm generation is 1";
    }
  }
  if (const TNameValue* pair = Field(request, "txtAlarmDelay")) {
    if (!Digits(*pair)) {
      message = "Invalid default alarm delay entered";
    } else if (pair->GetInt() < 30) {
      message = TString::Formatted("Minimum value for default alarm delay is %d", 30);
    }
  }
  if (const TNameValue* pair = Field(request, "txtIPRange")) {
    TString rangeError;
    ValidateIpRangeList(pair->GetValue().View(), rangeError);
    if (!rangeError.IsEmpty()) message = "Invalid IP range entered";
  }
  if (const TNameValue* pair = Field(request, "txtXMLServerKey")) {
    TString key = pair->GetValue();
    key.Trim();
    if (!key.IsEmpty() && key != kMaskedSecret && !IsXmlServerKey(key.View())) {
      message = "Invalid XML server key entered";
    }
  }
  if (const TNameValue* pair = Field(request, "txtXMLServerHosts")) {
    TString hosts;
    if (!NormalizeXmlServerHosts(pair->GetValue().View(), hosts)) {
      message = "Invalid XML server host list entered";
    }
  }
  for (const char* name : kLineFields) {
    const TNameValue* pair = Field(request, name);
    if (pair != nullptr && HasLineBreakOrNul(pair->GetValue().View())) {
      message = "Invalid character entered";
    }
  }
  return message;
}

}  // namespace

void TSettingsPages::ShowProgramSettings(THttpServer& server, THttpConnection& connection,
                                         THttpRequest& request) {
  ProgramSettings(server, connection, request, TString());
}

void TSettingsPages::ProgramSettings(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request, const TString& message) {
  TNameValueList stored;
  TString shown = message;
  // Texts copied while a store replaces them would be torn: without the lock the form says
  // so rather than show half a store.
  if (!GetSystemSettings(stored) && shown.IsEmpty()) shown = kLocked;
  TTemplateParams variables;
  TString value;

  if (Source(request, stored, "lstRefresh", "http_refresh", value)) {
    variables.AddValue(TString::Formatted("REFRESH_%s_SELECTED", value.CStr()).View(),
                       "selected");
  }
  CheckBox(variables, request, stored, "USE_TAVRIX_BACKUPS", "chkTavrixBackups",
           "sys_useautotavrixbackups");
  if (Source(request, stored, "lstTavrixBackupInterval", "sys_autotavrixbackupinterval",
             value)) {
    int choice = TNameValue("", value).GetInt();
    if (choice < 1 || choice > 3) choice = 1;
    variables.AddValue(TString::Formatted("BACKUP_INTERVAL_%d_SELECTED", choice).View(),
                       "selected");
  }
  CheckBox(variables, request, stored, "xmlserver_checked", "chkXMLServer", "sys_xmlserveruse");
  CheckBox(variables, request, stored, "syslogserver_checked", "chkSyslogServer",
           "sys_usesyslogserver");
  CheckBox(variables, request, stored, "WINEVENTLOG_CHECKED", "chkWinEventLog", "sys_eventlog");
  CheckBox(variables, request, stored, "ODBCLOG_CHECKED", "chkODBCLog", "sys_odbclog");
  CheckBox(variables, request, stored, "SYSLOG_CHECKED", "chkSysLog", "sys_syslog");
  if (Source(request, stored, "lstPGIntegration", "sys_pgmethod", value)) {
    variables.AddValue(TNameValue("", value).GetInt() == 2 ? "PG_EMAIL_SEL" : "PG_ASCII_SEL",
                       "selected");
  }

  // One row per port of the machine; the chosen port is marked.
  TString selectedPort;
  Source(request, stored, "lstGSMCOM", "sys_comportsused", selectedPort);
  TTemplateVariable* ports = variables.AddLoop("lCOMPort");
  TString portList;
  stored.GetValue("sys_comports", &portList);
  std::string_view rest = portList.View();
  for (size_t comma = rest.find(','); comma != std::string_view::npos; comma = rest.find(',')) {
    const std::string_view name = rest.substr(0, comma);
    rest.remove_prefix(comma + 1);
    TTemplateLoopRow* row = ports->AddRow();
    row->AddValue("comport", name);
    if (name == selectedPort.View()) row->AddValue("comselected", "selected");
  }

  for (const auto& field : kTextFields) {
    if (Source(request, stored, field.field, field.pair, value)) {
      variables.AddValue(field.variable, value.View());
    }
  }
  // The secrets: a mask when one is stored, whatever the request carries.
  const auto mask = [&stored](const char* pair) {
    TString set;
    return stored.GetValue(pair, &set) && set == "1" ? kMaskedSecret : "";
  };
  variables.AddValue("gsmpin", mask("sys_gsmpinset"));
  variables.AddValue("ODBCPassword", mask("sys_odbcpasswordset"));
  variables.AddValue("xmlserver_key", mask("sys_xmlserverkeyset"));

  if (!shown.IsEmpty()) {
    variables.AddValue("error", 1);
    variables.AddValue("settings_error", shown.View());
  }
  server.RenderPage(connection, request, variables, kTemplate, nullptr, nullptr);
}

void TSettingsPages::StoreProgramSettings(THttpServer& server, THttpConnection& connection,
                                          THttpRequest& request) {
  const TNameValue* refresh = request.FindParam("lstRefresh", 0);
  if (refresh == nullptr) return;
  const TNameValue* gsmPort = request.FindParam("lstGSMCOM", 0);
  const TString refreshText = refresh->GetValue();
  const TString gsmPortText = gsmPort != nullptr ? gsmPort->GetValue() : TString();
  TString message = CheckProgramSettings(request);
  if (message.IsEmpty() &&
      StoreSystemSettings(refreshText, gsmPortText, request.m_params,
                          server.HasAccess(request, TOperator::kRightSysadmin), message)) {
    SendRedirect(server, connection, kHomePage);
    return;
  }
  ProgramSettings(server, connection, request, message);
}

}  // namespace ov
