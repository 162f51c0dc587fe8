#include "testing/TFakeClientContext.h"

#include <algorithm>
#include <utility>

#include "foundation/CaughtException.h"

namespace ov {

uint32_t TFakeClientContext::AddOperator(const char* login, const char* password) {
  TRefPtr<TOperator> op = MakeRef<TOperator>();
  op->SetId(static_cast<uint32_t>(m_operators.GetCount()) + 1);
  op->SetUserName(login);
  op->SetPassword(password);
  TListLocks operators(m_listLocks, {{TListLocks::kOperators, TListLocks::kWrite}});
  operators.Lock(TReadWriteLock::kInfinite);
  m_operators.Add(op);
  return op->GetId();
}

uint32_t TFakeClientContext::AddOperatorGroup(const char* name,
                                              std::initializer_list<uint32_t> members) {
  TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
  group->SetId(static_cast<uint32_t>(m_groups.GetCount()) + 1);
  group->SetName(name);
  for (const uint32_t id : members) group->AddOperatorId(id);
  TListLocks groups(m_listLocks, {{TListLocks::kOperatorGroups, TListLocks::kWrite}});
  groups.Lock(TReadWriteLock::kInfinite);
  m_groups.Add(group);
  return group->GetId();
}

void TFakeClientContext::SetObjectsXml(uint32_t operatorGroupId, const TString& xml) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_objectsXml[operatorGroupId] = xml;
}

std::vector<std::string> TFakeClientContext::GetLogLines() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_log;
}

void TFakeClientContext::ClearLog() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_log.clear();
}

void TFakeClientContext::SetLogObserver(std::function<void(const TString&, uint32_t)> observer) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_logObserver = std::move(observer);
}

void TFakeClientContext::LogSystemMessage(const TString& text, uint32_t operatorGroupId) {
  std::function<void(const TString&, uint32_t)> observer;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    observer = m_logObserver;
  }
  if (observer) observer(text, operatorGroupId);
  std::lock_guard<std::mutex> hold(m_mutex);
  m_log.push_back(text.Str());
}

void TFakeClientContext::LogCaughtException(const char* where) {
  ov::LogCaughtException(where, [this](const TString& text) { LogSystemMessage(text, 0); });
}

const TOperator* TFakeClientContext::FindOperatorByLogin(const char* login,
                                                         const char* password) const {
  if (login == nullptr || password == nullptr) return nullptr;
  const auto found = std::find_if(m_operators.begin(), m_operators.end(),
                                  [&](const TRefPtr<TOperator>& op) {
                                    return op->GetUserName() == login &&
                                           op->CheckPassword(password);
                                  });
  return found == m_operators.end() ? nullptr : found->Get();
}

bool TFakeClientContext::GetObjectsXml(TString& xml, uint32_t operatorGroupId) {
  if (!m_objectsLockHad.load()) return false;
  std::lock_guard<std::mutex> hold(m_mutex);
  const auto found = m_objectsXml.find(operatorGroupId);
  if (found != m_objectsXml.end()) xml += found->second;
  return true;
}

}  // namespace ov
