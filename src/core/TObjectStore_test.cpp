// The object store on its own: networks, objects, agents added to objects, the start-up
// repair of networks and the release of deleted objects.
#include "core/TObjectStore.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "foundation/TIdCounter.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "platform/Semaphore.h"
#include "testing/TFakeAgentContext.h"
#include "testing/THeldLock.h"
#include "testing/TScriptedTestPlugin.h"

namespace ov {
namespace {

class TObjectStoreTest : public ::testing::Test {
 protected:
  // Agents and objects hold each other by reference: emptied as the shutdown would.
  ~TObjectStoreTest() override { m_store.ReleaseObjects(); }

  TReadWriteLock& Lock() { return m_store.GetLock(); }

  // A new object in the store with agents of the given names (new ids).
  TRefPtr<TTavrixObject> AddObject(const char* name, std::initializer_list<const char*> agents) {
    TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
    object->SetName(name);
    object->SetDestination(TString(name) + ".example");
    {
      TWriteGuard objects(Lock());
      EXPECT_TRUE(objects.Lock(TObjectStore::kLockTimeoutMs));
      EXPECT_TRUE(m_store.AddNewObject(object.Get()));
    }
    for (const char* agentName : agents) {
      TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
      agent->SetName(agentName);
      EXPECT_TRUE(m_store.TestObject(object.Get(), agent.Get()));
    }
    return object;
  }

  TRefPtr<TTavrixPlugin> FindPlugin(uint32_t agentId) {
    TReadGuard objects(Lock());
    EXPECT_TRUE(objects.Lock(TObjectStore::kLockTimeoutMs));
    return m_store.FindPlugin(agentId);
  }

  platform::Semaphore m_logSemaphore{1, 1};
  TListLocks::TSet m_locks{m_logSemaphore};
  TFakeAgentContext m_context;
  TObjectStore m_store{m_locks, m_context};
};

TEST_F(TObjectStoreTest, FirstNetworkAddedBecomesTheDefault) {
  TWriteGuard objects(Lock());
  ASSERT_TRUE(objects.Lock(TObjectStore::kLockTimeoutMs));
  const uint32_t before = GetIdCounter().GetCurrent();
  const TRefPtr<TNetwork> first = MakeRef<TNetwork>();
  const TRefPtr<TNetwork> second = MakeRef<TNetwork>();
  EXPECT_TRUE(m_store.AddNetwork(first.Get()));
  EXPECT_TRUE(m_store.AddNetwork(second.Get()));
  EXPECT_GT(first->GetId(), before);
  EXPECT_GT(second->GetId(), first->GetId());
  EXPECT_EQ(m_store.GetDefaultNetworkId(), first->GetId());
  EXPECT_EQ(m_store.GetNetworkCount(), 2);
  EXPECT_EQ(m_store.FindNetwork(second->GetId()), second);
  EXPECT_EQ(m_store.GetNetwork(0), first);
  EXPECT_EQ(m_store.FindNetwork(0), nullptr);

  const TRefPtr<TNetwork> loaded = MakeRef<TNetwork>();
  loaded->SetId(first->GetId() + 100);
  EXPECT_TRUE(m_store.AddLoadedNetwork(loaded.Get()));
  EXPECT_EQ(loaded->GetId(), first->GetId() + 100);

  // Deleting removes the record only; the default id stays as it was.
  EXPECT_FALSE(m_store.DeleteNetwork(123456789));
  EXPECT_EQ(m_store.GetNetworkCount(), 3);
  EXPECT_TRUE(m_store.DeleteNetwork(first->GetId()));
  EXPECT_EQ(m_store.GetNetworkCount(), 2);
  EXPECT_EQ(m_store.GetNetwork(0), second);
  EXPECT_EQ(m_store.GetDefaultNetworkId(), first->GetId());
  EXPECT_EQ(first->GetRefCount(), 1);  // only the test's holder is left
}

TEST_F(TObjectStoreTest, ObjectsAreAddedAndFound) {
  const TRefPtr<TTavrixObject> web = AddObject("Web", {});
  const TRefPtr<TTavrixObject> loaded = MakeRef<TTavrixObject>();
  loaded->SetName("web");
  loaded->SetDestination("10.9.9.9");
  loaded->SetId(GetIdCounter().GetCurrent() + 50);
  const uint32_t loadedId = loaded->GetId();
  {
    TWriteGuard objects(Lock());
    ASSERT_TRUE(objects.Lock(TObjectStore::kLockTimeoutMs));
    EXPECT_TRUE(m_store.AddLoadedObject(loaded.Get()));
  }
  const TRefPtr<TTavrixObject> twin = AddObject("Web", {});
  EXPECT_EQ(loaded->GetId(), loadedId);
  EXPECT_NE(web->GetId(), twin->GetId());
  // Objects made without a context are given the store's.
  EXPECT_EQ(web->GetContext(), &m_context);
  EXPECT_EQ(loaded->GetContext(), &m_context);

  {
    TReadGuard objects(Lock());
    ASSERT_TRUE(objects.Lock(TObjectStore::kLockTimeoutMs));
    EXPECT_EQ(m_store.FindObject(loadedId), loaded.Get());
    EXPECT_EQ(m_store.FindObject(0), nullptr);
    TPtrArray<uint32_t> ids;
    m_store.GetObjectIds(ids);
    ASSERT_EQ(ids.GetCount(), 3);
    EXPECT_EQ(ids[0], web->GetId());
    EXPECT_EQ(ids[1], loadedId);
    EXPECT_EQ(ids[2], twin->GetId());
  }

  // Exact, case-sensitive, first in list order; takes its own lock.
  static const struct {
    const char* name;
    int expected;  // index into the list, -1 none
  } kCases[] = {{"Web", 0}, {"web", 1}, {"WEB", -1}, {"Web ", -1}, {"", -1}};
  const TTavrixObject* list[] = {web.Get(), loaded.Get(), twin.Get()};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TRefPtr<TTavrixObject> found = m_store.FindObjectByName(c.name);
    EXPECT_EQ(found.Get(), c.expected < 0 ? nullptr : list[c.expected]);
  }

