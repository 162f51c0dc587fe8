// Test helper of the agent tests: a manager in a fresh root folder holding the shipped
// language file (so failure texts are the real ones), the built agent classes registered in
// a registry of the test's, and agents made by class name that test 127.0.0.1. One thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "agents/BuiltAgentClasses.h"
#include "core/IAgentOwner.h"
#include "core/TAgentRegistry.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "testing/TCallRecorder.h"
#include "testing/TNginxPeer.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TTempDir.h"

namespace ov {

class TAgentTestOwner : public IAgentOwner {
 public:
  explicit TAgentTestOwner(const char* address) : m_address(address) {}
  TString GetDestinationAddress() const override { return m_address; }

 private:
  TString m_address;
};

class TAgentTestBase : public ::testing::Test {
 protected:
  TAgentTestBase() : m_root(true), m_factory(m_recorder) {
    std::filesystem::copy_file(std::string(OV_BINARY_DIR) + "/bin/resource.lng",
                               m_root.File("resource.lng"));
    m_core = std::make_unique<TTavrixCore>(m_factory);
    RegisterBuiltAgentClasses(m_registry);
  }

  // A new manager whose init.cfg sets the connect time-out.
  void RestartWithConnectTimeout(int seconds) {
    m_core.reset();
    std::ofstream(m_root.File("init.cfg")) << "connect_timeout = " << seconds << "\n";
    m_core = std::make_unique<TTavrixCore>(m_factory);
  }

  TString Text(uint32_t number) const { return m_core->GetLanguageString(number); }

  // A new agent of the class, made by name, testing 127.0.0.1 at the port with the logon.
  std::unique_ptr<TTavrixPlugin> Make(const char* className, uint16_t port,
                                      const std::string& user = "",
                                      const std::string& password = "") {
    std::unique_ptr<TTavrixPlugin> agent(TAgentRegistry::CreateAgent(m_registry, className));
    EXPECT_NE(agent, nullptr) << className;
    if (!agent) return agent;
    agent->SetOwner(m_owner.Get());
    agent->SetPort(port);
    agent->SetUserName(TString(user));
    agent->SetPassword(TString(password));
    return agent;
  }

  TTempDir m_root;
  TCallRecorder m_recorder;
  TRecordingCoreFactory m_factory;
  std::unique_ptr<TTavrixCore> m_core;
  TClassRegistry m_registry;
  TRefPtr<IAgentOwner> m_owner{new TAgentTestOwner("127.0.0.1")};
};

}  // namespace ov
