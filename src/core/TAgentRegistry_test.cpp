#include "core/TAgentRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/TTavrixPlugin.h"
#include "testing/TScriptedTestPlugin.h"

namespace ov {
namespace {

std::vector<std::string> Names(const TPtrArray<TClassRecord*>& records) {
  std::vector<std::string> names;
  for (const TClassRecord* record : records) names.emplace_back(record->className);
  return names;
}

// The registry as the program fills it: the agent table, then the test binary's own agent
// classes, then the root class.
class TAgentRegistryTest : public ::testing::Test {
 protected:
  void Fill(const TPtrArray<TClassRecord*>& built = TPtrArray<TClassRecord*>()) {
    TAgentRegistry::RegisterAgentClasses(m_registry, built);
    RegisterScriptedTestPlugins(m_registry);
    m_registry.Register(TObject::ClassRecord());
    m_registry.Freeze();
  }

  TClassRegistry m_registry;
};

TEST_F(TAgentRegistryTest, KindNumbersFollowTheTable) {
  Fill();
  static const struct {
    const char* name;
    int kind;
  } kCases[] = {
      {"TBandwidthPlugin", 0},  {"TCPULoadPlugin", 1},   {"THTTPPlugin", 6},
      {"TFilePlugin", 7},       {"TFTPPlugin", 8},       {"TTavrixTestPlugin", 11},
      {"TODBCPlugin", 17},      {"TPingPlugin", 18},     {"TTFTPPlugin", 34},
      {"TPDHPlugin", 35},       {"TObject", 36},         {"TScriptedTestPlugin", 37},
      {"TScriptedLocalPlugin", 38}, {"TNoSuchPlugin", -1}, {"tftpplugin", -1},
      {"TTavrixPlugin", -1},    {"", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TAgentRegistry::GetKindNumber(m_registry, c.name), c.kind);
  }
  EXPECT_EQ(TAgentRegistry::GetKindNumber(m_registry, nullptr), -1);
  EXPECT_EQ(m_registry.GetCount(), 40);
}

TEST_F(TAgentRegistryTest, AutoScanKindsComeFromTheTableFlags) {
  TPtrArray<TString> names;
  TAgentRegistry::GetAutoScanKindNames(names);
  std::vector<std::string> got;
  for (const TString& name : names) got.push_back(name.Str());
  const std::vector<std::string> expected = {
      "TBandwidthPlugin", "TDNSPlugin",  "THTTPPlugin", "TFTPPlugin",  "TICAPlugin",
      "TIMAP4Plugin",     "TLDAPPlugin", "TNNTPPlugin", "TPingPlugin", "TPOP3Plugin",
      "TRDPPlugin",       "TSMTPPlugin", "TSSH2Plugin", "TTelnetPlugin", "TTFTPPlugin"};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(TAgentRegistry::GetKindFlags("TBandwidthPlugin"), 0x0Au);
  EXPECT_EQ(TAgentRegistry::GetKindFlags("TODBCPlugin"), 0x01u);
  EXPECT_EQ(TAgentRegistry::GetKindFlags("TDHCPPlugin"), 0x08u);
  EXPECT_EQ(TAgentRegistry::GetKindFlags("TNoSuchPlugin"), 0u);
}

TEST_F(TAgentRegistryTest, UnbuiltKindFailsLikeAnUnknownNameAndIsNotListed) {
  Fill();
  for (const char* name : {"TFTPPlugin", "TPDHPlugin", "TNoSuchPlugin", "tscriptedtestplugin"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(m_registry.CreateObject(name), nullptr);
    EXPECT_EQ(TAgentRegistry::CreateAgent(m_registry, name, nullptr), nullptr);
  }
  TPtrArray<TClassRecord*> kinds;
  TAgentRegistry::ListAgentKinds(m_registry, kinds, false);
  EXPECT_EQ(Names(kinds), (std::vector<std::string>{"TScriptedTestPlugin", "TScriptedLocalPlugin"}));
  TPtrArray<TClassRecord*> scanned;
  TAgentRegistry::ListAgentKinds(m_registry, scanned, true);
  EXPECT_EQ(Names(scanned), (std::vector<std::string>{"TScriptedTestPlugin"}));
  // The base record (class name "TObject") is walked by bulk creation, never listed as a kind.
  TPtrArray<TClassRecord*> records;
  TAgentRegistry::ListAgentRecords(m_registry, records);
  EXPECT_EQ(Names(records),
            (std::vector<std::string>{"TObject", "TScriptedTestPlugin", "TScriptedLocalPlugin"}));
}

TEST_F(TAgentRegistryTest, BuiltClassTakesItsKindsPlaceAndIsCreatedByName) {
  TClassRecord ftp{&CreateInstance<TScriptedTestPlugin>, "TFTPPlugin", "TTavrixPlugin"};
  TPtrArray<TClassRecord*> built;
  built.Add(&ftp);
  Fill(built);
  EXPECT_EQ(TAgentRegistry::GetKindNumber(m_registry, "TFTPPlugin"), 8);
  EXPECT_EQ(m_registry.GetAt(8), &ftp);
  std::unique_ptr<TTavrixPlugin> first(TAgentRegistry::CreateAgent(m_registry, "TFTPPlugin", nullptr));
  std::unique_ptr<TTavrixPlugin> second(TAgentRegistry::CreateAgent(m_registry, "TFTPPlugin", nullptr));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(ftp.instance.load(), static_cast<TObject*>(second.get()));
  EXPECT_EQ(TAgentRegistry::CreateAgent(m_registry, "tftpplugin", nullptr), nullptr);
  TPtrArray<TClassRecord*> kinds;
  TAgentRegistry::ListAgentKinds(m_registry, kinds, true);
  EXPECT_EQ(Names(kinds), (std::vector<std::string>{"TFTPPlugin", "TScriptedTestPlugin"}));
}

TEST_F(TAgentRegistryTest, CreatesTheScriptedClassesAndThePlainBaseAgent) {
  Fill();
  static const struct {
    const char* name;
    const char* className;
    uint32_t flags;
  } kCases[] = {
      {"TScriptedTestPlugin", "TScriptedTestPlugin", 0x0B},
      {"TScriptedLocalPlugin", "TScriptedLocalPlugin", 0x09},
      {"TObject", "TObject", 0x01},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TTavrixPlugin> agent(TAgentRegistry::CreateAgent(m_registry, c.name, nullptr));
    ASSERT_NE(agent, nullptr);
    EXPECT_STREQ(agent->GetClassName(), c.className);
    EXPECT_STREQ(agent->GetBaseClassName(), "TTavrixPlugin");
    EXPECT_EQ(agent->GetFlags(), c.flags);
    EXPECT_EQ(agent->GetName(), "DYN Create");
    EXPECT_EQ(agent->GetId(), 0u);
    EXPECT_EQ(agent->GetOwner(), nullptr);
  }
}

}  // namespace
}  // namespace ov
