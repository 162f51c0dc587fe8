// TAlarmAction: one step of an action list (mail, SMS, command, service control ...), with every
// setting of every action type and its settings block. Shared by reference between its list,
// the alarm runner and the settings pages; no lock of its own: readers and writers hold the
// manager's action-list lock.
#pragma once

#include <cstdint>

#include "foundation/TDataFileField.h"
#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class TDataFile;

// The display name of an action type (1-21); empty for 16 and for numbers outside 1-21.
TString ActionTypeName(uint32_t type);

class TAlarmAction : public TRefCounted {
 public:
  // Action types by their number in AA_TYPE (scheduled events use the same numbers).
  static constexpr uint32_t kSendMail = 1;
  static constexpr uint32_t kSendSms = 2;
  static constexpr uint32_t kWindowsCommand = 3;
  static constexpr uint32_t kRemoteCommand = 4;
  static constexpr uint32_t kRebootHost = 5;
  static constexpr uint32_t kListReset = 6;
  static constexpr uint32_t kStopService = 7;
  static constexpr uint32_t kStartService = 8;
  static constexpr uint32_t kPauseService = 9;
  static constexpr uint32_t kContinueService = 10;
  static constexpr uint32_t kPageGate = 11;
  static constexpr uint32_t kClearEventLog = 12;
  static constexpr uint32_t kNetSend = 13;
  static constexpr uint32_t kWakeOnLan = 14;
  static constexpr uint32_t kRestartService = 15;
  static constexpr uint32_t kFtpTransfer = 16;
  static constexpr uint32_t kSnmpSet = 17;
  static constexpr uint32_t kCreateReport = 18;
  static constexpr uint32_t kHttpRequest = 19;
  static constexpr uint32_t kTriggerAgent = 20;
  static constexpr uint32_t kRefreshUptime = 21;

  // The block's entry name in an action list's sub-directory.
  static constexpr const char* kBlockName = "TAVRIX_AA";

  TAlarmAction() = default;

  // Writes the entry TAVRIX_AA and a sub-directory with every key, whatever the type.
  void Save(TDataFile& file) const;
  // The file stands at the TAVRIX_AA entry: reads the keys of its sub-directory, skipping
  // names it does not know; missing keys keep their defaults. Raises the id counter to AA_ID.
  void Load(TDataFile& file);

  uint32_t GetType() const { return m_type; }
  void SetType(uint32_t type) { m_type = type; }
  uint32_t GetRequestType() const { return m_requestType; }
  void SetRequestType(uint32_t type) { m_requestType = type; }
  uint32_t GetPosition() const { return m_position; }
  void SetPosition(uint32_t position) { m_position = position; }
  uint32_t GetSnmpSyntax() const { return m_snmpSyntax; }
  void SetSnmpSyntax(uint32_t syntax) { m_snmpSyntax = syntax; }
  uint8_t GetShortMessage() const { return m_shortMessage; }
  void SetShortMessage(uint8_t flag) { m_shortMessage = flag; }
  uint8_t GetMailToGroup() const { return m_mailToGroup; }
  void SetMailToGroup(uint8_t flag) { m_mailToGroup = flag; }
  uint8_t GetTelnet() const { return m_telnet; }
  void SetTelnet(uint8_t flag) { m_telnet = flag; }
  uint8_t GetNetFlag() const { return m_netFlag; }
  void SetNetFlag(uint8_t flag) { m_netFlag = flag; }
  uint8_t GetSmsToGroup() const { return m_smsToGroup; }
  void SetSmsToGroup(uint8_t flag) { m_smsToGroup = flag; }
  uint8_t GetToOperatorOnDuty() const { return m_toOperatorOnDuty; }
  void SetToOperatorOnDuty(uint8_t flag) { m_toOperatorOnDuty = flag; }
  uint8_t GetPageGateToGroup() const { return m_pageGateToGroup; }
  void SetPageGateToGroup(uint8_t flag) { m_pageGateToGroup = flag; }
  uint8_t GetServiceFlag() const { return m_serviceFlag; }
  void SetServiceFlag(uint8_t flag) { m_serviceFlag = flag; }
  TString GetProxy() const { return m_proxy; }
  void SetProxy(const TString& proxy) { m_proxy = proxy; }
  TString GetPageGateRecipient() const { return m_pageGateRecipient; }
  void SetPageGateRecipient(const TString& recipient) { m_pageGateRecipient = recipient; }
  TString GetServiceHost() const { return m_serviceHost; }
  void SetServiceHost(const TString& host) { m_serviceHost = host; }
  TString GetServiceName() const { return m_serviceName; }
  void SetServiceName(const TString& name) { m_serviceName = name; }
  TString GetUser() const { return m_user; }
  void SetUser(const TString& user) { m_user = user; }
  TString GetPassword() const { return m_password; }
  void SetPassword(const TString& password) { m_password = password; }
  TString GetHost() const { return m_host; }
  void SetHost(const TString& host) { m_host = host; }
  TString GetFileName() const { return m_fileName; }
  void SetFileName(const TString& name) { m_fileName = name; }
  TString GetLogName() const { return m_logName; }
  void SetLogName(const TString& name) { m_logName = name; }
  TString GetMac() const { return m_mac; }
  void SetMac(const TString& mac) { m_mac = mac; }
  TString GetSnmpOid() const { return m_snmpOid; }
  void SetSnmpOid(const TString& oid) { m_snmpOid = oid; }
  TString GetSnmpValue() const { return m_snmpValue; }
  void SetSnmpValue(const TString& value) { m_snmpValue = value; }
  TString GetSnmpCommunity() const { return m_snmpCommunity; }
  void SetSnmpCommunity(const TString& community) { m_snmpCommunity = community; }
  TString GetHttpUrl() const { return m_httpUrl; }
  void SetHttpUrl(const TString& url) { m_httpUrl = url; }
  uint8_t GetHttps() const { return m_https; }
  void SetHttps(uint8_t flag) { m_https = flag; }
  uint16_t GetRetryCount() const { return m_retryCount; }
  void SetRetryCount(uint16_t count) { m_retryCount = count; }
  uint16_t GetRetryDelay() const { return m_retryDelay; }
  void SetRetryDelay(uint16_t seconds) { m_retryDelay = seconds; }
  uint16_t GetPort() const { return m_port; }
  void SetPort(uint16_t port) { m_port = port; }
  uint16_t GetProxyPort() const { return m_proxyPort; }
  void SetProxyPort(uint16_t port) { m_proxyPort = port; }
  uint8_t GetReboot() const { return m_reboot; }
  void SetReboot(uint8_t flag) { m_reboot = flag; }
  TString GetExecute() const { return m_execute; }
  void SetExecute(const TString& execute) { m_execute = execute; }
  TString GetExecuteParameters() const { return m_executeParameters; }
  void SetExecuteParameters(const TString& parameters) { m_executeParameters = parameters; }
  TString GetExtraRecipients() const { return m_extraRecipients; }
  void SetExtraRecipients(const TString& recipients) { m_extraRecipients = recipients; }
  uint32_t GetId() const { return m_id; }
  void SetId(uint32_t id) { m_id = id; }

