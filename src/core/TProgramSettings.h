// TProgramSettings: the program's plain setting values (mail, GSM and PageGate of the actions,
// the default proxy, the alarm road's default texts, the Telnet prompts, the defaults of a new
// agent, the web server's texts, the syslog server and XML command port, the backups and the
// service provider), with their defaults. Owned by the manager (GetProgramSettings); the
// settings file reads and writes them through these accessors. Thread-safe: action, test and
// connection threads read them while a settings page changes them, so numbers are atomic and
// texts are copied under a mutex. Storing a value here changes nothing else: the manager
// applies the syslog and XML port settings (UpdateSyslogServer, UpdateXmlServer).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/TString.h"

namespace ov {

class TProgramSettings {
 public:
  TProgramSettings() = default;
  TProgramSettings(const TProgramSettings&) = delete;
  TProgramSettings& operator=(const TProgramSettings&) = delete;

  // ---- Actions: the settings the action jobs' builders and executors read on their own
  // threads (MISC_SMTP_DEF, MISC_SMTP_2, MISC_MAIL_RET, MISC_GSMPORTS, MISC_GSMPIN, PG_METHOD
  // (1 poll directory, 2 mail), PG_POLLDIR, PG_HOST) ----
  TString GetPrimarySmtpServer() const { return Copy(m_primarySmtpServer); }
  void SetPrimarySmtpServer(const TString& server) { Store(m_primarySmtpServer, server); }
  TString GetSecondarySmtpServer() const { return Copy(m_secondarySmtpServer); }
  void SetSecondarySmtpServer(const TString& server) { Store(m_secondarySmtpServer, server); }
  TString GetMailReturnAddress() const { return Copy(m_mailReturnAddress); }
  void SetMailReturnAddress(const TString& address) { Store(m_mailReturnAddress, address); }
  TString GetGsmPort() const { return Copy(m_gsmPort); }
  void SetGsmPort(const TString& port) { Store(m_gsmPort, port); }
  // A secret: never logged or shown (the page only says whether one is set).
  TString GetGsmPin() const { return Copy(m_gsmPin); }
  void SetGsmPin(const TString& pin) { Store(m_gsmPin, pin); }
  uint32_t GetPageGateMethod() const;
  void SetPageGateMethod(uint32_t method);
  TString GetPageGatePollDirectory() const { return Copy(m_pageGatePollDirectory); }
  void SetPageGatePollDirectory(const TString& folder) { Store(m_pageGatePollDirectory, folder); }
  TString GetPageGateHost() const { return Copy(m_pageGateHost); }
  void SetPageGateHost(const TString& host) { Store(m_pageGateHost, host); }

  // ---- The default proxy (DEF_PROXYA, DEF_PROXYP) ----
  TString GetProxyAddress() const { return Copy(m_proxyAddress); }
  void SetProxyAddress(const TString& address) { Store(m_proxyAddress, address); }
  uint32_t GetProxyPort() const { return m_proxyPort.load(); }
  void SetProxyPort(uint32_t port) { m_proxyPort.store(port); }

  // ---- The default message texts and subjects of alarm, restart and acknowledge mails
  // (MISC_ERROR_F, MISC_RESTART_F, MISC_ACK_F, MISC_ERROR_HF, MISC_RESTART_HF, MISC_ACK_HF),
  // which the alarm road reads on its own threads ----
  TString GetAlarmText() const { return Copy(m_alarmText); }
  void SetAlarmText(const TString& text) { Store(m_alarmText, text); }
  TString GetRestartText() const { return Copy(m_restartText); }
  void SetRestartText(const TString& text) { Store(m_restartText, text); }
  TString GetAcknowledgeText() const { return Copy(m_acknowledgeText); }
  void SetAcknowledgeText(const TString& text) { Store(m_acknowledgeText, text); }
  TString GetAlarmSubject() const { return Copy(m_alarmSubject); }
  void SetAlarmSubject(const TString& text) { Store(m_alarmSubject, text); }
  TString GetRestartSubject() const { return Copy(m_restartSubject); }
  void SetRestartSubject(const TString& text) { Store(m_restartSubject, text); }
  TString GetAcknowledgeSubject() const { return Copy(m_acknowledgeSubject); }
  void SetAcknowledgeSubject(const TString& text) { Store(m_acknowledgeSubject, text); }

