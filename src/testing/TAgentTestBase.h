// Test helper of the agent tests: an agent context without a manager, holding the shipped
// language texts (so failure texts are the real ones) and the init.cfg values the test sets,
// the built agent classes registered in a registry of the test's, and agents made by class
// name that test 127.0.0.1. One thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "agents/BuiltAgentClasses.h"
#include "core/IAgentOwner.h"
#include "core/TAgentRegistry.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TPtrArray.h"
#include "core/IStatisticsCollection.h"
#include "core/IStatisticsDatabase.h"
#include "model/TStatSample.h"
#include "testing/TCallRecorder.h"
#include "testing/TFakeAgentContext.h"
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
    m_database = m_factory.MakeStatisticsDatabase();
    m_context.SetStatisticsDatabase(m_database.get());
    EXPECT_TRUE(m_context.LoadLanguage(std::string(OV_BINARY_DIR) + "/bin/resource.lng"));
    RegisterBuiltAgentClasses(m_registry);
  }

  // The init.cfg connect time-out the agents use from now on.
  void SetConnectTimeout(std::chrono::seconds timeout) {
    m_context.GetSettings().SetConnectTimeout(timeout);
  }

  TString Text(uint32_t number) const { return m_context.GetLanguageString(number); }

  // The values the agent stored for the parameter.
  static std::vector<float> Stored(TTavrixPlugin& agent, uint8_t parameter) {
    std::vector<float> values;
    TPtrArray<TStatSample> samples;
    if (IStatisticsCollection* store = agent.GetStatisticsStore(parameter)) {
      EXPECT_TRUE(store->CopySamples(samples, 1000));
    }
    for (const TStatSample& sample : samples) values.push_back(sample.value);
    return values;
  }

  // The texts of the agent's error log, in its order.
  static std::vector<std::string> Errors(const TTavrixPlugin& agent) {
    std::vector<std::string> texts;
    for (int i = 0; i < agent.GetErrorLogCount(); ++i) {
      texts.push_back(agent.GetErrorLogEntry(i)->GetMessage().Str());
    }
    return texts;
  }

  // A new agent of the class, made by name, testing 127.0.0.1 at the port with the logon.
  std::unique_ptr<TTavrixPlugin> Make(const char* className, uint16_t port,
                                      const std::string& user = "",
                                      const std::string& password = "") {
    std::unique_ptr<TTavrixPlugin> agent(TAgentRegistry::CreateAgent(m_registry, className, &m_context));
    EXPECT_NE(agent, nullptr) << className;
    if (!agent) return agent;
    agent->SetOwner(m_owner.Get());
    agent->SetPort(port);
    agent->SetUserName(TString(user));
    agent->SetPassword(TString(password));
    return agent;
  }

  // Writes the agent's settings block as the entry "AGENT" of a new data file in the root
  // folder (with an entry of a key no agent knows in front when asked) and gives its path.
  std::string SaveToFile(TTavrixPlugin& agent, bool withUnknownKey = false) {
    const std::string path = m_root.File("agent.kvd");
    std::filesystem::remove(path);
    TDataFile file;
    file.Create(path.c_str());
    file.BeginEntry("AGENT");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    if (withUnknownKey) {
      file.BeginEntry("SOME_FUTURE_KEY");
      uint32_t value = 77;
      file.GetFile()->WriteLong(&value);
      file.EndEntry(0, 0);
    }
    agent.SaveCommonSettings(&file);
    file.EndSubDir();
    file.Close();
    return path;
  }

  // A new agent of the class with the settings of the file's entry "AGENT".
  std::unique_ptr<TTavrixPlugin> LoadFromFile(const char* className, const std::string& path) {
    std::unique_ptr<TTavrixPlugin> agent(
        TAgentRegistry::CreateAgent(m_registry, className, &m_context));
    if (!agent) return agent;
    TDataFile file;
    file.Open(path.c_str());
    for (TString name = file.GetNext(); name != "AGENT"; name = file.GetNext()) {
      EXPECT_FALSE(name.IsEmpty());
      if (name.IsEmpty()) return nullptr;
    }
    agent->LoadCommonSettings(&file);
    return agent;
  }

  TTempDir m_root;
  TCallRecorder m_recorder;
  TRecordingCoreFactory m_factory;
  std::unique_ptr<IStatisticsDatabase> m_database;
  TFakeAgentContext m_context;
  TClassRegistry m_registry;
  TRefPtr<IAgentOwner> m_owner{new TAgentTestOwner("127.0.0.1")};
};

// A posted agent form of the given fields, in order.
inline TPropertyRecord FormFields(const std::vector<std::pair<const char*, const char*>>& fields) {
  TPropertyRecord form;
  for (const auto& [name, value] : fields) form.AddValue(TString(name), TString(value));
  return form;
}

// The fields of an agent that logs on to a Unix host (port 22) after the agent's own, with
// empty Windows logon fields where the agent has them.
inline TPropertyRecord UnixLogonForm(std::vector<std::pair<const char*, const char*>> fields,
                                     const char* user, const char* password,
                                     bool windowsLogon = true) {
  if (windowsLogon) {
    fields.insert(fields.end(), {{"txtWinUser", ""}, {"txtWinPass", ""}});
  }
  fields.insert(fields.end(), {{"txtPortNumber", "22"}, {"txtUser", user}, {"txtPass", password}});
  return FormFields(fields);
}

}  // namespace ov
