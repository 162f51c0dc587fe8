// The manager's action-list delete and the repair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "testing/ModelRecords.h"
#include "testing/TModelTestCore.h"

namespace ov {
namespace {

class TTavrixCoreActionsTest : public ::testing::Test {
 protected:
  // The system messages as "<group>: <text>".
  std::vector<std::string> Log() const { return m_model.MessagesWithGroups(); }

  TActionListStore& Lists() { return m_core->GetModel().GetActionListStore(); }

  TModelTestCore m_model;
  TTavrixCore* m_core = &m_model.Core();
};

TEST_F(TTavrixCoreActionsTest, ValidationCreatesTheDefaultListOnlyWhenNoneExists) {
  m_core->GetModel().ValidateAlarmActions();
  ASSERT_EQ(Lists().GetActionListCount(), 1);
  TAlarmActionList* list = Lists().GetActionList(0);
  EXPECT_EQ(list->GetName(), "Default list");
  EXPECT_EQ(list->GetDescription(), "The default actionlist");
  EXPECT_NE(list->GetId(), 0u);
  EXPECT_EQ(Lists().GetDefaultActionListId(), list->GetId());
  m_core->GetModel().ValidateAlarmActions();
  EXPECT_EQ(Lists().GetActionListCount(), 1);
}

TEST_F(TTavrixCoreActionsTest, DeleteLogsRemovesAndRepairs) {
  Lists().AddActionList(MakeActionList(70, "Night"));
  Lists().AddActionList(MakeActionList(71, "Day"));
  m_model.ClearMessages();
  m_core->GetModel().DeleteActionList(99);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(Lists().GetActionListCount(), 2);

  m_core->GetModel().DeleteActionList(71);
  EXPECT_EQ(Log(), (std::vector<std::string>{"0: Action list Day deleted"}));
  EXPECT_EQ(Lists().GetActionListCount(), 1);
  EXPECT_EQ(Lists().FindActionList(71), nullptr);

  // Deleting the last list makes the repair create a new default one.
  m_core->GetModel().DeleteActionList(70);
  ASSERT_EQ(Lists().GetActionListCount(), 1);
  EXPECT_EQ(Lists().GetActionList(0)->GetName(), "Default list");
  EXPECT_EQ(Lists().GetDefaultActionListId(), Lists().GetActionList(0)->GetId());
}

}  // namespace
}  // namespace ov
