#include "model/TAlarmAction.h"

#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"

namespace ov {

TString ActionTypeName(uint32_t type) {
  // Index = type; 16 (FTP transfer, made only by report delivery) has no name.
  static const char* const kNames[] = {
      "",
      "Send mail",
      "Send SMS",
      "Execute Windows command",
      "Execute command via SSH2/Telnet",
      "Reboot host",
      "List reset",
      "Stop service",
      "Start service",
      "Pause service",
      "Continue service",
      "Send message via PageGate",
      "Clear eventlog",
      "Net send",
      "Send Wake-On-LAN packet",
      "Restart service",
      "",
      "SNMP Set",
      "Create report",
      "HTTP GET/POST request",
      "Trigger agent",
      "Refresh agent uptime statistics with data from",
  };
  if (type >= sizeof(kNames) / sizeof(kNames[0])) return TString();
  return TString(kNames[type]);
}

const TDataFileField<TAlarmAction> TAlarmAction::kFields[36] = {
    {"AA_POSITION", &TAlarmAction::m_position},
    {"AA_MAIL", &TAlarmAction::m_mailToGroup},
    {"AA_TOOPERATOR", &TAlarmAction::m_toOperatorOnDuty},
    {"AA_TOGROUP", &TAlarmAction::m_pageGateToGroup},
    {"AA_ID", &TAlarmAction::m_id},
    {"AA_USER", &TAlarmAction::m_user},
    {"AA_PASS", &TAlarmAction::m_password},
    {"AA_HOST", &TAlarmAction::m_host},
    {"AA_PORT", &TAlarmAction::m_port},
    {"AA_TYPE", &TAlarmAction::m_type},
    {"AA_MAIL_EXTRA", &TAlarmAction::m_extraRecipients},
    {"AA_LOGNAME", &TAlarmAction::m_logName},
    {"AA_FILENAME", &TAlarmAction::m_fileName},
    {"AA_NET", &TAlarmAction::m_netFlag},
    {"AA_SHORTMSG", &TAlarmAction::m_shortMessage},
    {"AA_SMS", &TAlarmAction::m_smsToGroup},
    {"AA_SERVICE", &TAlarmAction::m_serviceFlag},
    {"AA_TELNET", &TAlarmAction::m_telnet},
    {"AA_SERVICE_HM", &TAlarmAction::m_serviceHost},
    {"AA_SERVICE_SN", &TAlarmAction::m_serviceName},
    {"AA_REBOOT", &TAlarmAction::m_reboot},
    {"AA_EXECUTE", &TAlarmAction::m_execute},
    {"AA_EXECUTEP", &TAlarmAction::m_executeParameters},
    {"AA_PGRECIP", &TAlarmAction::m_pageGateRecipient},
    {"AA_MAC", &TAlarmAction::m_mac},
    {"AA_RETRYC", &TAlarmAction::m_retryCount},
    {"AA_RETRYDLY", &TAlarmAction::m_retryDelay},
    {"AA_PROXY", &TAlarmAction::m_proxy},
    {"AA_PROXYPORT", &TAlarmAction::m_proxyPort},
    {"AA_SNMP_VAL", &TAlarmAction::m_snmpValue},
    {"AA_SNMP_COM", &TAlarmAction::m_snmpCommunity},
    {"AA_SNMP_OID", &TAlarmAction::m_snmpOid},
    {"AA_SNMP_SYN", &TAlarmAction::m_snmpSyntax},
    {"AA_HTTP_URL", &TAlarmAction::m_httpUrl},
    {"AA_HTTP_SSL", &TAlarmAction::m_https},
    {"AA_HTTP_RTY", &TAlarmAction::m_requestType},
};

void TAlarmAction::Save(TDataFile& file) const {
  SaveBlock(file, kBlockName, *this, kFields);
}

void TAlarmAction::Load(TDataFile& file) {
  LoadBlock(file, *this, kFields);
  GetIdCounter().Raise(m_id);
}

}  // namespace ov
