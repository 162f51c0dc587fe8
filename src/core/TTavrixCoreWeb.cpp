// The manager's settings that the web server reads from its connection threads.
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

}  // namespace ov
