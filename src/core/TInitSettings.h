// TInitSettings: the program values of init.cfg, read once at start into typed fields. Every
// key has one row in the key table (name, type, default, range); a value that is absent,
// empty, out of range or of the wrong form leaves the key at its default. The manager owns the
// record and hands it (read-only) to whoever needs a value; a copy may be read from any thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "foundation/TFileKey.h"
#include "foundation/TKeyValueFile.h"
#include "foundation/TString.h"

namespace ov {

class TInitSettings {
 public:
  // The key names, spelt as init.cfg spells them (compared ignoring case).
  static constexpr const char* kAdminPasswordKey = "admin_password";
  static constexpr const char* kServiceProviderReportKey = "service_provider_report";
  static constexpr const char* kServiceProviderRecipientKey = "service_provider_recipient";
  static constexpr const char* kConnectTimeoutKey = "connect_timeout";
  static constexpr const char* kDebugMailRecipientKey = "debug_mail_recipient";
  static constexpr const char* kDebugMailConfirmationKey = "debug_mail_confirmation";
  static constexpr const char* kUpdateHostKey = "update_host";
  static constexpr const char* kDataFileKeyKey = TFileKey::kSettingName;
  static constexpr const char* kWebServerPortKey = "webserver_port";
  static constexpr const char* kWebServerMaxConnectionsPerAddressKey =
      "webserver_max_connections_per_address";
  static constexpr const char* kSshLegacyAlgorithmsKey = "ssh_legacy_algorithms";
  // "com1" ... "com8": the device of each serial port.
  static constexpr const char* kComPortKeyFormat = "com%d";
  static constexpr int kComPortCount = 8;
  static constexpr const char* kSshMaxOutputKey = "ssh_max_output";
  static constexpr const char* kSyslogMaxMessagesKey = "syslog_max_messages";
  static constexpr const char* kSnmpTrapPortKey = "snmptrap_port";
  static constexpr const char* kSnmpTrapMaxKey = "snmptrap_max";
  static constexpr const char* kHttpMaxBodyKey = "http_max_body";
  static constexpr const char* kHttpCaFileKey = "http_ca_file";
  static constexpr const char* kTipFeedbackUrlKey = "tip_feedback_url";
  static constexpr const char* kTipTutorialsUrlKey = "tip_tutorials_url";
  static constexpr const char* kWebServerHostNamesKey = "webserver_hostnames";
  static constexpr const char* kTestThreadsKey = "test_threads";

  // The connect time-out's default, also what a socket waits when nobody sets one: an
  // unanswered SYN would otherwise hold a test thread for about two minutes.
  static constexpr std::chrono::seconds kDefaultConnectTimeout{21};

  // Every key at its default.
  TInitSettings();
  // The keys of a loaded init.cfg.
  explicit TInitSettings(const TKeyValueFile& file);
  // Reads the file at path; a missing or unreadable file gives the defaults.
  static TInitSettings Load(const TString& path);

  // The first administrator's password ("Bexlo").
  const TString& GetAdminPassword() const { return m_adminPassword; }
  // The weekly report to the service provider: "1", "yes", "on" or "true" in any case (off).
  bool IsServiceProviderReportOn() const { return m_serviceProviderReport; }
  const TString& GetServiceProviderRecipient() const { return m_serviceProviderRecipient; }
  // How long an agent's connection attempt may take (1 to 600 s, 21 s).
  std::chrono::seconds GetConnectTimeout() const { return m_connectTimeout; }
  // Where the debug page's "send-mail" goes, and the address its answer names (empty).
  const TString& GetDebugMailRecipient() const { return m_debugMailRecipient; }
  const TString& GetDebugMailConfirmation() const { return m_debugMailConfirmation; }
  // "host" or "host:port" asked for a newer version; empty: never asked.
  const TString& GetUpdateHost() const { return m_updateHost; }
  // The installation's file key as written (a secret: never logged); empty: the built-in key.
  const TString& GetDataFileKey() const { return m_dataFileKey; }
  // The key of the files this installation writes. A malformed value leaves the built-in
  // key: a file written with it then fails to open elsewhere and is kept.
  TFileKey GetFileKey() const {
    TFileKey key;
    (void)TFileKey::FromSetting(m_dataFileKey.View(), &key);
    return key;
  }
  // The web server's port (0 to 65535, 8080; 0 lets the system choose).
  uint16_t GetWebServerPort() const { return m_webServerPort; }
  // Whether init.cfg names the web server's port at all (whatever its value).
  bool HasWebServerPort() const { return m_webServerPortGiven; }
  // The connections one client address may hold on the web server at once (1 to 256, the
  // server's whole count; 16). A server behind a reverse proxy sees every operator at the
  // proxy's address and wants the proxy's own connection count here.
  int64_t GetWebServerMaxConnectionsPerAddress() const {
    return m_webServerMaxConnectionsPerAddress;
  }

