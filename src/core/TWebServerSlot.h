// TWebServerSlot: the manager's place for the web server. It makes the server through the
// factory, starts and stops it, hands it the page modules and deletes it at shutdown. Owned by
// the manager (TTavrixCore::GetWebServerSlot). Threads that end on their own (report runs)
// call the web server only through this holder: the shutdown deletes the server before it
// waits for them, and after that every such call does nothing. Those calls are thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/IHttpServer.h"
#include "foundation/TString.h"

namespace ov {

class TCoreFactory;
class TTavrixCore;
class TTemplateParams;

class TWebServerSlot {
 public:
  // REQUIRES: core and factory outlive this object.
  TWebServerSlot(TTavrixCore& core, TCoreFactory& factory) : m_core(core), m_factory(factory) {}
  TWebServerSlot(const TWebServerSlot&) = delete;
  TWebServerSlot& operator=(const TWebServerSlot&) = delete;

  // Makes the server when there is none yet and starts it; a failure is logged. False
  // without a server in this build or when it did not start.
  bool Start();
  // Stops the web server when one exists and keeps it, so Start can start it again.
  bool Stop();
  // The shutdown's step: stops the server and deletes it; every later call does nothing.
  void StopAndDelete();
  IHttpServer* GetServer() const { return m_webServer.get(); }

  // Leaves a notice for an operator's live session through the web server; nothing once the
  // server is gone.
  void AddUserPage(const TString& text, const TString& page, const TString& operatorName,
                   const TString& title);
  // The report runs' files and pages, through the web server under the same rule: false (and
  // nothing done) once the server is gone. Without a server a page is rendered without
  // includes.
  bool StoreUserFile(const TString& path, const std::vector<uint8_t>& data);
  bool PublishDiskFile(const TString& webPath, const TString& diskPath);
  // A page template's text (false without a server or without that template).
  bool GetTemplateText(const char* name, TString& text);
  void RenderTemplate(const TString& text, const TTemplateParams& params, TString& output);

 private:
  TTavrixCore& m_core;
  TCoreFactory& m_factory;
  std::unique_ptr<IHttpServer> m_webServer;
  // Guards m_webServer between its creation and deletion and the calls of self-ending threads.
  std::mutex m_webServerMutex;
  bool m_webServerHasModules = false;
};

}  // namespace ov
