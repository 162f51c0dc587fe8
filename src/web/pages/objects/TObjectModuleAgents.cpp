// The object module's operations on single agents: the kinds to choose from, an agent's values
// and form, the checks and the store of a posted form, bulk creation, switching on and off,
// removal, and the alarm acknowledgement. Locks are taken in the module's one order (model,
// then the object's own lock, then the agent's own lock), each within the module's time-out.
#include <cstring>

#include "core/TAgentRegistry.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TPropertyRecordList.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "web/ModuleLocks.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {

namespace {

constexpr const char* kLockedFirst =
    "This function is currently locked by another user. Try again in a few moments (1)";
constexpr const char* kLockedSecond =
    "This function is currently locked by another user. Try again in a few moments (2)";

// Applies a form that both checks accepted; what the store pass still refuses (a required
// field gone) is not reported, the fields stored so far stay.
void ApplyForm(TTavrixPlugin& agent, const TPropertyRecord& form) {
  TString ignored;
  agent.ParseCommonProperties(form, ignored, true);
  agent.ParsePropertiesPage(form, ignored, true);
}

}  // namespace

TRefPtr<TTavrixPlugin> TObjectModule::MakeAgentOfClass(const TString& className) {
  TPtrArray<TClassRecord*> records;
  TAgentRegistry::ListAgentRecords(GetClassRegistry(), records);
  for (TClassRecord* record : records) {
    if (std::strcmp(record->className, className.CStr()) != 0) continue;
    TTavrixPlugin* made = TAgentRegistry::CreateAgent(GetClassRegistry(), record->className,
                                                      &m_context.GetAgentContext());
    if (made != nullptr) return TRefPtr<TTavrixPlugin>(made);
  }
  return TRefPtr<TTavrixPlugin>();
}

bool TObjectModule::GetAgentTypeList(TNameValueList& result, int mode, TString&) {
  TPtrArray<TClassRecord*> kinds;
  TAgentRegistry::ListAgentKinds(GetClassRegistry(), kinds, mode == 1);
  for (TClassRecord* kind : kinds) {
    TTavrixPlugin* made = TAgentRegistry::CreateAgent(GetClassRegistry(), kind->className, nullptr);
    if (made == nullptr) continue;
    const TRefPtr<TTavrixPlugin> probe(made);
    TPropertyRecord record;
    record.AddValue("shortname", probe->GetTypeName());
    record.AddValue("classname", TString(kind->className));
    record.AddValue("description", probe->GetDescription());
    record.AddValue("icon", probe->GetIcon());
    result.GetRecords().AddTail(record);
  }
  return true;
}

int TObjectModule::GetAgent(uint32_t objectId, uint32_t agentId, TNameValueList& result,
                            TString& error) {
  TPropertyRecord record;
  const bool read =
      CheckStoredAgent(objectId, agentId, error, [&](TTavrixObject& object, TTavrixPlugin& agent) {
        {
          TReadGuard agentLock(agent.GetLock());
          if (!LockOrFail(agentLock, m_lockTimeoutMs, error)) return false;
          agent.FillTemplateValues(record);
        }
        record.AddValue("objectmaintenance", object.IsInMaintenance() ? 1 : 0);
        return true;
      });
  if (!read) return 1;
  result.GetRecords().AddTail(record);
  return 0;
}

int TObjectModule::GetNewAgentProperties(uint32_t objectId, const TString& className,
                                         TNameValueList& result, TString& error) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  TTavrixObject* object = LockAndFindObject(model, objectId, error);
  if (object == nullptr) return 1;
  const TRefPtr<TTavrixPlugin> agent = MakeAgentOfClass(className);
  if (!agent) {
    error = kNoClass;
    return 1;
  }
  agent->SetOwner(object);
  TPropertyRecord record;
  agent->FillTemplateValues(record);
  // A new agent is shown as outside any maintenance window.
  record.AddValue("objectmaintenance", 0);
  result.GetRecords().AddTail(record);
  return 0;
}

int TObjectModule::GetAgentStatisticsFields(uint32_t objectId, uint32_t agentId,
                                            TPropertyPageList* pages, TString& error) {
  const bool read =
      CheckStoredAgent(objectId, agentId, error, [&](TTavrixObject&, TTavrixPlugin& agent) {
        agent.BuildPropertiesPage(pages);
        agent.AddStatisticsFields(pages);
        return true;
      });
  return read ? 0 : 1;
}

