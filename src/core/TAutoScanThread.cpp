#include "core/TAutoScanThread.h"

#include <chrono>
#include <thread>
#include <utility>

#include "core/CTestThread.h"
#include "core/TAgentRegistry.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "core/TTestRoad.h"
#include "foundation/Escaping.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TIdCounter.h"
#include "foundation/TReadGuard.h"
#include "foundation/TReadWriteLock.h"
#include "foundation/TWriteGuard.h"
#include "platform/MacAddress.h"
#include "platform/Resolver.h"

namespace ov {

namespace {

TString Escaped(const TString& text) { return HtmlEscape(text.View()); }

void AppendScanText(TTavrixObject& object, const TString& html) {
  object.SetAutoScanText(object.GetAutoScanText() + html);
}

}  // namespace

void TAutoScanThread::THostScan::ReleaseObject() {
  if (!object) return;
  TWriteGuard own(object->GetLock());
  own.Lock(TReadWriteLock::kInfinite);
  object->RemoveAllAgents();
}

TAutoScanThread::TAutoScanThread(TTavrixCore& core, TThreadRegistry::TTicket ticket)
    : platform::Thread("autoscan"), m_ticket(std::move(ticket)), m_core(core) {
  SetAutoDelete(true);
}

TAutoScanThread::~TAutoScanThread() = default;

bool TAutoScanThread::StartNetworkScan(TTavrixCore& core, const TString& prefix,
                                       uint32_t networkId, const TString& classFilter,
                                       int32_t firstHost, int32_t lastHost) {
  TThreadRegistry::TTicket ticket = core.RegisterThread();
  if (!ticket) return false;
  auto* thread = new TAutoScanThread(core, std::move(ticket));
  thread->m_networkScan = true;
  thread->m_networkId = networkId;
  thread->m_prefix = prefix;
  thread->m_classFilter = classFilter;
  thread->m_firstHost = firstHost;
  thread->m_lastHost = lastHost;
  // The flag is up before the thread runs, so the scan cannot end before it is raised.
  core.GetAutoScan().SetRunning(true);
  if (thread->Resume() != 0) {
    core.GetAutoScan().SetRunning(false);
    delete thread;
    return false;
  }
  return true;
}

bool TAutoScanThread::StartObjectScan(TTavrixCore& core, TTavrixObject& object) {
  TThreadRegistry::TTicket ticket = core.RegisterThread();
  if (!ticket) return false;
  auto* thread = new TAutoScanThread(core, std::move(ticket));
  thread->m_object = TRefPtr<TTavrixObject>(&object);
  if (thread->Resume() != 0) {
    delete thread;
    return false;
  }
  return true;
}

void TAutoScanThread::Run() {
  try {
    if (m_networkScan) {
      ScanNetwork();
    } else {
      ScanObject();
    }
  } catch (...) {
    m_core.GetSystemLog().LogCaughtException("the auto-scan thread");
    if (m_networkScan) m_core.GetAutoScan().SetRunning(false);
    if (m_object) m_object->SetAutoScanRunning(false);
  }
  if (m_host) {
    std::lock_guard<std::mutex> hold(m_host->mutex);
    m_host->ended = true;
    if (m_host->abandoned) m_host->ReleaseObject();
    m_host->finished.Set();
  }
}

bool TAutoScanThread::ShouldStop() const {
  return m_core.GetAutoScan().IsCancelled() || !m_core.IsRunning();
}

// ---- Network scan ----

std::shared_ptr<TAutoScanThread::THostScan> TAutoScanThread::StartHost(const TString& address) {
  TRefPtr<TTavrixObject> object(new TTavrixObject(&m_core));
  object->SetOperatorGroupId(m_core.GetModel().GetOperatorStore().GetDefaultOperatorGroupId());
  object->SetActionListId(m_core.GetModel().GetActionListStore().GetDefaultActionListId());
  object->SetNetworkId(m_networkId);
  object->SetDestination(address);
  object->SetName(address);
  object->SetAutoScanRunning(true);

  TThreadRegistry::TTicket ticket = m_core.RegisterThread();
  if (!ticket) return nullptr;
  auto host = std::make_shared<THostScan>();
  host->object = object;
  auto* thread = new TAutoScanThread(m_core, std::move(ticket));
  thread->m_object = object;
  thread->m_classFilter = m_classFilter;
  thread->m_host = host;
  if (thread->Resume() != 0) {
    delete thread;
    return nullptr;
  }
  return host;
}

void TAutoScanThread::CollectHost(THostScan& host) {
  TTavrixObject& object = *host.object;
  int agents = 0;
  {
    TReadGuard own(object.GetLock());
    own.Lock(TReadWriteLock::kInfinite);
    agents = object.GetAgentCount();
  }
  if (agents == 0) return;

  const TString address = object.GetDestination();
  std::string name;
  if (!platform::ReverseLookup(address.Str(), name) && !name.empty()) {
    object.SetName(TString(name));
  }
  platform::MacAddress mac{};
  if (!platform::LookUpMacAddress(address.Str(), mac, TAutoScan::kMacLookupTimeout)) {
    object.SetMacAddress(TString(platform::MacAddressText(mac)));
  }

  bool added = false;
  {
    TListLocks objects(m_core.GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
    if (objects.Lock(TTavrixCore::kLockTimeoutMs)) {
      // The network may have been deleted while the scan ran.
      if (!m_core.GetModel().GetObjectStore().FindNetwork(object.GetNetworkId())) {
        m_networkId = m_core.GetModel().GetObjectStore().GetDefaultNetworkId();
        object.SetNetworkId(m_networkId);
      }
      m_core.GetAutoScan().AppendLog(Escaped(object.GetName()) + " detected<br>");
      m_core.GetModel().GetObjectStore().AddNewObject(&object);
      added = true;
    }
  }
  if (!added) {
    std::lock_guard<std::mutex> hold(host.mutex);
    host.ReleaseObject();
  }
}

void TAutoScanThread::ScanNetwork() {
  TPtrArray<TString> hosts;
  for (int64_t n = m_firstHost; n <= m_lastHost; ++n) {
    hosts.Add(m_prefix + TString::Formatted("%d", static_cast<int>(n)));
  }
  const float step = hosts.GetCount() > 0 ? 100.0f / static_cast<float>(hosts.GetCount()) : 0;

  m_core.GetAutoScan().ClearLog();
  TPtrArray<TString> existing;
  m_core.GetModel().GetObjectStore().GetObjectAddresses(existing);

  std::vector<std::shared_ptr<THostScan>> running;
  int next = 0;
  const int64_t start = m_core.NowSeconds();
  while (m_core.NowSeconds() - start < kMaxScanSeconds && !ShouldStop()) {
    if (static_cast<int>(running.size()) < kMaxHostThreads && next < hosts.GetCount()) {
      const TString address = hosts[next++];
      bool known = false;
      for (const TString& other : existing) known = known || other == address;
      if (known) {
        m_core.GetAutoScan().AppendLog(Escaped(address) + " already in list<br>");
        m_core.GetAutoScan().AddProgress(step);
        continue;
      }
      std::shared_ptr<THostScan> host = StartHost(address);
      if (host) {
        running.push_back(std::move(host));
      } else {
        m_core.GetAutoScan().AddProgress(step);
      }
      continue;
    }
    if (running.empty() && next >= hosts.GetCount()) break;
    for (std::size_t i = 0; i < running.size(); ++i) {
      if (ShouldStop()) break;
      if (!running[i]->finished.Wait(std::chrono::milliseconds(1))) continue;
      std::shared_ptr<THostScan> host = std::move(running[i]);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      CollectHost(*host);
      m_core.GetAutoScan().AddProgress(step);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  // Out of time with hosts still being scanned: wait for them, unless the scan is cancelled
  // (or the server stops); their objects are not added.
  for (const std::shared_ptr<THostScan>& host : running) {
    while (!ShouldStop() && !host->finished.Wait(std::chrono::milliseconds(100))) {
    }
  }
  for (const std::shared_ptr<THostScan>& host : running) {
    std::lock_guard<std::mutex> hold(host->mutex);
    host->abandoned = true;
    if (host->ended) host->ReleaseObject();
  }

  // Marked before the flag drops, so whoever sees the scan ended sees its changes marked.
  m_core.SaveSettings(false);
  m_core.GetAutoScan().SetProgress(100.0f);
  m_core.GetAutoScan().SetRunning(false);
}

// ---- Object scan ----

void TAutoScanThread::ScanObject() {
  TTavrixObject& object = *m_object;
  object.SetAutoScanText("");

  TPtrArray<TClassRecord*> records;
  TAgentRegistry::ListAgentRecords(GetClassRegistry(), records);
  for (TClassRecord* record : records) {
    const TString className(record->className);
    if (!m_classFilter.IsEmpty() && m_classFilter.Find(className.CStr()) < 0) continue;
    TTavrixPlugin* candidate = TAgentRegistry::CreateAgent(GetClassRegistry(), className.CStr(), &m_core);
    if (candidate == nullptr) continue;
    TRefPtr<TTavrixPlugin> held(candidate);
    if (candidate->CanAutoScan()) TryAgent(candidate);
  }

  for (const TCandidate& candidate : m_candidates) {
    if (candidate.finished) candidate.finished->Wait();
  }

  bool addedAny = false;
  for (TCandidate& candidate : m_candidates) {
    TTavrixPlugin& agent = *candidate.agent;
    const TString type = Escaped(agent.GetTypeName());
    // Passed: the test ran to its end without a failure. A test that threw, or never ran,
    // counted nothing and found nothing.
    const bool passed = candidate.finished && agent.GetTestCount() > 0 && agent.GetFailures() == 0;
    if (passed) {
      agent.SetAcknowledgeGroupId(object.GetOperatorGroupId());
      agent.SetId(GetIdCounter().NextId());
      {
        TWriteGuard own(object.GetLock());
        own.Lock(TReadWriteLock::kInfinite);
        object.AddAgent(&agent);
      }
      addedAny = true;
      AppendScanText(object, "<u>" + type + " detected</u><br>");
    } else {
      agent.SetOwner(nullptr);
      AppendScanText(object, type + " not detected<br>");
    }
  }
  m_candidates.clear();
  // An object of the model got new agents; a network scan's host is saved with its scan.
  if (addedAny && !m_host) m_core.SaveSettings(false);
  object.SetAutoScanRunning(false);
}

void TAutoScanThread::TryAgent(TTavrixPlugin* candidate) {
  TTavrixObject& object = *m_object;
  candidate->SetTestInterval(kProbeTestInterval);
  candidate->SetOwner(&object);
  {
    TReadGuard own(object.GetLock());
    if (own.Lock(TTavrixCore::kLockTimeoutMs)) {
      for (int i = 0; i < object.GetAgentCount(); ++i) {
        if (object.GetAgent(i)->IsSameAgent(*candidate)) {
          AppendScanText(object, Escaped(candidate->GetTypeName()) +
                                     " agent with same parameters exists<br>");
          own.Unlock();
          candidate->SetOwner(nullptr);
          return;
        }
      }
    }
  }

  TCandidate entry;
  entry.agent = TRefPtr<TTavrixPlugin>(candidate);
  {
    TWriteGuard lock(candidate->GetLock());
    lock.Lock(TReadWriteLock::kInfinite);
    if (CTestThread* thread = m_core.GetTestRoad().CreateTestThread(*candidate)) {
      // A probe: no error-log entries, no alarm road.
      thread->SetRegularTest(false);
      std::shared_ptr<platform::Event> finished = thread->GetFinishedEvent();
      if (thread->Resume() == 0) {
        entry.finished = std::move(finished);
      } else {
        candidate->SetTestThread(nullptr);
        delete thread;
      }
    }
  }
  m_candidates.push_back(std::move(entry));
}

}  // namespace ov
