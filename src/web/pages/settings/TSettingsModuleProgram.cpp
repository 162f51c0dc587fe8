// The program settings' two data operations: the pairs the settings page shows, and the
// store of its form into the manager, which switches the syslog receiver, the XML command
// port and the log targets at once. The fields are read and written under the objects lock;
// what waits on the network or on another thread (the syslog host's look-up, the servers'
// start and stop, the log targets' preparation) runs outside it, so that readers of the
// objects are never held for the ten seconds a receiver may take to stop.
#include <string>

#include "core/TListLocks.h"
#include "core/TLogFanOut.h"
#include "core/TProgramSettings.h"
#include "core/TTavrixLogODBC.h"
#include "core/TTavrixSyslogClient.h"
#include "platform/Resolver.h"
#include "web/ModuleLocks.h"
#include "web/FormFields.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {

namespace {

// What a password field shows, and sends back unchanged, for a stored secret.
constexpr const char* kMaskedSecret = "******";

TString Flag(bool on) { return on ? TString("1") : TString("0"); }
TString Number(uint32_t value) { return TString::Formatted("%u", static_cast<unsigned>(value)); }

// The form choice of a backup interval, and the hours of a choice (24 for any other).
int BackupChoice(uint32_t hours) {
  if (hours == 24) return 1;
  return hours == 168 ? 2 : 3;
}
uint32_t BackupHours(int choice) {
  switch (choice) {
    case 2:
      return 168;
    case 3:
      return 5208;
    default:
      return 24;
  }
}

// The posted pair (null when absent), its trimmed text, and its leading digits.
const TNameValue* Find(const TNameValueList& form, const char* name) {
  return form.FindNth(name, 0);
}
bool Trimmed(const TNameValueList& form, const char* name, TString& text) {
  return form.GetTrimmedValue(name, &text);
}
bool NumberOf(const TNameValueList& form, const char* name, uint32_t& number) {
  const TNameValue* pair = Find(form, name);
  if (pair == nullptr) return false;
  const int value = pair->GetInt();
  number = value < 0 ? 0 : static_cast<uint32_t>(value);
  return true;
}
// A posted secret replaces the stored one unless it is empty or the mask sent back.
bool NewSecret(const TNameValueList& form, const char* name, TString& secret) {
  return Trimmed(form, name, secret) && !secret.IsEmpty() && secret != kMaskedSecret;
}

}  // namespace

bool TSettingsModule::GetSystemSettings(TNameValueList& result) {
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  if (!locks.Lock(m_lockTimeoutMs)) return false;
  TString comPorts;
  for (uint32_t port : m_context.GetComPorts()) {
    comPorts += TString::Formatted("COM%u,", static_cast<unsigned>(port));
  }
  TTavrixLogODBC* odbc = m_context.GetOdbcLog();
  TTavrixSyslogClient* syslog = m_context.GetSyslogClient();
  TLogFanOut& log = m_context.GetLog();
  const TProgramSettings& program = m_context.GetProgramSettings();
  result.AddPair("http_refresh", Number(program.GetPageRefreshDelay()));
  result.AddPair("sys_comports", comPorts);
  result.AddPair("sys_comportsused", program.GetGsmPort());
  result.AddPair("sys_useautotavrixbackups", Flag(program.AreBackupsOn()));
  result.AddPair("sys_autotavrixbackupinterval", BackupChoice(program.GetBackupInterval()));
  result.AddPair("sys_loginnotice", program.GetLoginText());
  result.AddPair("sys_telnetlogin", program.GetTelnetLoginPrompts());
  result.AddPair("sys_telnetpass", program.GetTelnetPasswordPrompts());
  result.AddPair("sys_telnetprompt", program.GetTelnetCommandPrompts());
  result.AddPair("sys_defaultsmtpserver", program.GetPrimarySmtpServer());
  result.AddPair("sys_defaultsmtpserver2", program.GetSecondarySmtpServer());
  result.AddPair("sys_defaultreturnaddress", program.GetMailReturnAddress());
  result.AddPair("sys_defaulttestinterval", Number(program.GetDefaultTestInterval()));
  result.AddPair("sys_defaultalarmdelay", Number(program.GetDefaultAlarmDelay()));
  result.AddPair("sys_defaultalarmgeneration", Number(program.GetDefaultAlarmGeneration()));
  result.AddPair("sys_defaulterrorformat", program.GetAlarmText());
  result.AddPair("sys_defaultrestartformat", program.GetRestartText());
  result.AddPair("sys_defaultackformat", program.GetAcknowledgeText());
  result.AddPair("sys_defaulterrorheader", program.GetAlarmSubject());
  result.AddPair("sys_defaultrestartheader", program.GetRestartSubject());
  result.AddPair("sys_defaultackheader", program.GetAcknowledgeSubject());
  result.AddPair("sys_iprangefilter", program.GetIpFilter());
  result.AddPair("sys_xmlserverport", Number(program.GetXmlCommandPortNumber()));
  result.AddPair("sys_xmlserveruse", Flag(program.IsXmlCommandPortOn()));
  result.AddPair("sys_defaultproxy", program.GetProxyAddress());
  result.AddPair("sys_defaultproxyport", Number(program.GetProxyPort()));
  result.AddPair("sys_syslogserverport", Number(program.GetSyslogServerPort()));
  result.AddPair("sys_syslogserverttl", Number(program.GetSyslogServerTimeToLive()));
  result.AddPair("sys_usesyslogserver", Flag(program.IsSyslogServerOn()));
  result.AddPair("sys_eventlog", Flag(log.IsEventLogOn()));
  result.AddPair("sys_odbclog", Flag(log.IsOdbcLogOn()));
  result.AddPair("sys_odbcdsn", odbc != nullptr ? odbc->GetDataSource() : TString());
  result.AddPair("sys_odbcdatabase", odbc != nullptr ? odbc->GetDatabase() : TString());
  result.AddPair("sys_odbcuser", odbc != nullptr ? odbc->GetUser() : TString());
  result.AddPair("sys_syslog", Flag(log.IsSysLogOn()));
  result.AddPair("sys_syslogdest", syslog != nullptr ? syslog->GetHost() : TString());
  result.AddPair("sys_syslogport", Number(syslog != nullptr ? syslog->GetPort() : 0));
  result.AddPair("sys_pgmethod", Number(program.GetPageGateMethod()));
  result.AddPair("sys_pgpolldir", program.GetPageGatePollDirectory());
  result.AddPair("sys_pghost", program.GetPageGateHost());
  // The secrets never leave the manager: the page learns only whether one is stored.
  result.AddPair("sys_gsmpinset", Flag(!program.GetGsmPin().IsEmpty()));
  result.AddPair("sys_odbcpasswordset", Flag(odbc != nullptr && odbc->HasPassword()));
  result.AddPair("sys_xmlserverkeyset", Flag(!program.GetXmlCommandPortKey().IsEmpty()));
  result.AddPair("sys_xmlserverhosts", program.GetXmlCommandPortHosts());
  return true;
}

