// The object import: line and field splitting, template objects, the result sentences, the
// objects lock, and the MAC address of a host on a real link.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/THeldLock.h"
#include "testing/TModelTestCore.h"
#include "testing/TNetworkLab.h"
#include "testing/TScriptedTestPlugin.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kDefaultGroup = 5;
constexpr uint32_t kDefaultList = 9;

std::string Fixture(const char* name) {
  std::ifstream in(OV_SOURCE_DIR + "/testdata/import/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TObjectImportTest : public ::testing::Test {
 protected:
  TObjectImportTest() {
    TRefPtr<TNetwork> network = MakeRef<TNetwork>();
    {
      TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
      EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
      Core().GetModel().GetObjectStore().AddNetwork(network.Get());
    }
    m_defaultNetwork = network->GetId();
    Core().GetModel().GetOperatorStore().SetDefaultOperatorGroupId(kDefaultGroup);
    Core().GetModel().GetActionListStore().SetDefaultActionListId(kDefaultList);
    // Hosts on no real link: a stand-in answers for the addresses it knows.
    Import().SetHostMacLookup([this](const TString& address, TString& mac) {
      m_asked.push_back(address.Str());
      const auto found = m_macs.find(address.Str());
      if (found == m_macs.end()) return false;
      mac = TString(found->second);
      return true;
    });
  }

  TTavrixCore& Core() { return m_model.Core(); }
  TObjectImport& Import() { return Core().GetObjectImport(); }

  // An object with agents "agent 0" ... in the group, action list and network given.
  TRefPtr<TTavrixObject> AddObject(const char* name, int agents, uint32_t group, uint32_t list,
                                   uint32_t network) {
    static const char* const kNames[] = {"agent 0", "agent 1", "agent 2"};
    TRefPtr<TTavrixObject> object = m_model.AddObject(name);
    object->SetOperatorGroupId(group);
    object->SetActionListId(list);
    object->SetNetworkId(network);
    for (int i = 0; i < agents; ++i) {
      TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
      agent->SetName(kNames[i]);
      EXPECT_TRUE(Core().GetModel().GetObjectStore().TestObject(object.Get(), agent.Get()));
    }
    return object;
  }

  // Name, address, description, group, list, network, MAC and agent count of every object in
  // list order.
  std::vector<std::string> Objects() {
    std::vector<std::string> out;
    TReadGuard objects(Core().GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    for (int i = 0; i < Core().GetModel().GetObjectStore().GetObjectCount(); ++i) {
      TTavrixObject* object = Core().GetModel().GetObjectStore().GetObject(i);
      const uint32_t network = object->GetNetworkId();
      out.push_back(object->GetName().Str() + "|" + object->GetDestination().Str() + "|" +
                    object->GetDescription().Str() + "|" +
                    std::to_string(object->GetOperatorGroupId()) + "|" +
                    std::to_string(object->GetActionListId()) + "|" +
                    (network == m_defaultNetwork ? std::string("default")
                                                 : std::to_string(network)) +
                    "|" + object->GetMacAddress().Str() + "|" +
                    std::to_string(object->GetAgentCount()));
    }
    return out;
  }

  bool Import(const std::string& text, TString& result, bool allOrNothing = false) {
    return Import().ImportObjects(text.c_str(), allOrNothing, result);
  }

  TModelTestCore m_model;
  uint32_t m_defaultNetwork = 0;
  std::map<std::string, std::string> m_macs{{"10.0.0.5", "02-00-5E-10-00-05"}};
  std::vector<std::string> m_asked;
};

TEST_F(TObjectImportTest, LinesWithSemicolonsGetTheDefaultsAndTheMacAddress) {
  TString result;
  EXPECT_TRUE(Import(Fixture("semicolons.txt"), result));
  EXPECT_EQ(result, "The operation was successful, 2 objects contaning 0 agents added");
  EXPECT_EQ(Objects(), (std::vector<std::string>{
                           "web1|10.0.0.5|Web server|5|9|default|02-00-5E-10-00-05|0",
                           "web2|10.0.0.6|Second web server|5|9|default||0"}));
  EXPECT_EQ(m_asked, (std::vector<std::string>{"10.0.0.5", "10.0.0.6"}));
  EXPECT_TRUE(Core().AreSettingsChanged());
}

TEST_F(TObjectImportTest, ATemplateObjectGivesFreshAgentsAndItsSettings) {
  TRefPtr<TTavrixObject> model = AddObject("model", 3, 3, 4, 8);
  TString result;
  EXPECT_TRUE(Import(Fixture("commas.txt"), result));
  EXPECT_EQ(result, "The operation was successful, 2 objects contaning 3 agents added");
  const std::vector<std::string> objects = Objects();
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[1], "mail1|10.0.0.7|Mail server|3|4|8||3");
  EXPECT_EQ(objects[2], "mail2|10.0.0.8|Mail relay|5|9|default||0");
  // Fresh copies: new ids, owned by the new object; the model keeps its own.
  TReadGuard objectsLock(Core().GetModel().GetObjectStore().GetLock());
  ASSERT_TRUE(objectsLock.Lock(TTavrixCore::kLockTimeoutMs));
  TTavrixObject* copy = Core().GetModel().GetObjectStore().GetObject(1);
  ASSERT_EQ(model->GetAgentCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(copy->GetAgent(i)->GetId(), model->GetAgent(i)->GetId());
    EXPECT_EQ(copy->GetAgent(i)->GetName(), model->GetAgent(i)->GetName());
    EXPECT_EQ(copy->GetAgent(i)->GetOwner(), copy);
  }
}

TEST_F(TObjectImportTest, CrLfAndBlankLinesImportAsLf) {
  TString result;
  EXPECT_TRUE(Import(Fixture("crlf.txt"), result));
  EXPECT_EQ(result, "The operation was successful, 2 objects contaning 0 agents added");
  EXPECT_EQ(Objects(), (std::vector<std::string>{"db1|10.0.0.9|Database|5|9|default||0",
                                                 "db2|10.0.0.10|Replica|5|9|default||0"}));
}

TEST_F(TObjectImportTest, ColonsOfIpv6AddressesSplitFields) {
  TString result;
  // "fe80:1" makes four fields, the description taken as a template that does not exist;
  // "fd00:77:0:1" makes six, a format error.
  EXPECT_TRUE(Import(Fixture("ipv6.txt"), result));
  EXPECT_EQ(result,
            "The operation was partial successful (1 format errors detected), 1 objects "
            "contaning 0 agents added");
  EXPECT_EQ(Objects(), (std::vector<std::string>{"four1|10.0.0.11|IPv4 host|5|9|default||0"}));
}

TEST_F(TObjectImportTest, ATemplateInANetworkThatIsGoneAndAMissingDefaultNetwork) {
  AddObject("lost", 1, 3, 4, 4242);  // network 4242 no longer exists
  {
    TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    ASSERT_TRUE(Core().GetModel().GetObjectStore().DeleteNetwork(m_defaultNetwork));
  }
  TString result;
  EXPECT_TRUE(Import(Fixture("missing-network.txt"), result));
  EXPECT_EQ(result, "The operation was successful, 2 objects contaning 1 agents added");
  const std::vector<std::string> objects = Objects();
  ASSERT_EQ(objects.size(), 3u);
  // The ids are kept as they are; the start-up repair gives such objects the default network.
  EXPECT_EQ(objects[1], "lost1|10.0.0.12|In the lost network|3|4|4242||1");
  EXPECT_EQ(objects[2], "free1|10.0.0.13|Default network|5|9|default||0");
}

TEST_F(TObjectImportTest, ResultSentences) {
  AddObject("model", 2, 3, 4, 8);
  static const struct {
    const char* name;
    const char* text;
    bool allOrNothing;
    bool added;
    const char* result;
    int objectsAfter;
  } kCases[] = {
      {"empty", "", false, false, "The operation failed, no objects was added", 1},
      {"blanks and line breaks", " \r\n\t\n \n", false, false,
       "The operation failed, no objects was added", 1},
      {"partial", "a;10.0.1.1;A\nb;10.0.1.2;B\nc;10.0.1.3\n", false, true,
       "The operation was partial successful (1 format errors detected), 2 objects contaning 0 "
       "agents added",
       3},
      {"five fields", "a;10.0.1.1;A;model;extra\n", false, false,
       "The operation failed (1 format errors detected), no objects was added", 1},
      {"unknown template only", "a;10.0.1.1;A;nobody\n", false, false,
       "The operation failed (0 format errors detected), no objects was added", 1},
      {"template names compare with case", "a;10.0.1.1;A;MODEL\n", false, false,
       "The operation failed (0 format errors detected), no objects was added", 1},
      {"all or nothing with an error", "a;10.0.1.1;A;model\nb\n", true, false,
       "The operation failed (1 format errors detected), no objects was added", 1},
      {"all or nothing without errors", "a;10.0.1.1;A;model\n", true, true,
       "The operation was successful, 1 objects contaning 2 agents added", 2},
      {"runs of separators are one", "a;;;10.0.1.1,,\tA\n", false, true,
       "The operation was successful, 1 objects contaning 0 agents added", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TString result;
    const int before = static_cast<int>(Objects().size());
    EXPECT_EQ(Import(c.text, result, c.allOrNothing), c.added);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(static_cast<int>(Objects().size()) - before, c.objectsAfter - 1);
    // Reset to the model alone for the next case.
    TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    while (Core().GetModel().GetObjectStore().GetObjectCount() > 1) {
      Core().GetModel().RemoveObject(Core().GetModel().GetObjectStore().GetObject(1)->GetId());
    }
  }
  TString result;
  EXPECT_FALSE(Import().ImportObjects(nullptr, false, result));
  EXPECT_EQ(result, "The operation failed, no objects was added");
}

TEST_F(TObjectImportTest, TheSameTextTwiceAddsASecondSet) {
  TString result;
  ASSERT_TRUE(Import("web1;10.0.0.5;Web\n", result));
  ASSERT_TRUE(Import("web1;10.0.0.5;Web\n", result));
  TReadGuard objects(Core().GetModel().GetObjectStore().GetLock());
  ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
  ASSERT_EQ(Core().GetModel().GetObjectStore().GetObjectCount(), 2);
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetObject(0)->GetName(),
            Core().GetModel().GetObjectStore().GetObject(1)->GetName());
  EXPECT_NE(Core().GetModel().GetObjectStore().GetObject(0)->GetId(),
            Core().GetModel().GetObjectStore().GetObject(1)->GetId());
}

TEST_F(TObjectImportTest, TheObjectsLockHeldPastItsTimeOutAddsAndMarksNothing) {
  AddObject("model", 2, 3, 4, 8);
  Import().SetImportLockTimeout(50);
  TString result;
  {
    // Read by someone else: name look-ups go on, adding waits.
    THeldLock held(Core().GetModel().GetObjectStore().GetLock(), THeldLock::TMode::kRead);
    EXPECT_FALSE(Import("a;10.0.1.1;A;model\nb;10.0.1.2;B\n", result));
  }
  EXPECT_EQ(result, "The operation failed, no objects was added (the object list is locked by "
                    "another user, try again)");
  EXPECT_EQ(Objects().size(), 1u);
  EXPECT_FALSE(Core().AreSettingsChanged());
  // Once the lock is free the same text goes in.
  EXPECT_TRUE(Import("a;10.0.1.1;A;model\nb;10.0.1.2;B\n", result));
  EXPECT_EQ(result, "The operation was successful, 2 objects contaning 2 agents added");
}

// A host in a network namespace of its own, behind a veth pair with a known MAC address: the
// import asks the kernel, as it does for real hosts.
TEST(TObjectImportLabTest, TheMacAddressOfAHostOnTheLink) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  ASSERT_TRUE(lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << lab.Error();
  ASSERT_TRUE(lab.Run({"ip", "route", "add", "10.77.0.3/32", "dev", "lab0"})) << lab.Error();
  TModelTestCore model;
  TString result;
  ASSERT_TRUE(model.Core().GetObjectImport().ImportObjects(
      "lab1;10.77.0.1;Lab host\nlab3;10.77.0.3;Silent host\n", false, result));
  EXPECT_EQ(result, "The operation was successful, 2 objects contaning 0 agents added");
  TReadGuard objects(model.Core().GetModel().GetObjectStore().GetLock());
  ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
  ASSERT_EQ(model.Core().GetModel().GetObjectStore().GetObjectCount(), 2);
  EXPECT_EQ(model.Core().GetModel().GetObjectStore().GetObject(0)->GetMacAddress(),
            "02-00-5E-10-00-01");
  // Nobody answers: no MAC address, and no error either.
  EXPECT_EQ(model.Core().GetModel().GetObjectStore().GetObject(1)->GetMacAddress(), "");
}

}  // namespace
}  // namespace ov