  // Whether SSH connections also offer the older ciphers, MACs, key exchanges and host keys
  // (after the modern ones) for hosts that know no others: a switch like
  // service_provider_report (off).
  bool AreSshLegacyAlgorithmsOn() const { return m_sshLegacyAlgorithms; }
  // How many bytes of a remote command's output are kept (1 to 1,073,741,824; 1 MiB); the
  // rest is read and dropped.
  int64_t GetSshMaxOutput() const { return m_sshMaxOutput; }
  // How many received syslog messages the syslog server keeps (1 to 10,000,000; 10,000);
  // beyond it the oldest go, so a flood cannot exhaust the memory.
  int64_t GetSyslogMaxMessages() const { return m_syslogMaxMessages; }

  // The UDP port the SNMP trap collector listens on (0 to 65535, 162).
  uint16_t GetSnmpTrapPort() const { return m_snmpTrapPort; }
  // How many received traps the collector keeps at most (1 to 1,000,000; 10,000): beyond
  // that the oldest go.
  int64_t GetSnmpTrapMax() const { return m_snmpTrapMax; }

  // How many bytes of a fetched HTTP body are kept (1 to 1,073,741,824; 8 MiB); the transfer
  // ends there and the checks run on what was kept.
  int64_t GetHttpMaxBody() const { return m_httpMaxBody; }
  // A PEM file of the authorities HTTPS server certificates are checked against instead of
  // the system's (empty: the system's).
  const TString& GetHttpCaFile() const { return m_httpCaFile; }
  // The addresses the tips of the day link to for feedback and for tutorials (empty: the
  // tip has no link).
  const TString& GetTipFeedbackUrl() const { return m_tipFeedbackUrl; }
  const TString& GetTipTutorialsUrl() const { return m_tipTutorialsUrl; }
  // Further names the web server answers to, comma-separated (empty): besides IP addresses,
  // localhost and this machine's names every other name gets 421.
  const TString& GetWebServerHostNames() const { return m_webServerHostNames; }

  // The most threads that run agents' tests at once (1 to 4096); 0 (the default): sized to
  // this machine's processors (TTestWorkers::DefaultThreadLimit).
  int64_t GetTestThreads() const { return m_testThreads; }

  // The device path of serial port "COMn", n from 1 to 8 (/dev/ttyS<n-1>); empty for any
  // other n.
  TString GetComPortDevice(int n) const;
  // The default device of serial port "COMn".
  static TString DefaultComPortDevice(int n);

  // For tests and for code that builds a record by hand.
  void SetConnectTimeout(std::chrono::seconds timeout) { m_connectTimeout = timeout; }
  void SetHttpMaxBody(int64_t bytes) { m_httpMaxBody = bytes; }
  void SetHttpCaFile(const TString& path) { m_httpCaFile = path; }

 private:
  friend struct TInitSettingsTable;

  TString m_adminPassword;
  bool m_serviceProviderReport = false;
  TString m_serviceProviderRecipient;
  std::chrono::seconds m_connectTimeout{0};
  TString m_debugMailRecipient;
  TString m_debugMailConfirmation;
  TString m_updateHost;
  TString m_dataFileKey;
  uint16_t m_webServerPort = 0;
  bool m_webServerPortGiven = false;
  int64_t m_webServerMaxConnectionsPerAddress = 0;
  bool m_sshLegacyAlgorithms = false;
  std::array<TString, kComPortCount> m_comPortDevices;
  int64_t m_sshMaxOutput = 0;
  int64_t m_syslogMaxMessages = 0;
  uint16_t m_snmpTrapPort = 0;
  bool m_snmpTrapPortGiven = false;
  int64_t m_snmpTrapMax = 0;
  int64_t m_httpMaxBody = 0;
  int64_t m_testThreads = 0;
  TString m_httpCaFile;
  TString m_tipFeedbackUrl;
  TString m_tipTutorialsUrl;
  TString m_webServerHostNames;
};

}  // namespace ov
