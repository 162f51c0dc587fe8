// The object module's scan operations: the one network scan of the server and the agent scan
// of one object. The starts hold the objects lock for writing from the test of the running
// flag to the start of the thread, so no second start slips in between; the scan threads
// take their locks themselves afterwards.
#include <cstdint>

#include "core/IPageContext.h"
#include "core/TListLocks.h"
#include "core/TTavrixObject.h"
#include "web/ModuleLocks.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {

bool TObjectModule::StartObjectAutoscan(TString& error, uint32_t networkId, const TString& subnet,
                                        const TString& kinds, int32_t firstHost,
                                        int32_t lastHost) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
  if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
  if (m_context.IsAutoScanRunning()) {
    error = kAutoscanRunning;
    return false;
  }
  return m_context.StartAutoScan(subnet, networkId, kinds, firstHost, lastHost, error);
}

bool TObjectModule::GetAutoscanSettings(int& progress, TString& target, TString& log,
                                        TString& error) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
  log = m_context.GetAutoScanLog();
  // Whole percent, the fraction dropped: a scan at 99.9 % is not done.
  progress = static_cast<int>(m_context.GetAutoScanProgress());
  target = m_context.GetAutoScanTarget();
  return m_context.IsAutoScanRunning();
}

bool TObjectModule::StartAgentAutoscan(uint32_t objectId, TString& error) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
  TTavrixObject* object = LockAndFindObject(model, objectId, error);
  if (object == nullptr) return false;
  if (object->IsAutoScanRunning()) {
    error = kAutoscanRunning;
    return false;
  }
  return object->StartAutoScan(error);
}

int TObjectModule::GetAgentAutoscanStatus(uint32_t objectId, int, TString& log, TString& error) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  const TTavrixObject* object = LockAndFindObject(model, objectId, error);
  if (object == nullptr) return 0;
  log = object->GetAutoScanText();
  return object->IsAutoScanRunning() ? 1 : 0;
}

bool TObjectModule::StartAgentAutoscanIfIdle(uint32_t objectId, int& count, TString& log,
                                             TString& error, int) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
  TTavrixObject* object = LockAndFindObject(model, objectId, error);
  if (object == nullptr) return false;
  uint32_t found = 0;
  // A scan that already runs is left alone; what it counted means nothing to the caller.
  count = 0;
  if (!object->StartAutoScanIfIdle(found)) {
    error = kAgentAutoscanFailed;
    return false;
  }
  log = object->GetAutoScanText();
  return true;
}

}  // namespace ov
