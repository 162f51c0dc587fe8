// TAutoScanThread: the auto-scan's worker. A network scan walks a range of host addresses,
// runs an object scan for each address that is not an object yet (up to 30 at once, each on
// a thread of its own) and adds the hosts on which an agent kind answered as new objects. An
// object scan tries every agent kind the auto-scan may try against one object and adds the
// kinds that pass to it. Threads are made with new and delete themselves when they end;
// each holds a ticket of the manager's thread registry, so the shutdown waits for it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/TThreadRegistry.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace ov {

class TTavrixCore;
class TTavrixObject;
class TTavrixPlugin;

class TAutoScanThread final : public platform::Thread {
 public:
  // At most this many object scans of one network scan run at once.
  static constexpr int kMaxHostThreads = 30;
  // A network scan stops starting hosts and collecting results after this many seconds.
  static constexpr int64_t kMaxScanSeconds = 7200;
  static constexpr uint32_t kProbeTestInterval = 60;

  // What a network scan and one of its object scans share: the object scan's thread deletes
  // itself, so the network scan waits on this instead; whoever lets go of a found object last
  // takes its agents off it again when it was never added to the model.
  struct THostScan {
    TRefPtr<TTavrixObject> object;
    platform::Event finished{platform::Event::Mode::kManualReset};
    std::mutex mutex;
    bool ended = false;      // the object scan is over
    bool abandoned = false;  // the network scan no longer waits for it
    // REQUIRES: mutex held, the object not in the model. Breaks the object's references to
    // its agents and theirs to it.
    void ReleaseObject();
  };

  // A network scan; false (nothing started) when no thread can be made.
  static bool StartNetworkScan(TTavrixCore& core, const TString& prefix, uint32_t networkId,
                               const TString& classFilter, int32_t firstHost, int32_t lastHost);
  // An object scan of an object of the model (the object's scan-running flag is set by the
  // caller and cleared when the scan ends); false when no thread can be made.
  static bool StartObjectScan(TTavrixCore& core, TTavrixObject& object);

  ~TAutoScanThread() override;

 protected:
  void Run() override;

 private:
  TAutoScanThread(TTavrixCore& core, TThreadRegistry::TTicket ticket);

  // A probe agent under test, with the event its test thread sets when it is done.
  struct TCandidate {
    TRefPtr<TTavrixPlugin> agent;
    std::shared_ptr<platform::Event> finished;
  };

  void ScanNetwork();
  // REQUIRES: m_object set.
  void ScanObject();
  void TryAgent(TTavrixPlugin* candidate);
  // Starts one object scan of the network scan; null when no thread can be made.
  std::shared_ptr<THostScan> StartHost(const TString& address);
  // An ended object scan: adds its object to the model when an agent was found.
  void CollectHost(THostScan& host);
  bool ShouldStop() const;

  // First member, so that it is released last.
  TThreadRegistry::TTicket m_ticket;
  TTavrixCore& m_core;
  uint32_t m_networkId = 0;
  TRefPtr<TTavrixObject> m_object;
  bool m_networkScan = false;
  TString m_prefix;
  TString m_classFilter;
  int32_t m_firstHost = 0;
  int32_t m_lastHost = 0;
  std::vector<TCandidate> m_candidates;
  // An object scan of a network scan: shared with it.
  std::shared_ptr<THostScan> m_host;
};

}  // namespace ov
