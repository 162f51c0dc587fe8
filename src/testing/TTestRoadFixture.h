// Test helper: a manager on a fake clock in a fresh root folder, with recording fakes of the
// other subsystems, scripted agents, objects holding them and a way to run one test thread
// (or one tick's tests) to its end. The manager is not resumed, so no tick runs unless a test
// calls Tick. One test thread drives it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/CTestThread.h"
#include "core/TNetwork.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTestRoad.h"
#include "foundation/TReadGuard.h"
#include "foundation/TRefPtr.h"
#include "foundation/TWriteGuard.h"
#include "testing/TCallRecorder.h"
#include "testing/TFakeClock.h"
#include "testing/TModelTestCore.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TRecordingServiceStatus.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/TTempDir.h"

namespace ov {

class TTestRoadFixture : public ::testing::Test {
 protected:
  static constexpr std::chrono::milliseconds kWait{10000};

  TTestRoadFixture()
      : m_model(TModelTestCore::TOptions{
            .makeCore = false, .fakeClock = true, .serviceStatus = true}),
        m_root(m_model.Root()),
        m_recorder(m_model.Recorder()),
        m_factory(m_model.Factory()),
        m_service(m_model.Service()),
        m_clock(m_model.Clock()) {
    MakeCore();
  }

  // A new manager (for example after writing init.cfg, which the constructor reads). Its
  // messages and agent state changes go to the recorder, in order with the fakes' calls.
  void MakeCore() {
    m_core = &m_model.MakeCore();
    m_core->GetSystemLog().SetLogObserver([this](const TString& text, uint32_t group) {
      m_recorder.Record("log " + std::to_string(group) + ": " + text.Str());
    });
    m_core->SetAgentStateObserver([this](TTavrixPlugin& agent, uint32_t previous) {
      m_recorder.Record("state " + std::to_string(agent.GetId()) + ": " +
                        std::to_string(previous) + " -> " + std::to_string(agent.GetStatus()));
    });
  }

  ~TTestRoadFixture() override {
    // Abandoned tests must have returned before the model goes.
    EXPECT_TRUE(m_core->GetTestRoad().WaitForAbandonedThreads(kWait));
    m_core->Shutdown();
  }

  // A scripted agent on the fake clock, with its statistics bound.
  TRefPtr<TScriptedTestPlugin> MakeAgent(uint32_t id, uint32_t generation = 5) {
    TRefPtr<TScriptedTestPlugin> agent(new TScriptedTestPlugin());
    agent->SetContext(m_core);
    agent->SetClock(m_clock);
    agent->SetId(id);
    agent->SetName(TString::Formatted("agent%u", id));
    agent->GetAlarmState().SetAlarmGeneration(generation);
    agent->AttachStatistics(false);
    return agent;
  }

  // Starts a test thread for the agent, as the tick does; null when none was started.
  std::shared_ptr<platform::Event> StartTest(TTavrixPlugin& agent, bool regular = true) {
    TWriteGuard lock(agent.GetLock());
    if (!lock.Lock(TTavrixCore::kLockTimeoutMs)) return nullptr;
    CTestThread* thread = m_core->GetTestRoad().CreateTestThread(agent);
    if (thread == nullptr) return nullptr;
    thread->SetRegularTest(regular);
    std::shared_ptr<platform::Event> finished = thread->GetFinishedEvent();
    if (thread->Resume() != 0) return nullptr;
    return finished;
  }

  // One whole test; false when it did not end in time.
  bool RunTest(TTavrixPlugin& agent, bool regular = true) {
    std::shared_ptr<platform::Event> finished = StartTest(agent, regular);
    return finished != nullptr && finished->Wait(kWait);
  }

  // An active object in a network of the given activity (no network: an id that matches
  // none), holding the agents, added to the manager.
  TRefPtr<TTavrixObject> AddObject(const std::vector<TTavrixPlugin*>& agents,
                                   int networkActive = 1) {
    uint32_t networkId = 999999;
    if (networkActive >= 0) {
      TRefPtr<TNetwork> network(new TNetwork());
      network->SetActive(networkActive == 1);
      TWriteGuard objects(m_core->GetModel().GetObjectStore().GetLock());
      EXPECT_TRUE(objects.Lock(0));
      m_core->GetModel().GetObjectStore().AddNetwork(network.Get());
      networkId = network->GetId();
    }
    return AddObjectAt("host", "127.0.0.1", agents, networkId);
  }

  // An active object of that name and address holding the agents, in the network of that id
  // (0: none), added to the manager.
  TRefPtr<TTavrixObject> AddObjectAt(const char* name, const char* address,
                                     const std::vector<TTavrixPlugin*>& agents,
                                     uint32_t networkId = 0) {
    TRefPtr<TTavrixObject> object(new TTavrixObject());
    object->SetName(name);
    object->SetDestination(address);
    object->SetNetworkId(networkId);
    TWriteGuard objects(m_core->GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(0));
    for (TTavrixPlugin* agent : agents) {
      agent->SetOwner(object.Get());
      object->AddAgent(agent);
      agent->SetLastTestTime(static_cast<uint32_t>(m_clock.Now()));
    }
    m_core->GetModel().GetObjectStore().AddNewObject(object.Get());
    return object;
  }

  // Waits until no test of the agent runs.
  bool WaitIdle(TTavrixPlugin& agent) {
    for (int i = 0; i < 10000; ++i) {
      {
        TReadGuard lock(agent.GetLock());
        if (lock.Lock(TTavrixCore::kLockTimeoutMs) && agent.GetTestThread() == nullptr) {
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  uint32_t TestCount(TTavrixPlugin& agent) {
    TReadGuard lock(agent.GetLock());
    EXPECT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
    return agent.GetTestCount();
  }

  // One tick, and every test it started run to its end.
  void TickAndWait(const std::vector<TTavrixPlugin*>& agents) {
    m_core->Tick();
    for (TTavrixPlugin* agent : agents) ASSERT_TRUE(WaitIdle(*agent));
  }

  // The recorded calls that start with prefix.
  std::vector<std::string> Calls(const std::string& prefix) const {
    return m_recorder.GetCallsStartingWith(prefix);
  }

  TModelTestCore m_model;
  const TTempDir& m_root;
  TCallRecorder& m_recorder;
  TRecordingCoreFactory& m_factory;
  TRecordingServiceStatus& m_service;
  TFakeClock& m_clock;
  TTavrixCore* m_core = nullptr;
};

}  // namespace ov
