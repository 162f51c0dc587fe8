#include "core/TWebServerSlot.h"

#include <exception>
#include <utility>

#include "core/TCoreFactory.h"
#include "core/TTavrixCore.h"
#include "foundation/TTemplateParams.h"

namespace ov {

bool TWebServerSlot::Start() {
  try {
    if (!m_webServer) {
      std::unique_ptr<IHttpServer> made = m_factory.CreateHttpServer(m_core);
      if (!made) return false;
      made->SetRootFolder(m_core.MakeRootPath());
      std::lock_guard<std::mutex> hold(m_webServerMutex);
      m_webServer = std::move(made);
    }
    m_webServer->Start();
    // The modules go to the server after its first successful start, also when an earlier
    // start of the same server failed.
    if (!m_webServerHasModules) {
      m_webServer->SetPageModules(m_core.GetUserModule(), m_core.GetOperatorModule(),
                                  m_core.GetObjectModule(), m_core.GetSettingsModule(),
                                  m_core.GetReportModule());
      m_webServerHasModules = true;
    }
    return true;
  } catch (const std::exception& e) {
    m_core.LogSystemMessage(TString::Formatted("Failed to start webserver - %s", e.what()), 0);
  } catch (...) {
    m_core.GetSystemLog().LogCaughtException("starting the web server");
    m_core.LogSystemMessage("Failed to start webserver", 0);
  }
  return false;
}

bool TWebServerSlot::Stop() {
  if (m_webServer) m_webServer->Stop();
  return true;
}

void TWebServerSlot::StopAndDelete() {
  if (m_webServer) {
    m_webServer->Stop();
    // A report run still going calls the server through AddUserPage under this mutex.
    std::lock_guard<std::mutex> hold(m_webServerMutex);
    m_webServer.reset();
  }
}

void TWebServerSlot::AddUserPage(const TString& text, const TString& page,
                                 const TString& operatorName, const TString& title) {
  std::lock_guard<std::mutex> hold(m_webServerMutex);
  if (m_webServer) m_webServer->AddUserPage(text, page, operatorName, title);
}

bool TWebServerSlot::StoreUserFile(const TString& path, const std::vector<uint8_t>& data) {
  std::lock_guard<std::mutex> hold(m_webServerMutex);
  return m_webServer && m_webServer->StoreUserFile(path, data);
}

bool TWebServerSlot::GetTemplateText(const char* name, TString& text) {
  // The scheduler's runs start on the tick thread, which the shutdown ends only after it
  // deleted the web server.
  std::lock_guard<std::mutex> hold(m_webServerMutex);
  return m_webServer && m_webServer->GetTemplateText(name, text);
}

bool TWebServerSlot::PublishDiskFile(const TString& webPath, const TString& diskPath) {
  std::lock_guard<std::mutex> hold(m_webServerMutex);
  return m_webServer && m_webServer->PublishDiskFile(webPath, diskPath);
}

void TWebServerSlot::RenderTemplate(const TString& text, const TTemplateParams& params,
                                    TString& output) {
  {
    std::lock_guard<std::mutex> hold(m_webServerMutex);
    if (m_webServer && m_webServer->RenderTemplate(text, params, output)) return;
  }
  params.Process(text.View(), nullptr, "", output);
}

}  // namespace ov
