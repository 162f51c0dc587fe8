#include "core/TWorkingCopies.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "testing/TTestRoadFixture.h"

namespace ov {
namespace {

class TWorkingCopiesTest : public TTestRoadFixture {
 protected:
  TWorkingCopies m_copies;
};

TEST_F(TWorkingCopiesTest, TakesTheLastCopyGivenBackOfTheAgentsOwnClass) {
  TRefPtr<TScriptedTestPlugin> scripted = MakeAgent(1);
  TRefPtr<TScriptedTestPlugin> local(new TScriptedLocalPlugin());
  std::unique_ptr<TTavrixPlugin> first = m_copies.Take(*scripted);
  std::unique_ptr<TTavrixPlugin> second = m_copies.Take(*scripted);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const TTavrixPlugin& firstCopy = *first;
  EXPECT_EQ(typeid(firstCopy), typeid(TScriptedTestPlugin));
  const TTavrixPlugin* firstAt = first.get();
  const TTavrixPlugin* secondAt = second.get();
  m_copies.Give(std::move(first));
  m_copies.Give(std::move(second));
  EXPECT_EQ(m_copies.GetKeptCount(), 2);
  // Another class never gets them: it gets a new copy of its own class.
  std::unique_ptr<TTavrixPlugin> other = m_copies.Take(*local);
  const TTavrixPlugin& otherCopy = *other;
  EXPECT_EQ(typeid(otherCopy), typeid(TScriptedLocalPlugin));
  EXPECT_EQ(m_copies.GetKeptCount(), 2);
  // Newest first: the warmest copy serves the next test.
  std::unique_ptr<TTavrixPlugin> again = m_copies.Take(*scripted);
  EXPECT_EQ(again.get(), secondAt);
  again = m_copies.Take(*scripted);
  EXPECT_EQ(again.get(), firstAt);
  EXPECT_EQ(m_copies.GetKeptCount(), 0);
}

TEST_F(TWorkingCopiesTest, KeepsNoMoreThanItsLimitPerClass) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(2);
  std::vector<std::unique_ptr<TTavrixPlugin>> taken;
  for (size_t i = 0; i < TWorkingCopies::kKeptPerClass + 3; ++i) {
    taken.push_back(m_copies.Take(*agent));
  }
  for (std::unique_ptr<TTavrixPlugin>& copy : taken) m_copies.Give(std::move(copy));
  EXPECT_EQ(m_copies.GetKeptCount(), static_cast<int>(TWorkingCopies::kKeptPerClass));
}

// A kept copy may wait long for the next test of its class: it must not keep its last
// agent's object or log entries alive meanwhile.
TEST_F(TWorkingCopiesTest, AKeptCopyHoldsNothingOfItsLastAgent) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(3);
  TRefPtr<TTavrixObject> object(new TTavrixObject());
  agent->SetOwner(object.Get());
  agent->AddError(TString("unreachable"));
  ASSERT_EQ(agent->GetErrorLogCount(), 1);
  TRefPtr<TAgentLogEntry> entry(agent->GetErrorLogEntry(0));
  const int objectReferences = object->GetRefCount();
  const int entryReferences = entry->GetRefCount();
  std::unique_ptr<TTavrixPlugin> copy = m_copies.Take(*agent);
  copy->CopyFrom(*agent);
  EXPECT_EQ(copy->GetOwner(), object.Get());
  EXPECT_GT(object->GetRefCount(), objectReferences);
  EXPECT_GT(entry->GetRefCount(), entryReferences);
  m_copies.Give(std::move(copy));
  EXPECT_EQ(object->GetRefCount(), objectReferences);
  EXPECT_EQ(entry->GetRefCount(), entryReferences);
  // Filled again, it is the next agent's copy as a new one would be.
  TRefPtr<TScriptedTestPlugin> next = MakeAgent(4);
  copy = m_copies.Take(*next);
  copy->CopyFrom(*next);
  EXPECT_EQ(copy->GetOwner(), nullptr);
  EXPECT_EQ(copy->GetErrorLogCount(), 0);
  EXPECT_EQ(copy->GetId(), 4u);
}

}  // namespace
}  // namespace ov