  // The texts used when the settings hold none.
  static constexpr const char* kDefaultAlarmText =
      "Object: %O (%D)\nAgent: %A\n\nLast error message:\n%E\n\n%X\nDistribution list:\n%L\n";
  static constexpr const char* kDefaultRestartText =
      "Object: %O (%D)\nAgent: %A\n\nThe agent has restarted and is now in ok status\n\n%C\n\n"
      "Distribution list:\n%L\n";
  static constexpr const char* kDefaultAcknowledgeText =
      "Operator: %P has acknowledged alarm for Agent: %A on Object: %O (%D)\n\n";
  static constexpr const char* kDefaultAlarmSubject = "OVT - Alarm - %O - %A";
  static constexpr const char* kDefaultRestartSubject = "OVT - Restart - %O - %A";
  static constexpr const char* kDefaultAcknowledgeSubject = "OVT - Acknowledge alarm - %O - %A";

  // ---- The Telnet sessions' texts (MISC_TNETLP, MISC_TNETPP, MISC_TNETCP: comma-separated
  // prompts; MISC_TNETES: exit commands separated by "," or ";"), read by sessions on test
  // threads without a list lock ----
  TString GetTelnetLoginPrompts() const { return Copy(m_telnetLoginPrompt); }
  TString GetTelnetPasswordPrompts() const { return Copy(m_telnetPasswordPrompt); }
  TString GetTelnetCommandPrompts() const { return Copy(m_telnetCommandPrompts); }
  TString GetTelnetExitCommands() const { return Copy(m_telnetExitCommands); }
  void SetTelnetLoginPrompts(const TString& prompts) { Store(m_telnetLoginPrompt, prompts); }
  void SetTelnetPasswordPrompts(const TString& prompts) { Store(m_telnetPasswordPrompt, prompts); }
  void SetTelnetCommandPrompts(const TString& prompts) { Store(m_telnetCommandPrompts, prompts); }
  void SetTelnetExitCommands(const TString& commands) { Store(m_telnetExitCommands, commands); }

  // ---- The defaults of a new agent (MISC_TI_DEF, MISC_AD_DEF, MISC_AG_DEF) ----
  uint32_t GetDefaultTestInterval() const { return m_defaultTestInterval.load(); }
  uint32_t GetDefaultAlarmDelay() const { return m_defaultAlarmDelay.load(); }
  uint32_t GetDefaultAlarmGeneration() const { return m_defaultAlarmGeneration.load(); }
  void SetDefaultTestInterval(uint32_t seconds) { m_defaultTestInterval.store(seconds); }
  void SetDefaultAlarmDelay(uint32_t seconds) { m_defaultAlarmDelay.store(seconds); }
  void SetDefaultAlarmGeneration(uint32_t count) { m_defaultAlarmGeneration.store(count); }

  // ---- The web server's settings, read by its connection threads ----
  // MISC_LOGINTXT: the notice of the login page.
  TString GetLoginText() const { return Copy(m_webMutex, m_loginPageText); }
  void SetLoginText(const TString& text) { Store(m_webMutex, m_loginPageText, text); }
  // MISC_IPFILTER: the web client filter's address ranges.
  TString GetIpFilter() const { return Copy(m_webMutex, m_clientFilter); }
  void SetIpFilter(const TString& filter) { Store(m_webMutex, m_clientFilter, filter); }
  // MISC_HTTPREFR: the page refresh delay in seconds.
  uint32_t GetPageRefreshDelay() const { return m_pageRefresh.load(); }
  void SetPageRefreshDelay(uint32_t seconds) { m_pageRefresh.store(seconds); }

