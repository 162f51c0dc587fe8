#include "core/TTavrixObject.h"

#include <ctime>

#include "core/IScheduler.h"
#include "core/TAgentRegistry.h"
#include "core/TTavrixCore.h"
#include "foundation/DataFileEntries.h"
#include "foundation/Escaping.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"

namespace ov {

namespace {

constexpr const char* kNameKey = "OBJECT_NAME";
constexpr const char* kDescriptionKey = "OBJECT_DESCR";
constexpr const char* kMacKey = "OBJECT_MAC";
constexpr const char* kIdKey = "OBJECT_ID";
constexpr const char* kTemplateKey = "OBJECT_TEML";
constexpr const char* kActiveKey = "OBJECT_ACTIVE";
constexpr const char* kDestinationKey = "OBJECT_DEST";
constexpr const char* kTypeKey = "OBJECT_TYPE";
constexpr const char* kGroupKey = "OBJECT_GROUP";
constexpr const char* kNetworkKey = "OBJECT_NWID";
constexpr const char* kActionListKey = "OBJECT_ACTIONL";
constexpr const char* kRestartListKey = "OBJECT_RESTART";

uint32_t NowSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }

// Older files store "no list" as -1.
uint32_t ListId(uint32_t stored) { return stored == 0xFFFFFFFFu ? 0 : stored; }

void AppendElement(TString& xml, const char* name, const TString& text) {
  xml += TString::Formatted("<%s>", name);
  // Object texts come from operators, imports and reverse DNS; the peer parses XML.
  xml += XmlEscape(text);
  xml += TString::Formatted("</%s>", name);
}

}  // namespace

TTavrixObject::~TTavrixObject() { RemoveAllAgents(); }

void TTavrixObject::RemoveAllAgents() {
  while (m_agents.GetCount() > 0) m_agents.RemoveHead()->LeaveDueTimes();
}

void TTavrixObject::JoinDueTimes(TTavrixPlugin& agent) {
  TAgentDueTimes* times = m_context != nullptr ? m_context->GetAgentDueTimes() : nullptr;
  if (times != nullptr) agent.JoinDueTimes(*times, this);
}

bool TTavrixObject::IsInTestPass(const IScheduler* windows) const {
  return IsActive() && (windows == nullptr || !windows->IsObjectInMaintenance(*this));
}

void TTavrixObject::SetTypeIfUnset(uint32_t type) {
  uint32_t unknown = kTypeUnknown;
  m_type.compare_exchange_strong(unknown, type);
}

TString TTavrixObject::GetName() const {
  std::lock_guard<std::mutex> hold(m_textMutex);
  return m_name;
}

void TTavrixObject::SetName(const TString& name) {
  std::lock_guard<std::mutex> hold(m_textMutex);
  m_name = name;
}

TString TTavrixObject::GetDescription() const {
  std::lock_guard<std::mutex> hold(m_textMutex);
  return m_description;
}

void TTavrixObject::SetDescription(const TString& text) {
  std::lock_guard<std::mutex> hold(m_textMutex);
  m_description = text;
}

TString TTavrixObject::GetDestination() const {
  std::lock_guard<std::mutex> hold(m_textMutex);
  return m_destination;
}

void TTavrixObject::SetDestination(const TString& address) {
  std::lock_guard<std::mutex> hold(m_textMutex);
  m_destination = address;
}

TString TTavrixObject::GetMacAddress() const {
  std::lock_guard<std::mutex> hold(m_textMutex);
  return m_macAddress;
}

void TTavrixObject::SetMacAddress(const TString& mac) {
  std::lock_guard<std::mutex> hold(m_textMutex);
  m_macAddress = mac;
}

void TTavrixObject::SetAutoScanText(const TString& text) {
  std::lock_guard<std::mutex> hold(m_textMutex);
  m_autoScanText = text;
}

TString TTavrixObject::GetAutoScanText() const {
  std::lock_guard<std::mutex> hold(m_textMutex);
  return m_autoScanText;
}

// ---- Agents ----

void TTavrixObject::AdoptContext(IAgentContext* context) {
  if (context == nullptr) return;
  // An object made with its context (loaded, say) joins its agents' due times here too.
  if (m_context == nullptr) m_context = context;
  for (const TRefPtr<TTavrixPlugin>& agent : m_agents) {
    if (agent->GetContext() == nullptr) agent->SetContext(m_context);
    JoinDueTimes(*agent);
  }
}