  TPtrArray<TString> addresses;
  addresses.Add("kept");
  m_store.GetObjectAddresses(addresses);
  ASSERT_EQ(addresses.GetCount(), 4);
  EXPECT_EQ(addresses[0], "kept");
  EXPECT_EQ(addresses[1], "Web.example");
  EXPECT_EQ(addresses[2], "10.9.9.9");
  EXPECT_EQ(addresses[3], "Web.example");
}

TEST_F(TObjectStoreTest, NameLookupAndAddressesGiveUpWhileTheObjectsLockIsHeld) {
  AddObject("busy", {});
  THeldLock held(Lock());
  EXPECT_EQ(m_store.FindObjectByName("busy"), nullptr);
  TPtrArray<TString> addresses;
  m_store.GetObjectAddresses(addresses);
  EXPECT_EQ(addresses.GetCount(), 0);
}

TEST_F(TObjectStoreTest, FindPluginWalksEveryObject) {
  const TRefPtr<TTavrixObject> first = AddObject("a", {"a1", "a2"});
  const TRefPtr<TTavrixObject> second = AddObject("b", {"b1"});
  const TRefPtr<TTavrixPlugin> found = FindPlugin(second->GetAgent(0)->GetId());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->GetName(), "b1");
  EXPECT_EQ(FindPlugin(first->GetAgent(1)->GetId())->GetName(), "a2");
  EXPECT_EQ(FindPlugin(0), nullptr);
  {
    // An object whose lock is not had is skipped.
    THeldLock held(first->GetLock());
    EXPECT_EQ(FindPlugin(first->GetAgent(0)->GetId()), nullptr);
  }
}