  // ---- Syslog server and XML command port (SRVSYSLOG_FL, SRVSYSLOG_PR, SRVSYSLOG_TTL;
  // SRVXML_FLAG, SRVXML_PORT), applied by the manager's UpdateSyslogServer and
  // UpdateXmlServer ----
  bool IsSyslogServerOn() const { return m_syslogServerOn.load(); }
  void SetSyslogServerSettings(bool on, uint32_t port, uint32_t timeToLive);
  // The switch alone, which the manager turns off when the server cannot start.
  void SetSyslogServerOn(bool on) { m_syslogServerOn.store(on); }
  void SetSyslogServerPort(uint32_t port) { m_syslogServerPort.store(port); }
  void SetSyslogServerTimeToLive(uint32_t seconds) { m_syslogServerTimeToLive.store(seconds); }
  uint32_t GetSyslogServerPort() const { return m_syslogServerPort.load(); }
  uint32_t GetSyslogServerTimeToLive() const { return m_syslogServerTimeToLive.load(); }
  bool IsXmlCommandPortOn() const { return m_xmlCommandPortOn.load(); }
  uint32_t GetXmlCommandPortNumber() const { return m_xmlCommandPortNumber.load(); }
  void SetXmlCommandPortSettings(bool on, uint32_t port);
  void SetXmlCommandPortOn(bool on) { m_xmlCommandPortOn.store(on); }
  void SetXmlCommandPortNumber(uint32_t port) { m_xmlCommandPortNumber.store(port); }
  // SRVXML_KEY: the message key both servers share (12 decimal digits; a secret, never
  // logged or shown). SRVXML_HOSTS: the addresses the XML command port admits, dotted IPv4
  // addresses separated by commas (empty: every address). Both are read when the port opens.
  TString GetXmlCommandPortKey() const { return Copy(m_xmlCommandPortMutex, m_xmlCommandPortKey); }
  void SetXmlCommandPortKey(const TString& key) {
    Store(m_xmlCommandPortMutex, m_xmlCommandPortKey, key);
  }
  TString GetXmlCommandPortHosts() const {
    return Copy(m_xmlCommandPortMutex, m_xmlCommandPortHosts);
  }
  void SetXmlCommandPortHosts(const TString& hosts) {
    Store(m_xmlCommandPortMutex, m_xmlCommandPortHosts, hosts);
  }
  // SRVTL_PORT, SRVSMTP_PORT: kept in the settings file, nothing listens on them.
  uint32_t GetTelnetServerPort() const { return m_telnetPort.load(); }
  void SetTelnetServerPort(uint32_t port) { m_telnetPort.store(port); }
  uint32_t GetSmtpServerPort() const { return m_smtpPort.load(); }
  void SetSmtpServerPort(uint32_t port) { m_smtpPort.store(port); }

  // ---- Backups of the settings file (MISC_BKUSE, MISC_BKINTVL in hours, MISC_BKLAST);
  // callers mark the settings ----
  bool AreBackupsOn() const { return m_backupsOn.load(); }
  uint32_t GetBackupInterval() const { return m_backupIntervalHours.load(); }
  void SetBackupSettings(bool on, uint32_t intervalHours);
  void SetBackupsOn(bool on) { m_backupsOn.store(on); }
  void SetBackupInterval(uint32_t hours) { m_backupIntervalHours.store(hours); }
  int64_t GetLastBackup() const { return m_lastBackup.load(); }
  void SetLastBackup(int64_t time) { m_lastBackup.store(time); }

  // ---- The service provider (TAVRIX_SPN, TAVRIX_SPP, TAVRIX_SPT) ----
  // A service-provider installation: its reports carry the company's name.
  bool IsServiceProviderOn() const { return m_serviceProviderOn.load(); }
  void SetServiceProviderOn(bool on) { m_serviceProviderOn.store(on); }
  TString GetServiceProviderName() const { return Copy(m_serviceProviderCompany); }
  void SetServiceProviderName(const TString& name) { Store(m_serviceProviderCompany, name); }
  TString GetServiceProviderContact() const { return Copy(m_serviceProviderContact); }
  void SetServiceProviderContact(const TString& contact) {
    Store(m_serviceProviderContact, contact);
  }
  int64_t GetLastServiceProviderReport() const { return m_lastServiceProviderReport.load(); }
  void SetLastServiceProviderReport(int64_t time) { m_lastServiceProviderReport.store(time); }

  // MISC_STATSAVE.
  bool IsStatisticsSaveOn() const { return m_storeStatistics.load(); }
  void SetStatisticsSaveOn(bool on) { m_storeStatistics.store(on); }

