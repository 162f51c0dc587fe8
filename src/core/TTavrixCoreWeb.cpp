// The manager's settings that other threads read while a settings page may change them: the
// web server's texts (its connection threads) and the Telnet texts (test threads).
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
  std::lock_guard<std::mutex> lock(m_telnetSettingsMutex);
  return m_telnetLoginPrompt;
}

TString TTavrixCore::GetTelnetPasswordPrompts() const {
  std::lock_guard<std::mutex> lock(m_telnetSettingsMutex);
  return m_telnetPasswordPrompt;
}

TString TTavrixCore::GetTelnetCommandPrompts() const {
  std::lock_guard<std::mutex> lock(m_telnetSettingsMutex);
  return m_telnetCommandPrompts;
}

TString TTavrixCore::GetTelnetExitCommands() const {
  std::lock_guard<std::mutex> lock(m_telnetSettingsMutex);
  return m_telnetExitCommands;
}

void TTavrixCore::SetTelnetLoginPrompts(const TString& prompts) {
  std::lock_guard<std::mutex> lock(m_telnetSettingsMutex);
  m_telnetLoginPrompt = prompts;
}

void TTavrixCore::SetTelnetPasswordPrompts(const TString& prompts) {
  std::lock_guard<std::mutex> lock(m_telnetSettingsMutex);
  m_telnetPasswordPrompt = prompts;
}

void TTavrixCore::SetTelnetCommandPrompts(const TString& prompts) {
  std::lock_guard<std::mutex> lock(m_telnetSettingsMutex);
  m_telnetCommandPrompts = prompts;
}

void TTavrixCore::SetTelnetExitCommands(const TString& commands) {
  std::lock_guard<std::mutex> lock(m_telnetSettingsMutex);
  m_telnetExitCommands = commands;
}

}  // namespace ov
