// The graph operations of the report module over a real model and the real statistics
// catalogue (built from the shipped language file): the list of value kinds a graph offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TPropertyRecord.h"
#include "statistics/TStatisticsDatabase.h"
#include "testing/TFakePageContext.h"
#include "testing/TFakeStatisticsContext.h"
#include "web/pages/reports/TReportModule.h"

namespace ov {
namespace {

class TReportModuleGraphsTest : public ::testing::Test {
 protected:
  TReportModuleGraphsTest() : m_database(m_statistics), m_module(m_context, 50) {
    EXPECT_TRUE(m_statistics.LoadLanguage(std::string(OV_BINARY_DIR) + "/bin/resource.lng"));
    m_database.BuildParameterCatalogue();
    m_context.GetFakeAgentContext().SetStatisticsDatabase(&m_database);
  }

  // The ids of the list, in its order.
  std::vector<int> ListedIds(int skipSubTyped, int skipGroupTypes) {
    TNameValueList list;
    TString error;
    EXPECT_TRUE(m_module.GetGraphInputList(list, error, skipSubTyped, skipGroupTypes));
    std::vector<int> ids;
    for (int i = 0; i < list.GetRecords().GetCount(); ++i) {
      ids.push_back(list.GetRecords().GetAt(i).GetInt("input_id"));
    }
    return ids;
  }

  TFakeStatisticsContext m_statistics;
  TStatisticsDatabase m_database;
  TFakePageContext m_context;
  TReportModule m_module;
};

bool Has(const std::vector<int>& ids, int id) {
  for (int listed : ids) {
    if (listed == id) return true;
  }
  return false;
}

TEST_F(TReportModuleGraphsTest, GraphInputListFollowsTheCatalogueAndItsSkips) {
  // The catalogue's own order and names, nothing left out.
  TNameValueList all;
  TString error;
  ASSERT_TRUE(m_module.GetGraphInputList(all, error, 0, 0));
  ASSERT_EQ(all.GetRecords().GetCount(), m_database.GetParameterTypeCount());
  for (int i = 0; i < m_database.GetParameterTypeCount(); ++i) {
    const TStatisticsParameter& type = *m_database.GetParameterTypeAt(i);
    const TPropertyRecord& record = all.GetRecords().GetAt(i);
    EXPECT_EQ(record.GetInt("input_id"), type.GetId());
    EXPECT_EQ(record.GetText("input_name").Str(),
              type.GetGroupName().Str() + " : " + type.GetName().Str());
  }

  // The temperature group (16) and one of its probes (26): which skip drops which.
  static const struct {
    int skipSubTyped;
    int skipGroupTypes;
    bool group;
    bool probe;
  } kCases[] = {
      {0, 0, true, true},
      {1, 0, true, false},
      {0, 1, false, true},
      {1, 1, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.skipSubTyped) + "/" + std::to_string(c.skipGroupTypes));
    const std::vector<int> ids = ListedIds(c.skipSubTyped, c.skipGroupTypes);
    EXPECT_TRUE(Has(ids, 2));
    EXPECT_TRUE(Has(ids, 3));
    EXPECT_EQ(Has(ids, 16), c.group);
    EXPECT_EQ(Has(ids, 26), c.probe);
  }
}

TEST_F(TReportModuleGraphsTest, GraphInputListWithoutCatalogueIsEmpty) {
  m_context.GetFakeAgentContext().SetStatisticsDatabase(nullptr);
  EXPECT_TRUE(ListedIds(0, 0).empty());
}

}  // namespace
}  // namespace ov