 private:
  // A copy of / a new value for a text guarded by `mutex` (m_textMutex when not named).
  static TString Copy(std::mutex& mutex, const TString& text);
  static void Store(std::mutex& mutex, TString& text, const TString& value);
  TString Copy(const TString& text) const { return Copy(m_textMutex, text); }
  void Store(TString& text, const TString& value) { Store(m_textMutex, text, value); }

  // Guards every text but the web server's and the XML command port's, and PG_METHOD.
  mutable std::mutex m_textMutex;
  TString m_primarySmtpServer;                               // MISC_SMTP_DEF
  TString m_secondarySmtpServer;                             // MISC_SMTP_2
  TString m_mailReturnAddress;                               // MISC_MAIL_RET
  TString m_gsmPort{"COM1"};                                 // MISC_GSMPORTS
  TString m_gsmPin;                                          // MISC_GSMPIN
  uint32_t m_pageGateMethod = 2;                             // PG_METHOD
  TString m_pageGatePollDirectory;                           // PG_POLLDIR
  TString m_pageGateHost;                                    // PG_HOST
  TString m_proxyAddress;                                    // DEF_PROXYA
  TString m_alarmText{kDefaultAlarmText};                    // MISC_ERROR_F
  TString m_restartText{kDefaultRestartText};                // MISC_RESTART_F
  TString m_acknowledgeText{kDefaultAcknowledgeText};        // MISC_ACK_F
  TString m_alarmSubject{kDefaultAlarmSubject};              // MISC_ERROR_HF
  TString m_restartSubject{kDefaultRestartSubject};          // MISC_RESTART_HF
  TString m_acknowledgeSubject{kDefaultAcknowledgeSubject};  // MISC_ACK_HF
  TString m_telnetLoginPrompt{"login"};                      // MISC_TNETLP
  TString m_telnetPasswordPrompt{"password"};                // MISC_TNETPP
  TString m_telnetCommandPrompts{">,$"};                     // MISC_TNETCP
  TString m_telnetExitCommands{"exit,quit"};                 // MISC_TNETES
  TString m_serviceProviderCompany;                          // TAVRIX_SPN
  TString m_serviceProviderContact;                          // TAVRIX_SPP

  // Guards the web server's texts.
  mutable std::mutex m_webMutex;
  TString m_loginPageText;                              // MISC_LOGINTXT
  TString m_clientFilter{"0.0.0.0 - 255.255.255.255"};  // MISC_IPFILTER

  // Guards the XML command port's key and host list.
  mutable std::mutex m_xmlCommandPortMutex;
  TString m_xmlCommandPortKey;    // SRVXML_KEY
  TString m_xmlCommandPortHosts;  // SRVXML_HOSTS

  std::atomic<uint32_t> m_proxyPort{0};                 // DEF_PROXYP
  std::atomic<uint32_t> m_defaultTestInterval{60};      // MISC_TI_DEF
  std::atomic<uint32_t> m_defaultAlarmDelay{600};       // MISC_AD_DEF
  std::atomic<uint32_t> m_defaultAlarmGeneration{5};    // MISC_AG_DEF
  std::atomic<uint32_t> m_pageRefresh{20};              // MISC_HTTPREFR
  std::atomic<bool> m_syslogServerOn{false};            // SRVSYSLOG_FL
  std::atomic<uint32_t> m_syslogServerPort{514};        // SRVSYSLOG_PR
  std::atomic<uint32_t> m_syslogServerTimeToLive{600};  // SRVSYSLOG_TTL
  std::atomic<bool> m_xmlCommandPortOn{false};          // SRVXML_FLAG
  std::atomic<uint32_t> m_xmlCommandPortNumber{8081};   // SRVXML_PORT
  std::atomic<uint32_t> m_telnetPort{23};               // SRVTL_PORT
  std::atomic<uint32_t> m_smtpPort{25};                 // SRVSMTP_PORT
  std::atomic<bool> m_backupsOn{true};                  // MISC_BKUSE
  std::atomic<uint32_t> m_backupIntervalHours{168};     // MISC_BKINTVL
  std::atomic<int64_t> m_lastBackup{0};                 // MISC_BKLAST
  std::atomic<bool> m_serviceProviderOn{false};
  std::atomic<int64_t> m_lastServiceProviderReport{0};  // TAVRIX_SPT
  std::atomic<bool> m_storeStatistics{true};            // MISC_STATSAVE
};

}  // namespace ov
