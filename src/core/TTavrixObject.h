// TTavrixObject: one monitored host with its address, network, operator group, action lists
// and agents. The manager's object list holds it by reference; its own lock (GetLock) guards
// the agent list and the agents, and callers that walk or change the agents take it. The
// record's own fields are safe to read and write from any thread (texts under a small leaf
// mutex, numbers atomic), because test threads read the address without the manager's lock.
// Every agent holds its owner by reference (a running test's copy keeps the object alive), so
// an object is freed only after its agents have been removed (RemoveAllAgents): the manager
// does that when it deletes an object and at shutdown.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/IAgentContext.h"
#include "core/IAgentOwner.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TPtrArray.h"
#include "foundation/TReadWriteLock.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class IScheduler;
class TDataFile;

class TTavrixObject : public IAgentOwner {
 public:
  static constexpr const char* kTag = "TAVRIX_OBJECT";
  static constexpr const char* kAgentTag = "TAVRIX_PLUGIN";
  // Host types.
  static constexpr uint32_t kTypeUnknown = 0;
  static constexpr uint32_t kTypeWindows = 1;
  static constexpr uint32_t kTypeUnix = 2;
  // Time-outs of the object's own lock inside its operations.
  static constexpr uint32_t kXmlLockTimeoutMs = 9000;
  static constexpr uint32_t kGapLockTimeoutMs = 10000;

  // `context` (may be null: nothing is logged, agents are made without one and no scan can
  // start) must outlive the object.
  explicit TTavrixObject(IAgentContext* context = nullptr) : m_context(context) {}
  // For an object made without a context, when its owner takes it in: the object and every
  // agent of it without one get this one. REQUIRES: no other thread uses the object yet.
  void AdoptContext(IAgentContext* context);
  IAgentContext* GetContext() const { return m_context; }
  // Releases the agents one by one from the front.
  ~TTavrixObject() override;
  TTavrixObject(const TTavrixObject&) = delete;
  TTavrixObject& operator=(const TTavrixObject&) = delete;

  // ---- Fields ----
  uint32_t GetId() const { return m_id.load(); }
  void SetId(uint32_t id) { m_id.store(id); }
  uint32_t GetNetworkId() const { return m_networkId.load(); }
  void SetNetworkId(uint32_t id) { m_networkId.store(id); }
  uint32_t GetType() const { return m_type.load(); }
  void SetType(uint32_t type) { m_type.store(type); }
  // Only while the type is still unknown: the first agent that recognises the host decides.
  void SetTypeIfUnset(uint32_t type);
  uint32_t GetHostType() const override { return GetType(); }
  void SetHostTypeIfUnset(uint32_t type) override { SetTypeIfUnset(type); }
  uint32_t GetOperatorGroupId() const { return m_operatorGroupId.load(); }
  void SetOperatorGroupId(uint32_t id) { m_operatorGroupId.store(id); }
  uint32_t GetActionListId() const { return m_actionListId.load(); }
  void SetActionListId(uint32_t id) { m_actionListId.store(id); }
  uint32_t GetRestartListId() const { return m_restartListId.load(); }
  void SetRestartListId(uint32_t id) { m_restartListId.store(id); }
  bool IsActive() const { return m_active.load(); }
  void SetActive(bool active) { m_active.store(active); }
  // Whether the test pass takes the object's agents: it is active and, by the maintenance
  // windows, not in maintenance. `windows` is null when there is no scheduler or its lock was
  // not had in time: the object is then tested even in maintenance.
  bool IsInTestPass(const IScheduler* windows) const;
  bool IsTemplate() const { return m_template.load(); }
  void SetTemplate(bool on) { m_template.store(on); }
  // Set by the scheduler while a maintenance window covers the object.
  bool IsInMaintenance() const { return m_inMaintenance.load(); }
  void SetInMaintenance(bool on) { m_inMaintenance.store(on); }

  TString GetName() const;
  void SetName(const TString& name);
  TString GetDescription() const;
  void SetDescription(const TString& text);
  // The host name or address the agents test.
  TString GetDestination() const;
  void SetDestination(const TString& address);
  TString GetMacAddress() const;
  void SetMacAddress(const TString& mac);
  TString GetDestinationAddress() const override { return GetDestination(); }
  // What the agent pages show of their owner.
  TString GetOwnerName() const override { return GetName(); }
  uint32_t GetOwnerId() const override { return GetId(); }
  bool IsOwnerActive() const override { return IsActive(); }
  uint32_t GetOwnerNetworkId() const override { return GetNetworkId(); }

