// The object page base: the defaults of its data operations.
#include "web/pages/objects/TObjectPages.h"

#include <gtest/gtest.h>

#include <string>

namespace ov {
namespace {

// The page base's defaults answer false or 0 and do nothing.
TEST(TObjectPagesTest, DataOperationDefaultsAnswerFalse) {
  TObjectPages pages;
  TNameValueList result;
  TString error;
  TPtrArray<uint32_t> ids;
  EXPECT_FALSE(pages.GetObjectAgentList(ids, result, error));
  EXPECT_FALSE(pages.GetAgentList(result, 0, "", false, 0, true, error));
  EXPECT_FALSE(pages.GetAgentStatusList(1, result, TAgentValueSet::All(), error));
  EXPECT_FALSE(pages.GetAgentsByType(result, "", false, error));
  EXPECT_FALSE(pages.GetDependencyTreeList(result, 0, error));
  EXPECT_FALSE(pages.GetActionLists(result, 0, error));
  EXPECT_FALSE(pages.GetActionList(1, result, error));
  EXPECT_FALSE(pages.GetOperatorGroup(1, result, error));
  EXPECT_FALSE(pages.IsObjectOfOperator(1, "", error));
  EXPECT_EQ(pages.GetStartTime(), 0);
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_EQ(result.GetRecords().GetCount(), 0);
}

}  // namespace
}  // namespace ov