bool TSettingsModule::StoreSystemSettings(const TString& refresh, const TString& gsmPort,
                                          const TNameValueList& form, bool /*sysadmin*/,
                                          TString& error) {
  TTavrixSyslogClient* syslog = m_context.GetSyslogClient();
  // The syslog host is looked up before the lock: a slow resolver must not hold every reader
  // of the objects. A name that does not resolve stores nothing.
  TString syslogHost;
  const bool hasSyslogHost = Trimmed(form, "txtSyslogDest", syslogHost);
  if (hasSyslogHost && !syslogHost.IsEmpty()) {
    std::string address;
    if (platform::Error e =
            platform::ResolveHost(syslogHost.Str(), platform::AddressFamily::kIPv4, address)) {
      error = TString::Formatted("Can not resolve syslog host %s: %s", syslogHost.CStr(),
                                 e.Text().c_str());
      return false;
    }
    syslogHost = TString(address);
  }

  const bool eventLogOn = Find(form, "chkWinEventLog") != nullptr;
  const bool odbcLogOn = Find(form, "chkODBCLog") != nullptr;
  bool prepareOdbc = false;
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
    if (!LockOrFail(locks, m_lockTimeoutMs, error)) return false;
    TProgramSettings& program = m_context.GetProgramSettings();
    TString text;
    uint32_t number = 0;
    if (!refresh.IsEmpty()) {
      const int seconds = TNameValue("", refresh).GetInt();
      program.SetPageRefreshDelay(seconds < 0 ? 0 : static_cast<uint32_t>(seconds));
    }
    TString port = gsmPort;
    port.Trim();
    program.SetGsmPort(port);
    if (NewSecret(form, "txtGSMPIN", text)) program.SetGsmPin(text);
    if (Trimmed(form, "txtDefaultSMTP", text)) program.SetPrimarySmtpServer(text);
    if (Trimmed(form, "txtDefaultSMTP2", text)) program.SetSecondarySmtpServer(text);
    uint32_t hours = program.GetBackupInterval();
    if (const TNameValue* choice = Find(form, "lstTavrixBackupInterval")) {
      hours = BackupHours(choice->GetInt());
    }
    program.SetBackupSettings(Find(form, "chkTavrixBackups") != nullptr, hours);
    if (Trimmed(form, "txtDefaultMailReturn", text)) program.SetMailReturnAddress(text);
    if (Trimmed(form, "txtLoginNotice", text)) program.SetLoginText(text);
    if (Trimmed(form, "txtTelnetLogin", text)) program.SetTelnetLoginPrompts(text);
    if (Trimmed(form, "txtTelnetPass", text)) program.SetTelnetPasswordPrompts(text);
    if (Trimmed(form, "txtTelnetPrompt", text)) program.SetTelnetCommandPrompts(text);
    if (Trimmed(form, "txtAlarmMessage", text)) program.SetAlarmText(text);
    if (Trimmed(form, "txtRestartMessage", text)) program.SetRestartText(text);
    if (Trimmed(form, "txtAckMessage", text)) program.SetAcknowledgeText(text);
    if (Trimmed(form, "txtAlarmSubject", text)) program.SetAlarmSubject(text);
    if (Trimmed(form, "txtRestartSubject", text)) program.SetRestartSubject(text);
    if (Trimmed(form, "txtAckSubject", text)) program.SetAcknowledgeSubject(text);

    uint32_t syslogPort = program.GetSyslogServerPort();
    uint32_t timeToLive = program.GetSyslogServerTimeToLive();
    NumberOf(form, "txtSyslogServerPort", syslogPort);
    NumberOf(form, "txtSyslogServerPTTL", timeToLive);
    program.SetSyslogServerSettings(Find(form, "chkSyslogServer") != nullptr, syslogPort,
                                    timeToLive);
    uint32_t xmlPort = program.GetXmlCommandPortNumber();
    NumberOf(form, "txtXMLServerPort", xmlPort);
    program.SetXmlCommandPortSettings(Find(form, "chkXMLServer") != nullptr, xmlPort);
    // The key and the host list only in their checked forms (the page refuses others).
    if (NewSecret(form, "txtXMLServerKey", text) && IsXmlServerKey(text.View())) {
      program.SetXmlCommandPortKey(text);
    }
    if (Trimmed(form, "txtXMLServerHosts", text)) {
      TString hosts;
      if (NormalizeXmlServerHosts(text.View(), hosts)) program.SetXmlCommandPortHosts(hosts);
    }

    if (NumberOf(form, "txtTestInterval", number)) program.SetDefaultTestInterval(number);
    if (NumberOf(form, "txtAlarmDelay", number)) program.SetDefaultAlarmDelay(number);
    if (NumberOf(form, "txtAlarmGeneration", number)) program.SetDefaultAlarmGeneration(number);
    if (Trimmed(form, "txtDefaultProxy", text)) program.SetProxyAddress(text);
    if (NumberOf(form, "txtDefaultProxyPort", number)) program.SetProxyPort(number);

    TLogFanOut& log = m_context.GetLog();
    log.SetEventLogOn(eventLogOn);
    if (TTavrixLogODBC* odbc = m_context.GetOdbcLog()) {
      if (Trimmed(form, "txtODBCDSN", text)) odbc->SetDataSource(text);
      if (Trimmed(form, "txtODBCDatabase", text)) odbc->SetDatabase(text);
      if (Trimmed(form, "txtODBCUser", text)) odbc->SetUser(text);
      if (NewSecret(form, "txtODBCPassword", text)) odbc->SetPassword(text);
    }
    // Switched on again while on: the table is there already.
    prepareOdbc = odbcLogOn && !log.IsOdbcLogOn();
    log.SetOdbcLogOn(odbcLogOn);
    log.SetSysLogOn(Find(form, "chkSysLog") != nullptr);
    if (syslog != nullptr) {
      if (hasSyslogHost) syslog->SetHost(syslogHost);  // an address: no look-up here
      if (NumberOf(form, "txtSyslogPort", number)) syslog->SetPort(number);
    }

    if (Trimmed(form, "txtPGPollDir", text)) program.SetPageGatePollDirectory(text);
    if (Trimmed(form, "txtPGHost", text)) program.SetPageGateHost(text);
    if (NumberOf(form, "lstPGIntegration", number)) program.SetPageGateMethod(number);
    if (const TNameValue* ranges = Find(form, "txtIPRange")) {
      // A list that does not check never replaces the stored one: the empty text it gives
      // would admit every client. An empty field on purpose still means all.
      TString rangeError;
      const TString normal = ValidateIpRangeList(ranges->GetValue().View(), rangeError);
      if (rangeError.IsEmpty()) program.SetIpFilter(normal);
    }
  }

  // Outside the lock: stopping the receiver alone may take ten seconds.
  m_context.UpdateSyslogServer();
  m_context.UpdateXmlServer();
  const auto switchOff = [this](void (TLogFanOut::*set)(bool)) {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
    locks.Lock(m_lockTimeoutMs);  // the switch is atomic: set even when the wait runs out
    (m_context.GetLog().*set)(false);
  };
  if (eventLogOn && !m_context.PrepareEventLog()) switchOff(&TLogFanOut::SetEventLogOn);
  if (prepareOdbc && !m_context.PrepareOdbcLog()) switchOff(&TLogFanOut::SetOdbcLogOn);
  m_context.SaveSettings(false);
  return true;
}

}  // namespace ov
