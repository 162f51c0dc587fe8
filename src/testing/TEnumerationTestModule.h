// Test helper of the enumeration window: the object module whose enumeration context is an
// agent context of the test's (its log lines readable, Telnet sessions from the test's maker)
// with the real performance-data reader over /proc. Only for tests that link the object
// pages; made and read on the test's thread, its pages run on the server's threads.
#pragma once

#include <memory>

#include "clients/perf/TPerfDataReader.h"
#include "platform/LocalPerfSource.h"
#include "testing/TFakeAgentContext.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {

class TEnumerationTestModule : public TObjectModule {
 public:
  explicit TEnumerationTestModule(IPageContext& context)
      : TObjectModule(context, 100), m_reader(std::make_unique<platform::LocalPerfSource>()) {
    m_agentContext.SetPerfDataReader(&m_reader);
  }
  IAgentContext* GetEnumerationContext() override { return &m_agentContext; }
  TFakeAgentContext& Context() { return m_agentContext; }

 private:
  TPerfDataReader m_reader;
  TFakeAgentContext m_agentContext;
};

}  // namespace ov
