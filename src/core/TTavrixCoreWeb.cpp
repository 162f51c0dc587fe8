// The manager's settings that other threads read while a settings page may change them: the
// web server's texts (its connection threads), the Telnet texts (test threads) and the action
// settings (the action thread and the job builders' callers).
#include "core/TTavrixCore.h"

namespace ov {

TString TTavrixCore::GetLoginText() const {
  std::lock_guard<std::mutex> lock(m_webSettingsMutex);
  return m_loginPageText;
}

void TTavrixCore::SetLoginText(const TString& text) {
  std::lock_guard<std::mutex> lock(m_webSettingsMutex);
  m_loginPageText = text;
}

TString TTavrixCore::GetIpFilter() const {
  std::lock_guard<std::mutex> lock(m_webSettingsMutex);
  return m_clientFilter;
}

void TTavrixCore::SetIpFilter(const TString& filter) {
  std::lock_guard<std::mutex> lock(m_webSettingsMutex);
  m_clientFilter = filter;
}

TString TTavrixCore::GetTelnetLoginPrompts() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_telnetLoginPrompt;
}

TString TTavrixCore::GetTelnetPasswordPrompts() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_telnetPasswordPrompt;
}

TString TTavrixCore::GetTelnetCommandPrompts() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_telnetCommandPrompts;
}

TString TTavrixCore::GetTelnetExitCommands() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_telnetExitCommands;
}

void TTavrixCore::SetTelnetLoginPrompts(const TString& prompts) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_telnetLoginPrompt = prompts;
}

void TTavrixCore::SetTelnetPasswordPrompts(const TString& prompts) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_telnetPasswordPrompt = prompts;
}

void TTavrixCore::SetTelnetCommandPrompts(const TString& prompts) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_telnetCommandPrompts = prompts;
}

void TTavrixCore::SetTelnetExitCommands(const TString& commands) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_telnetExitCommands = commands;
}

TString TTavrixCore::GetPrimarySmtpServer() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_primarySmtpServer;
}

void TTavrixCore::SetPrimarySmtpServer(const TString& server) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_primarySmtpServer = server;
}

TString TTavrixCore::GetSecondarySmtpServer() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_secondarySmtpServer;
}

void TTavrixCore::SetSecondarySmtpServer(const TString& server) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_secondarySmtpServer = server;
}

TString TTavrixCore::GetMailReturnAddress() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_mailReturnAddress;
}

void TTavrixCore::SetMailReturnAddress(const TString& address) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_mailReturnAddress = address;
}

TString TTavrixCore::GetGsmPort() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_gsmPort;
}

void TTavrixCore::SetGsmPort(const TString& port) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_gsmPort = port;
}

TString TTavrixCore::GetGsmPin() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_gsmPin;
}

void TTavrixCore::SetGsmPin(const TString& pin) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_gsmPin = pin;
}

uint32_t TTavrixCore::GetPageGateMethod() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_pageGateMethod;
}

void TTavrixCore::SetPageGateMethod(uint32_t method) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_pageGateMethod = method;
}

TString TTavrixCore::GetPageGatePollDirectory() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_pageGatePollDirectory;
}

void TTavrixCore::SetPageGatePollDirectory(const TString& folder) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_pageGatePollDirectory = folder;
}

TString TTavrixCore::GetPageGateHost() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_pageGateHost;
}

void TTavrixCore::SetPageGateHost(const TString& host) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_pageGateHost = host;
}

TString TTavrixCore::GetXmlCommandPortKey() const {
  std::lock_guard<std::mutex> lock(m_xmlCommandPortMutex);
  return m_xmlCommandPortKey;
}

void TTavrixCore::SetXmlCommandPortKey(const TString& key) {
  std::lock_guard<std::mutex> lock(m_xmlCommandPortMutex);
  m_xmlCommandPortKey = key;
}

TString TTavrixCore::GetXmlCommandPortHosts() const {
  std::lock_guard<std::mutex> lock(m_xmlCommandPortMutex);
  return m_xmlCommandPortHosts;
}

void TTavrixCore::SetXmlCommandPortHosts(const TString& hosts) {
  std::lock_guard<std::mutex> lock(m_xmlCommandPortMutex);
  m_xmlCommandPortHosts = hosts;
}

TString TTavrixCore::GetProxyAddress() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_proxyAddress;
}

void TTavrixCore::SetProxyAddress(const TString& address) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_proxyAddress = address;
}

TString TTavrixCore::GetAlarmText() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_alarmText;
}

void TTavrixCore::SetAlarmText(const TString& text) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_alarmText = text;
}

TString TTavrixCore::GetRestartText() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_restartText;
}

void TTavrixCore::SetRestartText(const TString& text) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_restartText = text;
}

TString TTavrixCore::GetAcknowledgeText() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_acknowledgeText;
}

void TTavrixCore::SetAcknowledgeText(const TString& text) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_acknowledgeText = text;
}

TString TTavrixCore::GetAlarmSubject() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_alarmSubject;
}

void TTavrixCore::SetAlarmSubject(const TString& text) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_alarmSubject = text;
}

TString TTavrixCore::GetRestartSubject() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_restartSubject;
}

void TTavrixCore::SetRestartSubject(const TString& text) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_restartSubject = text;
}

TString TTavrixCore::GetAcknowledgeSubject() const {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  return m_acknowledgeSubject;
}

void TTavrixCore::SetAcknowledgeSubject(const TString& text) {
  std::lock_guard<std::mutex> lock(m_settingsTextMutex);
  m_acknowledgeSubject = text;
}

}  // namespace ov