int TObjectModule::GetNewAgentStatisticsFields(uint32_t objectId, const TString& className,
                                               TPropertyPageList* pages, TString& error) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  if (!model.Lock(m_lockTimeoutMs)) {
    error = kLocked;
    return -1;
  }
  TTavrixObject* object = m_context.GetModel().GetObjectStore().FindObject(objectId);
  if (object == nullptr) {
    error = kObjectDeleted;
    return 1;
  }
  const TRefPtr<TTavrixPlugin> agent = MakeAgentOfClass(className);
  if (!agent) {
    error = kNoClass;
    return 1;
  }
  agent->SetOwner(object);
  agent->BuildPropertiesPage(pages);
  agent->AddStatisticsFields(pages);
  return 0;
}

template <typename TCheck>
bool TObjectModule::CheckStoredAgent(uint32_t objectId, uint32_t agentId, TString& error,
                                     TCheck check) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  TTavrixObject* object = LockAndFindObject(model, objectId, error);
  if (object == nullptr) return false;
  TReadGuard objectLock(object->GetLock());
  if (!LockOrFail(objectLock, m_lockTimeoutMs, error)) return false;
  const TRefPtr<TTavrixPlugin> agent = object->FindAgent(agentId);
  if (!agent) {
    error = kAgentDeleted;
    return false;
  }
  return check(*object, *agent);
}

template <typename TCheck>
bool TObjectModule::CheckNewAgent(uint32_t objectId, const TString& className, TString& error,
                                  TCheck check) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  if (LockAndFindObject(model, objectId, error) == nullptr) return false;
  const TRefPtr<TTavrixPlugin> agent = MakeAgentOfClass(className);
  if (!agent) {
    error = kInvalidClass;
    return false;
  }
  return check(*agent);
}

bool TObjectModule::ParseAgentCommonProperties(uint32_t objectId, uint32_t agentId,
                                               const TPropertyRecord& form, TString& error) {
  return CheckStoredAgent(objectId, agentId, error, [&](TTavrixObject&, TTavrixPlugin& agent) {
    return agent.ParseCommonProperties(form, error, false);
  });
}

bool TObjectModule::ParseNewAgentCommonProperties(uint32_t objectId, const TString& className,
                                                  const TPropertyRecord& form, TString& error) {
  return CheckNewAgent(objectId, className, error, [&](TTavrixPlugin& agent) {
    return agent.ParseCommonProperties(form, error, false);
  });
}

bool TObjectModule::ParseAgentProperties(uint32_t objectId, uint32_t agentId,
                                         const TPropertyRecord& form, TString& error) {
  return CheckStoredAgent(objectId, agentId, error, [&](TTavrixObject&, TTavrixPlugin& agent) {
    return agent.ParsePropertiesPage(form, error, false);
  });
}

bool TObjectModule::ParseNewAgentProperties(uint32_t objectId, const TString& className,
                                            const TPropertyRecord& form, TString& error) {
  return CheckNewAgent(objectId, className, error, [&](TTavrixPlugin& agent) {
    return agent.ParsePropertiesPage(form, error, false);
  });
}

int32_t TObjectModule::CreateAgent(uint32_t objectId, int32_t agentId, const TString& className,
                                   const TPropertyRecord& form, TString& error) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  if (!model.Lock(m_lockTimeoutMs)) {
    error = kLockedFirst;
    return -1;
  }
  if (agentId == -1) {
    const TRefPtr<TTavrixPlugin> agent = MakeAgentOfClass(className);
    if (!agent) return 0;
    TTavrixObject* object = m_context.GetModel().GetObjectStore().FindObject(objectId);
    if (object == nullptr) {
      error = kObjectDeleted;
      return 0;
    }
    agent->SetOwner(object);
    ApplyForm(*agent, form);
    if (!m_context.GetModel().GetObjectStore().TestObject(object, agent.Get())) {
      error = kLockedSecond;
      return -1;
    }
    model.Unlock();
    m_context.SaveSettings(false);
    return static_cast<int32_t>(agent->GetId());
  }

  TTavrixObject* object = m_context.GetModel().GetObjectStore().FindObject(objectId);
  if (object == nullptr) {
    error = kObjectDeleted;
    return 0;
  }
  TWriteGuard objectLock(object->GetLock());
  if (!objectLock.Lock(m_lockTimeoutMs)) {
    error = kLockedSecond;
    return -1;
  }
  const TRefPtr<TTavrixPlugin> agent = object->FindAgent(static_cast<uint32_t>(agentId));
  if (!agent) {
    error = kAgentDeleted;
    return 0;
  }
  {
    // A test copies its agent under the agent's own lock: it never sees half a form.
    TWriteGuard agentLock(agent->GetLock());
    if (!agentLock.Lock(m_lockTimeoutMs)) {
      error = kLockedSecond;
      return -1;
    }
    if (agent->IsEditLocked()) return 0;
    ApplyForm(*agent, form);
  }
  objectLock.Unlock();
  model.Unlock();
  m_context.SaveSettings(false);
  return agentId;
}