void TTavrixObject::AddAgent(TTavrixPlugin* agent) {
  if (agent == nullptr) return;
  if (agent->GetContext() == nullptr) agent->SetContext(m_context);
  agent->AttachStatistics(false);
  // Agents added together are first tested at staggered times, not all in one tick.
  const int32_t offset = m_context != nullptr ? m_context->NextStartOffset() : 0;
  agent->SetLastTestTime(NowSeconds() + static_cast<uint32_t>(offset));
  m_agents.Add(TRefPtr<TTavrixPlugin>(agent));
  JoinDueTimes(*agent);
}

bool TTavrixObject::RemoveAgent(uint32_t agentId) {
  for (int i = 0; i < m_agents.GetCount(); ++i) {
    if (m_agents[i]->GetId() == agentId) {
      m_agents[i]->LeaveDueTimes();
      m_agents.RemoveAt(i);
      return true;
    }
  }
  return false;
}

void TTavrixObject::RemoveAgentAt(int index) {
  // -1 is the last agent, as for the list itself; other indexes outside it remove nothing.
  const int at = index == -1 ? m_agents.GetCount() - 1 : index;
  if (at < 0 || at >= m_agents.GetCount()) return;
  m_agents[at]->LeaveDueTimes();
  m_agents.RemoveAt(at);
}

TRefPtr<TTavrixPlugin> TTavrixObject::RemoveFirstAgent() {
  if (m_agents.GetCount() == 0) return nullptr;
  TRefPtr<TTavrixPlugin> agent = m_agents.RemoveHead();
  agent->LeaveDueTimes();
  return agent;
}

TRefPtr<TTavrixPlugin> TTavrixObject::FindAgent(uint32_t agentId) const {
  for (const TRefPtr<TTavrixPlugin>& agent : m_agents) {
    if (agent->GetId() == agentId) return agent;
  }
  return nullptr;
}

void TTavrixObject::CopyFrom(const TTavrixObject& source) {
  if (&source == this) return;
  for (int i = 0; i < source.GetAgentCount(); ++i) {
    const TRefPtr<TTavrixPlugin> original(source.GetAgent(i));
    TRefPtr<TTavrixPlugin> copy(
        TAgentRegistry::CreateAgent(GetClassRegistry(), original->GetClassName(), m_context));
    if (!copy) continue;
    copy->CopyFrom(*original);
    // The copy is a new agent of this object: none of the original's run-time state.
    copy->SetTestThread(nullptr);
    copy->SetOwner(this);
    copy->ClearErrorLog();
    copy->SetResultText("");
    copy->SetInDependencyTree(false);
    copy->DetachStatistics();
    copy->GetAlarmState().SetAlarmCount(0);
    copy->ResetForCopy();
    copy->SetId(GetIdCounter().NextId());
    copy->ClearStatisticsStores();
    AddAgent(copy.Get());
  }
}

// ---- Settings ----

void TTavrixObject::LoadSettings(TDataFile& file) {
  if (!file.GetSubDir()) return;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name == kAgentTag) {
      // The class name lies at the entry's data position, outside any entry: read it before
      // anything moves the file.
      const TString className = ReadTextValue(file);
      TRefPtr<TTavrixPlugin> agent(
          TAgentRegistry::CreateAgent(GetClassRegistry(), className.CStr(), m_context));
      if (!agent) {
        if (m_context != nullptr) {
          m_context->LogSystemMessage(
              TString::Formatted("Can not create plugin %s, unknown type", className.CStr()), 0);
        }
        continue;  // its sub-directory is skipped as a whole
      }
      agent->SetOwner(this);
      agent->LoadCommonSettings(&file);
      m_agents.Add(agent);
      agent->AttachStatistics(true);
      JoinDueTimes(*agent);
    } else if (name == kTypeKey) {
      m_type.store(ReadLongValue(file));
    } else if (name == kGroupKey) {
      m_operatorGroupId.store(ReadLongValue(file));
    } else if (name == kNetworkKey) {
      m_networkId.store(ReadLongValue(file));
    } else if (name == kActionListKey) {
      m_actionListId.store(ListId(ReadLongValue(file)));
    } else if (name == kRestartListKey) {
      m_restartListId.store(ListId(ReadLongValue(file)));
    } else if (name == kTemplateKey) {
      m_template.store(ReadByteValue(file) != 0);
    } else if (name == kActiveKey) {
      m_active.store(ReadByteValue(file) != 0);
    } else if (name == kNameKey) {
      SetName(ReadTextValue(file));
    } else if (name == kDescriptionKey) {
      SetDescription(ReadTextValue(file));
    } else if (name == kDestinationKey) {
      SetDestination(ReadTextValue(file));
    } else if (name == kMacKey) {
      SetMacAddress(ReadTextValue(file));
    } else if (name == kIdKey) {
      m_id.store(ReadLongValue(file));
      GetIdCounter().Raise(m_id.load());
    }
  }
  file.GetParent();
}

