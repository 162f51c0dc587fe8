// Test helper: a model over a list-lock set of its own and a fake agent context, for tests of
// the model's operations that need no manager. One per test; the operations may run on the
// test's threads.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "foundation/TWriteGuard.h"
#include "testing/TFakeAgentContext.h"
#include "testing/TTestListLocks.h"

namespace ov {

// A new operator (new id) in the store with the login and, when given, the password; its id.
// Failures fail the test.
inline uint32_t AddTestOperator(TOperatorStore& store, const char* login,
                                const char* password = nullptr) {
  TRefPtr<TOperator> op = MakeRef<TOperator>();
  op->SetUserName(login);
  if (password != nullptr) op->SetPassword(password);
  TWriteGuard operators(store.GetOperatorLock());
  EXPECT_TRUE(operators.Lock(TModel::kLockTimeoutMs));
  EXPECT_TRUE(store.AddOperator(op.Get()));
  return op->GetId();
}

// A new operator group (new id) in the store holding the members; its id.
inline uint32_t AddTestOperatorGroup(TOperatorStore& store, const char* name,
                                     std::initializer_list<uint32_t> members) {
  TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
  group->SetName(name);
  for (const uint32_t id : members) group->AddOperatorId(id);
  TWriteGuard groups(store.GetOperatorGroupLock());
  EXPECT_TRUE(groups.Lock(TModel::kLockTimeoutMs));
  EXPECT_TRUE(store.AddOperatorGroup(group.Get()));
  return group->GetId();
}

class TTestModel {
 public:
  TTestModel() = default;
  // Objects and agents hold each other; the manager's shutdown parts them, here the end of
  // the test does.
  ~TTestModel() { m_model.GetObjectStore().ReleaseObjects(); }
  TTestModel(const TTestModel&) = delete;
  TTestModel& operator=(const TTestModel&) = delete;
  TModel& Get() { return m_model; }
  TFakeAgentContext& GetContext() { return m_context; }
  TListLocks::TSet& GetListLocks() { return m_locks.Get(); }
  // How often the operator store marked the settings as changed.
  int GetSettingsMarks() const { return m_settingsMarks.load(); }
  // How often the model logged exactly this system message.
  uint32_t AddOperator(const char* login, const char* password = nullptr) {
    return AddTestOperator(m_model.GetOperatorStore(), login, password);
  }
  uint32_t AddOperatorGroup(const char* name, std::initializer_list<uint32_t> members) {
    return AddTestOperatorGroup(m_model.GetOperatorStore(), name, members);
  }
  int CountMessage(const std::string& text) const {
    int count = 0;
    for (const std::string& line : m_context.GetLogLines()) count += line == text ? 1 : 0;
    return count;
  }

 private:
  TTestListLocks m_locks;
  TFakeAgentContext m_context;
  std::atomic<int> m_settingsMarks{0};
  TModel m_model{m_locks.Get(), m_context, [this] { ++m_settingsMarks; }};
};

}  // namespace ov