 private:
  // The keys in the order the block is written.
  static const TDataFileField<TAlarmAction> kFields[36];

  uint32_t m_type = 0;         // AA_TYPE
  uint32_t m_requestType = 0;  // AA_HTTP_RTY: 2 POST, otherwise GET
  uint32_t m_position = 0;     // AA_POSITION, counted from 1
  uint32_t m_snmpSyntax = 1;   // AA_SNMP_SYN: 1 number, otherwise octet string
  uint8_t m_shortMessage = 0;      // AA_SHORTMSG
  uint8_t m_mailToGroup = 1;       // AA_MAIL
  uint8_t m_telnet = 0;            // AA_TELNET
  uint8_t m_netFlag = 0;           // AA_NET
  uint8_t m_smsToGroup = 0;        // AA_SMS
  uint8_t m_toOperatorOnDuty = 0;  // AA_TOOPERATOR
  uint8_t m_pageGateToGroup = 0;   // AA_TOGROUP
  uint8_t m_serviceFlag = 0;       // AA_SERVICE
  TString m_proxy;              // AA_PROXY
  TString m_pageGateRecipient;  // AA_PGRECIP
  TString m_serviceHost;        // AA_SERVICE_HM
  TString m_serviceName;        // AA_SERVICE_SN
  TString m_user;               // AA_USER
  TString m_password;           // AA_PASS (the settings file as a whole is enciphered)
  TString m_host;               // AA_HOST
  TString m_fileName;           // AA_FILENAME
  TString m_logName;            // AA_LOGNAME
  TString m_mac;                // AA_MAC
  TString m_snmpOid;            // AA_SNMP_OID
  TString m_snmpValue;          // AA_SNMP_VAL
  TString m_snmpCommunity;      // AA_SNMP_COM
  TString m_httpUrl;            // AA_HTTP_URL
  uint8_t m_https = 0;          // AA_HTTP_SSL
  uint16_t m_retryCount = 0;    // AA_RETRYC
  uint16_t m_retryDelay = 0;    // AA_RETRYDLY
  uint16_t m_port = 0;          // AA_PORT
  uint16_t m_proxyPort = 0;     // AA_PROXYPORT
  uint8_t m_reboot = 0;         // AA_REBOOT
  TString m_execute;            // AA_EXECUTE
  TString m_executeParameters;  // AA_EXECUTEP
  TString m_extraRecipients;    // AA_MAIL_EXTRA
  uint32_t m_id = 0;            // AA_ID
};

}  // namespace ov
