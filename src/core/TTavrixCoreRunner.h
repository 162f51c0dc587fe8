// The central manager as the service runs it: builds TTavrixCore with the factory of the
// subsystems' parts and the service host for its status reports, starts it and shuts it down.
// Owned by TTavrixService's run; used on the service's thread only.
#pragma once

#include "core/IServiceStatus.h"
#include "core/TCoreFactory.h"
#include "core/TServiceCore.h"
#include "core/TTavrixCore.h"
#include "core/TTestRoad.h"

namespace ov {

class TTavrixCoreRunner : public TServiceCore {
 public:
  // REQUIRES: factory and service outlive the object.
  TTavrixCoreRunner(TCoreFactory& factory, IServiceStatus* service);

  // The manager's start-up (TTavrixCore::Start).
  bool Start() override;
  void Shutdown() override;
  bool HasAbandonedThreads() const override { return m_core.GetTestRoad().GetAbandonedThreadCount() > 0; }

  TTavrixCore& GetCore() { return m_core; }

 private:
  TTavrixCore m_core;
};

// The factory TTavrixService takes: a new TTavrixCoreRunner over the subsystems' factory.
// REQUIRES: factory outlives the service.
TServiceCoreFactory MakeTavrixCoreFactory(TCoreFactory& factory);

}  // namespace ov
