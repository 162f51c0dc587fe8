// Test helper: a manager for tests, built in a fresh root folder with the recording fakes of
// every other subsystem, the scripted agent classes registered in the process-wide class
// registry, and every system message kept. On request it runs on a fake clock and reports to
// a recording service host, and it is made later (after the test wrote init.cfg) or again.
// One test thread builds it; the messages may be logged from any thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TWriteGuard.h"
#include "testing/TCallRecorder.h"
#include "testing/TFakeClock.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TRecordingServiceStatus.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/TTempDir.h"
#include "testing/TTestModel.h"

namespace ov {

class TModelTestCore {
 public:
  struct TOptions {
    // False: no manager until MakeCore (for example after the test wrote init.cfg, which the
    // manager's constructor reads).
    bool makeCore = true;
    // The manager runs on Clock() instead of the system's clock.
    bool fakeClock = false;
    // The manager reports stop-pending and its events to Service(), which records them.
    bool serviceStatus = false;
  };

  TModelTestCore() : TModelTestCore(TOptions{}) {}
  explicit TModelTestCore(TOptions options)
      : m_options(options), m_root(true), m_factory(m_recorder), m_service(m_recorder) {
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterScriptedTestPlugins(GetClassRegistry()); });
    if (m_options.makeCore) MakeCore();
  }

  // A new manager in the same root folder; a former one is shut down and destroyed first.
  TTavrixCore& MakeCore() {
    DestroyCore();
    m_core = std::make_unique<TTavrixCore>(m_factory,
                                           m_options.serviceStatus ? &m_service : nullptr);
    if (m_options.fakeClock) m_core->SetClock(m_clock);
    m_core->GetSystemLog().SetLogObserver([this](const TString& text, uint32_t group) {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_messages.emplace_back(group, text.Str());
    });
    return *m_core;
  }
  // Shuts the manager down and destroys it (what it owns goes with it).
  void DestroyCore() {
    if (m_core) m_core->Shutdown();
    m_core.reset();
  }

  // REQUIRES: a manager was made.
  TTavrixCore& Core() { return *m_core; }

  // A new object (new id) in the manager's list, with a scripted agent of each name added
  // through TestObject (new ids). Failures fail the test.
  TRefPtr<TTavrixObject> AddObject(const char* name,
                                   std::initializer_list<const char*> agentNames = {}) {
    TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
    object->SetName(name);
    {
      TWriteGuard objects(m_core->GetModel().GetObjectStore().GetLock());
      EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
      EXPECT_TRUE(m_core->GetModel().GetObjectStore().AddNewObject(object.Get()));
    }
    for (const char* agentName : agentNames) {
      TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
      agent->SetName(agentName);
      EXPECT_TRUE(m_core->GetModel().GetObjectStore().TestObject(object.Get(), agent.Get()));
    }
    return object;
  }
  // A new operator (new id) with the login and, when given, the password; its id. Failures
  // fail the test.
  uint32_t AddOperator(const char* login, const char* password = nullptr) {
    return AddTestOperator(m_core->GetModel().GetOperatorStore(), login, password);
  }
  // A new operator group (new id) holding the members; its id.
  uint32_t AddOperatorGroup(const char* name, std::initializer_list<uint32_t> members) {
    return AddTestOperatorGroup(m_core->GetModel().GetOperatorStore(), name, members);
  }
  TCallRecorder& Recorder() { return m_recorder; }
  TRecordingCoreFactory& Factory() { return m_factory; }
  TRecordingServiceStatus& Service() { return m_service; }
  TFakeClock& Clock() { return m_clock; }
  const TTempDir& Root() const { return m_root; }
  // The system messages' texts, in the order logged.
  std::vector<std::string> Messages() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    std::vector<std::string> texts;
    for (const auto& [group, text] : m_messages) texts.push_back(text);
    return texts;
  }
  // The system messages as "<group>: <text>", in the order logged.
  std::vector<std::string> MessagesWithGroups() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    std::vector<std::string> lines;
    for (const auto& [group, text] : m_messages) {
      lines.push_back(std::to_string(group) + ": " + text);
    }
    return lines;
  }
  int CountMessage(const std::string& text) const {
    int count = 0;
    for (const std::string& message : Messages()) count += message == text ? 1 : 0;
    return count;
  }
  void ClearMessages() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_messages.clear();
  }

 private:
  TOptions m_options;
  TTempDir m_root;
  TCallRecorder m_recorder;
  TRecordingCoreFactory m_factory;
  TRecordingServiceStatus m_service;
  TFakeClock m_clock;
  // Before the manager: its shutdown still logs.
  mutable std::mutex m_mutex;
  std::vector<std::pair<uint32_t, std::string>> m_messages;
  std::unique_ptr<TTavrixCore> m_core;
};

}  // namespace ov
