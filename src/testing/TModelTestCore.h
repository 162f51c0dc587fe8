// Test helper: a manager for tests of the model records, built in a fresh root folder with the
// recording fakes of every other subsystem, the scripted agent classes registered in the
// process-wide class registry, and every system message kept. One test thread builds it;
// the messages may be logged from any thread.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TWriteGuard.h"
#include "testing/TCallRecorder.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/TTempDir.h"

namespace ov {

class TModelTestCore {
 public:
  TModelTestCore() : m_root(true), m_factory(m_recorder) {
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterScriptedTestPlugins(GetClassRegistry()); });
    m_core = std::make_unique<TTavrixCore>(m_factory);
    m_core->SetLogObserver([this](const TString& text, uint32_t) {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_messages.push_back(text.Str());
    });
  }

  TTavrixCore& Core() { return *m_core; }

  // A new object (new id) in the manager's list, with a scripted agent of each name added
  // through TestObject (new ids). Failures fail the test.
  TRefPtr<TTavrixObject> AddObject(const char* name,
                                   std::initializer_list<const char*> agentNames = {}) {
    TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
    object->SetName(name);
    {
      TWriteGuard objects(m_core->GetObjectLock());
      EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
      EXPECT_TRUE(m_core->AddNewObject(object.Get()));
    }
    for (const char* agentName : agentNames) {
      TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
      agent->SetName(agentName);
      EXPECT_TRUE(m_core->TestObject(object.Get(), agent.Get()));
    }
    return object;
  }
  TCallRecorder& Recorder() { return m_recorder; }
  const TTempDir& Root() const { return m_root; }
  std::vector<std::string> Messages() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_messages;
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
  TTempDir m_root;
  TCallRecorder m_recorder;
  TRecordingCoreFactory m_factory;
  // Before the manager: its shutdown still logs.
  mutable std::mutex m_mutex;
  std::vector<std::string> m_messages;
  std::unique_ptr<TTavrixCore> m_core;
};

}  // namespace ov
