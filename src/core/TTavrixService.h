// TTavrixService: the Orvanta service. Its run creates the central manager through the
// factory src/app/ hands in, starts it, waits for the stop control and shuts the manager
// down. One instance per process (owned by main); Stop and Shutdown may be called from any
// thread.
#pragma once

#include <memory>

#include "core/TServiceCore.h"
#include "core/TServiceHost.h"
#include "platform/Event.h"

namespace ov {

class TTavrixService : public TServiceHost {
 public:
  // Makes the root folder (the executable's, unless the options name one) the current
  // directory: every file the server opens by a relative name lies there. Without a factory
  // the service runs with no manager (until the manager is wired in).
  explicit TTavrixService(TServiceCoreFactory coreFactory = {}, TOptions options = {});
  ~TTavrixService() override;

  void Run(int argc, char** argv) override;
  // The stop control: reports stop-pending (65000 ms) and wakes the run loop.
  void Stop() override;
  // System shutdown: wakes the run loop without a status report.
  void Shutdown() override;

  // True from Run's creation of the manager until it is destroyed (for tests and status).
  bool HasCore() const { return m_hasCore.load(); }

 private:
  // Points the ODBC driver manager at odbc.ini and odbcinst.ini of the root folder (made when
  // absent); a failure is reported and the run goes on.
  void UseRootOdbcConfig();

  TServiceCoreFactory m_coreFactory;
  // Created with the object rather than in Run, so that a stop arriving before Run is kept.
  // Pause and continue are not accepted controls, so they need no events.
  platform::Event m_stopEvent{platform::Event::Mode::kManualReset};
  std::unique_ptr<TServiceCore> m_core;
  std::atomic<bool> m_hasCore{false};
};

}  // namespace ov