bool TTavrixObject::SaveSettings(TDataFile& file) {
  file.BeginEntry(kTag);
  file.EndEntry(0, 0);
  file.BeginSubDir();
  WriteTextEntry(file, kNameKey, GetName());
  WriteTextEntry(file, kDescriptionKey, GetDescription());
  WriteTextEntry(file, kMacKey, GetMacAddress());
  WriteLongEntry(file, kIdKey, GetId());
  WriteByteEntry(file, kTemplateKey, IsTemplate() ? 1 : 0);
  WriteByteEntry(file, kActiveKey, IsActive() ? 1 : 0);
  WriteTextEntry(file, kDestinationKey, GetDestination());
  WriteLongEntry(file, kTypeKey, GetType());
  WriteLongEntry(file, kGroupKey, GetOperatorGroupId());
  WriteLongEntry(file, kNetworkKey, GetNetworkId());
  WriteLongEntry(file, kActionListKey, GetActionListId());
  WriteLongEntry(file, kRestartListKey, GetRestartListId());
  TWriteGuard agents(m_lock);
  if (!agents.Lock(TReadWriteLock::kInfinite)) {
    file.EndSubDir();
    return false;
  }
  for (int i = 0; i < m_agents.GetCount(); ++i) {
    const TRefPtr<TTavrixPlugin> agent(m_agents[i]);
    file.BeginEntry(kAgentTag);
    file.EndEntry(0, 0);
    file.BeginSubDir();
    // Read back at the entry's data position, before the agent's own keys.
    file.GetFile()->WriteString(TString(agent->GetClassName()));
    agent->SaveCommonSettings(&file);
    file.EndSubDir();
  }
  agents.Unlock();
  file.EndSubDir();
  return true;
}

TString TTavrixObject::GetXml() {
  TString xml("<OBJECT>");
  AppendElement(xml, "NAME", GetName());
  xml += TString::Formatted("<ID>%d</ID>", static_cast<int>(GetId()));
  TString description = GetDescription();
  description.Trim();
  if (!description.IsEmpty()) AppendElement(xml, "DESCRIPTION", description);
  AppendElement(xml, "ADDRESS", GetDestination());
  xml += IsInMaintenance() ? "<MAINTENANCE>1</MAINTENANCE>" : "<MAINTENANCE>0</MAINTENANCE>";
  TReadGuard agents(m_lock);
  if (agents.Lock(kXmlLockTimeoutMs)) {
    for (int i = 0; i < m_agents.GetCount(); ++i) {
      const TRefPtr<TTavrixPlugin> agent(m_agents[i]);
      xml += agent->GetXml();
    }
    agents.Unlock();
  }
  xml += "</OBJECT>";
  return xml;
}

void TTavrixObject::MarkStatisticsGap() {
  const uint32_t now = NowSeconds();
  TWriteGuard agents(m_lock);
  if (!agents.Lock(kGapLockTimeoutMs)) return;
  for (int i = 0; i < m_agents.GetCount(); ++i) m_agents[i]->MarkStatisticsGap(now);
}

void TTavrixObject::EnterMaintenance() {
  if (m_context != nullptr) m_context->LogAgentMessage(this, nullptr, "Entering maintenance mode");
  // Charts show no values for the maintenance time.
  MarkStatisticsGap();
}

void TTavrixObject::ExitMaintenance() {
  if (m_context != nullptr) m_context->LogAgentMessage(this, nullptr, "Exits from maintenance mode");
}

// ---- Auto-scan ----

bool TTavrixObject::LaunchAutoScan() {
  return m_context != nullptr && m_context->StartObjectScan(*this);
}

bool TTavrixObject::StartAutoScanIfIdle(uint32_t& count) {
  bool idle = false;
  if (!m_autoScanRunning.compare_exchange_strong(idle, true)) {
    count = m_autoScanCounter.load();
    return true;
  }
  if (!LaunchAutoScan()) {
    m_autoScanRunning.store(false);
    return false;
  }
  count = 0;
  return true;
}

bool TTavrixObject::StartAutoScan(TString& message) {
  m_autoScanRunning.store(true);
  if (!LaunchAutoScan()) {
    message = "Failed to create autoscan thread";
    m_autoScanRunning.store(false);
    return false;
  }
  return true;
}

}  // namespace ov
