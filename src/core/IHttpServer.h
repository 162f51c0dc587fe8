// The manager's view of the web server: created by the manager's web-server slot
// (TWebServerSlot::Start), started and stopped by it, and deleted at shutdown. Start, Stop and
// SetPageModules are called by the slot one at a time; the server serves requests on threads of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/TString.h"

namespace ov {

class IObjectModule;
class TTemplateParams;
class IOperatorModule;
class IReportModule;
class ISettingsModule;
class IUserModule;

class IHttpServer {
 public:
  virtual ~IHttpServer() = default;

  // The folder the server's files lie in (the manager's root path); set before Start.
  virtual void SetRootFolder(const TString& folder) = 0;
  // Reads the port from init.cfg, opens the web file store and starts listening. Throws a
  // std::exception whose message says why when it cannot start.
  virtual void Start() = 0;
  // Stops listening, ends the listen and connection threads and frees the sessions. The
  // server can be started again. A thread of the server that Stop does not join holds a
  // ticket of TTavrixCore::RegisterThread until it no longer calls into the manager.
  virtual void Stop() = 0;
  // The five page modules (any may be null while its subsystem is not built); set after Start.
  virtual void SetPageModules(IUserModule* user, IOperatorModule* op, IObjectModule* object,
                              ISettingsModule* settings, IReportModule* report) = 0;
  // Bytes held by the page container.
  virtual uint64_t GetPageContainerMemory() const = 0;
  // The text of a page template of the web file store, marked as used now; false when the
  // store has no such file. Called from any thread.
  virtual bool GetTemplateText(const TString& /*name*/, TString& /*text*/) { return false; }
  // Leaves a notice (text, the page it leads on to, title) for the operator's live session;
  // nothing when the operator has none. Called from any thread.
  virtual void AddUserPage(const TString& text, const TString& page, const TString& operatorName,
                           const TString& title) = 0;
  // True when the operator has a session that has not yet run out its idle time (a session
  // nobody has used for longer is not counted, even before a request ends it). Called from any
  // thread, with any of the manager's locks held: it takes only the web sessions' lock.
  virtual bool HasLiveSession(const TString& /*operatorName*/) { return false; }

  // The report runs' files; called from any thread, through the manager's web-server slot
  // only. A file of the user area ("/usr/<login>/..."), made or replaced with the bytes; false
  // when not stored.
  virtual bool StoreUserFile(const TString& /*path*/, const std::vector<uint8_t>& /*data*/) {
    return false;
  }
  // Registers a file of the root folder (`diskPath`, relative to it) as the temporary area's
  // file `webPath` ("/tmp/<folder>/<name>"); an entry already there stays. False when not done.
  virtual bool PublishDiskFile(const TString& /*webPath*/, const TString& /*diskPath*/) {
    return false;
  }
  // Renders the template text with the variables, its includes taken from the store in the
  // server's language; false when the server cannot render.
  virtual bool RenderTemplate(const TString& /*text*/, const TTemplateParams& /*params*/,
                              TString& /*output*/) {
    return false;
  }
};

}  // namespace ov