  // ---- Agents (the caller holds GetLock unless stated) ----
  TReadWriteLock& GetLock() { return m_lock; }
  int GetAgentCount() const { return m_agents.GetCount(); }
  // Borrowed; REQUIRES: 0 <= index < GetAgentCount().
  TTavrixPlugin* GetAgent(int index) const { return m_agents.GetAt(index).Get(); }
  // Attaches the agent's statistics, puts its first test off by the manager's start offset and
  // appends it (a reference is taken).
  void AddAgent(TTavrixPlugin* agent);
  // Removes the first agent with the id; false when none has it. The order of the rest stays.
  bool RemoveAgent(uint32_t agentId);
  // Removes the agent at the index (-1: the last one); the order of the rest stays.
  void RemoveAgentAt(int index);
  // Removes every agent, from the front.
  void RemoveAllAgents();
  // Takes the first agent out and hands over the list's reference (null when empty).
  TRefPtr<TTavrixPlugin> RemoveFirstAgent();
  TRefPtr<TTavrixPlugin> FindAgent(uint32_t agentId) const;
  // Appends fresh copies (new ids, run-time state reset, owned by this object) of every agent
  // of the source whose class the registry can make. REQUIRES: the caller holds the source's
  // lock as a reader and this object's lock (or this object is not shared yet).
  void CopyFrom(const TTavrixObject& source);

  // ---- Settings ----
  // Positioned on the TAVRIX_OBJECT entry: reads the block and re-creates the agents by class
  // name; an agent whose class is unknown is logged and left out.
  void LoadSettings(TDataFile& file);
  // Writes the block; takes the object's lock as a writer without limit while it writes the
  // agents. False (sub-directory closed, no agent written) when that wait fails.
  bool SaveSettings(TDataFile& file);

  // The object's element for the XML command port; texts escaped. The agents are left out
  // when the object's lock is not had within 9000 ms.
  TString GetXml();

  // Stores the no-value marker now into every bound statistics series of the agents; skipped
  // when the object's lock is not had within 10000 ms.
  void MarkStatisticsGap();
  // Log the start and end of maintenance for the object; entering also marks a gap.
  void EnterMaintenance();
  void ExitMaintenance();

  // ---- Auto-scan of this host ----
  // A scan already running: count = the auto-scan counter, true. Otherwise starts one; true
  // with count 0, or false when it cannot be started.
  bool StartAutoScanIfIdle(uint32_t& count);
  // Starts a scan; false with "Failed to create autoscan thread" in message when it cannot.
  bool StartAutoScan(TString& message);
  bool IsAutoScanRunning() const { return m_autoScanRunning.load(); }
  // The scanning thread clears it when it ends.
  void SetAutoScanRunning(bool running) { m_autoScanRunning.store(running); }
  uint32_t GetAutoScanCounter() const { return m_autoScanCounter.load(); }
  void SetAutoScanText(const TString& text);
  TString GetAutoScanText() const;

 private:
  bool LaunchAutoScan();
  // The agent takes its entry in the due times of this object's context, when it has some.
  void JoinDueTimes(TTavrixPlugin& agent);

  IAgentContext* m_context;
  std::atomic<uint32_t> m_id{0};
  std::atomic<bool> m_inMaintenance{false};
  std::atomic<bool> m_active{true};
  std::atomic<bool> m_template{false};
  TReadWriteLock m_lock;
  // Leaf lock of the texts; nothing else is ever waited for while it is held.
  mutable std::mutex m_textMutex;
  TString m_name;
  TString m_description;
  TString m_destination;
  TString m_macAddress;
  std::atomic<uint32_t> m_type{kTypeUnknown};
  std::atomic<uint32_t> m_networkId{0};
  std::atomic<uint32_t> m_operatorGroupId{0};
  std::atomic<uint32_t> m_actionListId{0};
  std::atomic<uint32_t> m_restartListId{0};
  TPtrArray<TRefPtr<TTavrixPlugin>> m_agents;
  std::atomic<bool> m_autoScanRunning{false};
  std::atomic<uint32_t> m_autoScanCounter{0};
  TString m_autoScanText;
};

}  // namespace ov
