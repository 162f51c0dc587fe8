#include "core/TCoreClientContext.h"

#include "core/TModel.h"
#include "core/TTavrixCore.h"

namespace ov {

void TCoreClientContext::LogSystemMessage(const TString& text, uint32_t operatorGroupId) {
  m_core.LogSystemMessage(text, operatorGroupId);
}

void TCoreClientContext::LogCaughtException(const char* where) {
  m_core.GetSystemLog().LogCaughtException(where);
}

bool TCoreClientContext::IsRunning() const { return m_core.IsRunning(); }

const platform::Clock& TCoreClientContext::GetClock() const { return m_core.GetClock(); }

TString TCoreClientContext::MakeRootPath(const char* name) const {
  return m_core.MakeRootPath(name);
}

const TInitSettings& TCoreClientContext::GetInitSettings() const {
  return m_core.GetInitSettings();
}

TThreadRegistry::TTicket TCoreClientContext::RegisterThread() { return m_core.RegisterThread(); }

const TProgramSettings& TCoreClientContext::GetProgramSettings() const {
  return m_core.GetProgramSettings();
}

TListLocks::TSet& TCoreClientContext::GetListLocks() { return m_core.GetListLocks(); }

const TOperator* TCoreClientContext::FindOperatorByLogin(const char* login,
                                                         const char* password) const {
  return m_core.GetModel().GetOperatorStore().FindOperatorByLogin(login, password);
}

int TCoreClientContext::GetOperatorGroupCount() const {
  return m_core.GetModel().GetOperatorStore().GetOperatorGroupCount();
}

const TOperatorGroup* TCoreClientContext::GetOperatorGroup(int index) const {
  return m_core.GetModel().GetOperatorStore().GetOperatorGroup(index);
}

bool TCoreClientContext::GetObjectsXml(TString& xml, uint32_t operatorGroupId) {
  return m_core.GetObjectsXml(xml, operatorGroupId);
}

}  // namespace ov