TEST_F(TObjectStoreTest, ValidateNetworksMakesTheDefaultNetworkAndGivesItToObjectsWithout) {
  const TRefPtr<TTavrixObject> without = AddObject("without", {});
  const TRefPtr<TTavrixObject> orphan = AddObject("orphan", {});
  orphan->SetNetworkId(987654);
  TWriteGuard objects(Lock());
  ASSERT_TRUE(objects.Lock(TObjectStore::kLockTimeoutMs));
  m_store.ValidateNetworks();
  ASSERT_EQ(m_store.GetNetworkCount(), 1);
  const TRefPtr<TNetwork> network = m_store.GetNetwork(0);
  EXPECT_EQ(network->GetName(), "Default network");
  EXPECT_EQ(network->GetDescription(), "The default network");
  EXPECT_TRUE(network->IsActive());
  EXPECT_EQ(m_store.GetDefaultNetworkId(), network->GetId());
  EXPECT_EQ(without->GetNetworkId(), network->GetId());
  EXPECT_EQ(orphan->GetNetworkId(), 987654u);  // a deleted network's id is left alone

  m_store.ValidateNetworks();
  EXPECT_EQ(m_store.GetNetworkCount(), 1);
}

TEST_F(TObjectStoreTest, ObjectViewsCopyTheListedFieldsOfTheChosenGroups) {
  const TRefPtr<TTavrixObject> first = AddObject("first", {});
  const TRefPtr<TTavrixObject> second = AddObject("second", {});
  const TRefPtr<TTavrixObject> third = AddObject("third", {});
  const TRefPtr<TNetwork> network = MakeRef<TNetwork>();
  TWriteGuard objects(Lock());
  ASSERT_TRUE(objects.Lock(TObjectStore::kLockTimeoutMs));
  m_store.AddNetwork(network.Get());
  first->SetNetworkId(network->GetId());
  first->SetDescription("the first");
  first->SetOperatorGroupId(4);
  first->SetActive(false);
  first->SetInMaintenance(true);
  second->SetNetworkId(network->GetId() + 1000);  // a network that no longer exists
  second->SetOperatorGroupId(5);
  third->SetOperatorGroupId(6);

  static const struct {
    const char* what;
    std::vector<uint32_t> groups;
    bool all;
    std::vector<const char*> names;
  } kCases[] = {{"all", {}, true, {"first", "second", "third"}},
                {"groups 4 and 6", {6, 4}, false, {"first", "third"}},
                {"no group", {}, false, {}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<TObjectStore::TObjectView> views;
    m_store.GetObjectViews(views, c.all ? nullptr : &c.groups);
    ASSERT_EQ(views.size(), c.names.size());
    for (size_t i = 0; i < views.size(); ++i) EXPECT_EQ(views[i].name, c.names[i]);
  }

  std::vector<TObjectStore::TObjectView> views;
  m_store.GetObjectViews(views);
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0].object, first);
  EXPECT_EQ(views[0].id, first->GetId());
  EXPECT_EQ(views[0].operatorGroupId, 4u);
  EXPECT_EQ(views[0].description, "the first");
  EXPECT_FALSE(views[0].active);
  EXPECT_TRUE(views[0].maintenance);
  EXPECT_EQ(views[0].network, network);
  EXPECT_TRUE(views[1].active);
  EXPECT_FALSE(views[1].maintenance);
  EXPECT_EQ(views[1].network, nullptr);
}

TEST_F(TObjectStoreTest, RemovedObjectGivesUpItsAgentsOnceItsLockIsHad) {
  const TRefPtr<TTavrixObject> gone = AddObject("gone", {"g1", "g2"});
  TWriteGuard objects(Lock());
  ASSERT_TRUE(objects.Lock(TObjectStore::kLockTimeoutMs));
  EXPECT_FALSE(m_store.RemoveObjectRecord(123456789));
  ASSERT_TRUE(m_store.RemoveObjectRecord(gone->GetId()));
  EXPECT_EQ(m_store.FindObject(gone->GetId()), nullptr);
  m_store.KeepRemovedObject(gone);
  {
    THeldLock held(gone->GetLock());
    m_store.ReleaseRemovedObjects(0);
    EXPECT_EQ(gone->GetAgentCount(), 2);  // still busy: kept aside with its agents
  }
  m_store.ReleaseRemovedObjects(0);
  EXPECT_EQ(gone->GetAgentCount(), 0);
  EXPECT_EQ(gone->GetRefCount(), 1);  // only the test's holder is left
}

}  // namespace
}  // namespace ov
