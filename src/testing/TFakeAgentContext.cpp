#include "testing/TFakeAgentContext.h"

#include <exception>

#include "core/TTavrixObject.h"

namespace ov {

bool LoadTestLanguage(TLanguage& language, const std::string& path) {
  try {
    language.Load(path.c_str());
  } catch (const std::exception&) {
    return false;
  }
  return language.SelectLanguage("ENG");
}

bool TFakeAgentContext::LoadLanguage(const std::string& path) {
  return LoadTestLanguage(m_language, path);
}

std::vector<std::string> TFakeAgentContext::GetLogLines() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_log;
}

void TFakeAgentContext::LogSystemMessage(const TString& text, uint32_t) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_log.push_back(text.Str());
}

void TFakeAgentContext::LogAgentMessage(TTavrixObject* object, TTavrixPlugin*,
                                        const TString& text) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_log.push_back((object != nullptr ? object->GetName().Str() : std::string()) + ": " +
                  text.Str());
}

void TFakeAgentContext::LogSystemMessageOnce(const TString& key, const TString& text) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_onceKeys.insert(key.Str()).second) m_log.push_back(text.Str());
}

bool TFakeAgentContext::StartObjectScan(TTavrixObject&) {
  ++m_objectScans;
  return m_objectScanResult.load();
}

}  // namespace ov