bool TObjectModule::AddAgents(uint32_t objectId, uint32_t& lastAgentId,
                              const TPtrArray<TString>& classNames, TString& error) {
  {
    // Held as a writer for the whole run: no page sees the object half filled.
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
    if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
    TPtrArray<TClassRecord*> records;
    TAgentRegistry::ListAgentRecords(GetClassRegistry(), records);
    for (TClassRecord* record : records) {
      for (const TString& className : classNames) {
        if (std::strcmp(record->className, className.CStr()) != 0) continue;
        // One agent per occurrence: a kind named twice gets two agents.
        TTavrixPlugin* made = TAgentRegistry::CreateAgent(GetClassRegistry(), record->className,
                                                          &m_context.GetAgentContext());
        if (made == nullptr) break;
        const TRefPtr<TTavrixPlugin> agent(made);
        TTavrixObject* object = m_context.GetModel().GetObjectStore().FindObject(objectId);
        if (object == nullptr) {
          error = kObjectDeleted;
          return false;
        }
        agent->SetActive(false);
        m_context.GetModel().GetObjectStore().TestObject(object, agent.Get());
        lastAgentId = agent->GetId();
      }
    }
  }
  m_context.SaveSettings(false);
  return true;
}

bool TObjectModule::ActivateAgent(uint32_t objectId, uint32_t agentId, TString& error) {
  TRefPtr<TTavrixObject> object;
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    object = TRefPtr<TTavrixObject>(LockAndFindObject(model, objectId, error));
  }
  if (!object) return false;
  {
    TReadGuard objectLock(object->GetLock());
    if (!LockOrFail(objectLock, m_lockTimeoutMs, error)) return false;
    const TRefPtr<TTavrixPlugin> agent = object->FindAgent(agentId);
    if (!agent) {
      error = kPluginDeleted;
      return false;
    }
    TWriteGuard agentLock(agent->GetLock());
    if (!LockOrFail(agentLock, m_lockTimeoutMs, error)) return false;
    if (agent->IsActive()) {
      agent->SetActive(false);
      // The charts show no line over the time the agent was off.
      agent->MarkStatisticsGap(static_cast<uint32_t>(m_context.NowSeconds()));
    } else {
      agent->SetActive(true);
    }
  }
  m_context.SaveSettings(false);
  return true;
}

bool TObjectModule::DeleteAgent(uint32_t objectId, uint32_t agentId, TString& error) {
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    if (LockAndFindObject(model, objectId, error) == nullptr) return false;
  }
  // The removal takes the trees', objects' and reports' locks itself, so none is held here.
  m_context.GetModel().RemoveAgent(objectId, agentId);
  m_context.SaveSettings(false);
  return true;
}

bool TObjectModule::AcknowledgeAlarm(uint32_t objectId, uint32_t agentId, const TString& message,
                                     const TString& operatorLogin, uint32_t channels,
                                     TString& error) {
  return m_context.AcknowledgeAlarm(objectId, agentId, operatorLogin, message, channels, error);
}

void TObjectModule::GetAlarmAcknowledgeInfo(uint32_t objectId, uint32_t agentId,
                                            const TString& operatorLogin, TString& message) {
  TString ignored;
  const TRefPtr<TTavrixPlugin> agent = FindAgentOfObject(objectId, agentId, ignored);
  if (!agent) return;
  // The text takes the operators' lock: no list lock is held while it is built.
  TReadGuard agentLock(agent->GetLock());
  if (!agentLock.Lock(m_lockTimeoutMs)) return;
  message = m_context.BuildAcknowledgeText(*agent, operatorLogin);
}

}  // namespace ov
