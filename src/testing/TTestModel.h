// Test helper: a model over a list-lock set of its own and a fake agent context, for tests of
// the model's operations that need no manager. One per test; the operations may run on the
// test's threads.
#pragma once

#include <atomic>
#include <string>

#include "core/TModel.h"
#include "testing/TFakeAgentContext.h"
#include "testing/TTestListLocks.h"

namespace ov {

class TTestModel {
 public:
  TModel& Get() { return m_model; }
  TFakeAgentContext& GetContext() { return m_context; }
  TListLocks::TSet& GetListLocks() { return m_locks.Get(); }
  // How often the operator store marked the settings as changed.
  int GetSettingsMarks() const { return m_settingsMarks.load(); }
  // How often the model logged exactly this system message.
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
