// The program's setting values that other threads read while a settings page may change them:
// the web server's texts (its connection threads), the XML command port's key and hosts (the
// port when it opens, the peer-server agents), and the other texts (test threads' Telnet
// sessions, the action thread and the job builders' callers, the alarm road).
#include "core/TProgramSettings.h"

namespace ov {

TString TProgramSettings::Copy(std::mutex& mutex, const TString& text) {
  std::lock_guard<std::mutex> lock(mutex);
  return text;
}

void TProgramSettings::Store(std::mutex& mutex, TString& text, const TString& value) {
  std::lock_guard<std::mutex> lock(mutex);
  text = value;
}

uint32_t TProgramSettings::GetPageGateMethod() const {
  std::lock_guard<std::mutex> lock(m_textMutex);
  return m_pageGateMethod;
}

void TProgramSettings::SetPageGateMethod(uint32_t method) {
  std::lock_guard<std::mutex> lock(m_textMutex);
  m_pageGateMethod = method;
}

void TProgramSettings::SetSyslogServerSettings(bool on, uint32_t port, uint32_t timeToLive) {
  m_syslogServerOn.store(on);
  m_syslogServerPort.store(port);
  m_syslogServerTimeToLive.store(timeToLive);
}

void TProgramSettings::SetXmlCommandPortSettings(bool on, uint32_t port) {
  m_xmlCommandPortOn.store(on);
  m_xmlCommandPortNumber.store(port);
}

void TProgramSettings::SetBackupSettings(bool on, uint32_t intervalHours) {
  m_backupsOn.store(on);
  m_backupIntervalHours.store(intervalHours);
}

}  // namespace ov
