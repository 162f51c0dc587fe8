// The report store on its own: reports, templates, the default template and the colours.
#include "core/TReportStore.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/ModelRecords.h"
#include "testing/TTestListLocks.h"

namespace ov {
namespace {

class TReportStoreTest : public ::testing::Test {
 protected:
  static std::string Agents(const TReport& report) {
    std::string out;
    for (int n = 0; n < report.GetGraphCount(); ++n) {
      out += "[";
      TRefPtr<TReportGraph> graph = report.GetGraph(n);
      for (int i = 0; i < graph->GetInputCount(); ++i) {
        out += (i ? "," : "") + std::to_string(graph->GetInput(i)->GetAgentId());
      }
      out += "]";
    }
    return out;
  }

  TTestListLocks m_locks;
  TReportStore m_store{m_locks.Get()};
};

TEST_F(TReportStoreTest, AddFindAndDeleteReports) {
  TRefPtr<TReport> kept = MakeReportOfGraphs(5, 0, {});
  EXPECT_TRUE(m_store.AddReport(kept, false));
  TRefPtr<TReport> fresh = MakeReportOfGraphs(5, 0, {});
  EXPECT_TRUE(m_store.AddReport(fresh, true));
  EXPECT_EQ(kept->GetId(), 5u);
  EXPECT_NE(fresh->GetId(), 5u);
  EXPECT_EQ(m_store.GetReportCount(), 2);
  EXPECT_EQ(m_store.FindReport(fresh->GetId()), fresh);
  EXPECT_FALSE(m_store.FindReport(12345678));
  EXPECT_EQ(m_store.GetReport(0), kept);
  EXPECT_FALSE(m_store.GetReport(2));
  m_store.DeleteReport(12345678);
  EXPECT_EQ(m_store.GetReportCount(), 2);
  m_store.DeleteReport(5);
  EXPECT_EQ(m_store.GetReportCount(), 1);
  EXPECT_EQ(m_store.GetReport(0), fresh);
}

TEST_F(TReportStoreTest, ReportsUsingAnAgentAndRemovingIt) {
  m_store.AddReport(MakeReportOfGraphs(1, 0, {{7, 8}, {7}}), false);
  m_store.AddReport(MakeReportOfGraphs(2, 0, {{8}}), false);
  m_store.AddReport(MakeReportOfGraphs(3, 0, {{9, 7, 7}}), false);
  TPtrArray<TRefPtr<TReport>> using7;
  m_store.GetReportsUsingAgent(7, using7);
  ASSERT_EQ(using7.GetCount(), 2);  // each report once
  EXPECT_EQ(using7[0]->GetId(), 1u);
  EXPECT_EQ(using7[1]->GetId(), 3u);

  m_store.RemoveAgentFromReports(7);
  EXPECT_EQ(Agents(*m_store.FindReport(1)), "[8][]");
  EXPECT_EQ(Agents(*m_store.FindReport(2)), "[8]");
  EXPECT_EQ(Agents(*m_store.FindReport(3)), "[9]");
  TPtrArray<TRefPtr<TReport>> none;
  m_store.GetReportsUsingAgent(7, none);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(TReportStoreTest, RemovingAnAgentEndsEvenWhenInputsShareAnId) {
  TRefPtr<TReport> report = MakeReportOfGraphs(1, 0, {{7, 7}});
  report->GetGraph(0)->GetInput(1)->SetId(report->GetGraph(0)->GetInput(0)->GetId());
  m_store.AddReport(report, false);
  m_store.RemoveAgentFromReports(7);
  EXPECT_EQ(Agents(*report), "[]");
}

TEST_F(TReportStoreTest, FirstTemplateAddedBecomesTheDefault) {
  TRefPtr<TReportTemplate> first = MakeRef<TReportTemplate>();
  TRefPtr<TReportTemplate> second = MakeRef<TReportTemplate>();
  EXPECT_TRUE(m_store.AddReportTemplate(first));
  EXPECT_TRUE(m_store.AddReportTemplate(second));
  EXPECT_NE(first->GetId(), 0u);
  EXPECT_NE(second->GetId(), first->GetId());
  EXPECT_EQ(m_store.GetDefaultReportTemplateId(), first->GetId());
  EXPECT_EQ(m_store.GetReportTemplateCount(), 2);
  EXPECT_EQ(m_store.FindReportTemplate(second->GetId()), second);
  EXPECT_EQ(m_store.GetReportTemplate(1), second);
  EXPECT_FALSE(m_store.GetReportTemplate(2));
  EXPECT_FALSE(m_store.FindReportTemplate(0));
}

TEST_F(TReportStoreTest, LoadedTemplatesKeepIdsAndTheStoredDefault) {
  m_store.SetDefaultReportTemplateId(9);
  TRefPtr<TReportTemplate> loaded = MakeRef<TReportTemplate>();
  loaded->SetId(8);
  m_store.AddLoadedReportTemplate(loaded);
  EXPECT_EQ(loaded->GetId(), 8u);
  EXPECT_EQ(m_store.GetDefaultReportTemplateId(), 9u);
}

TEST_F(TReportStoreTest, ReportColors) {
  TReportTemplate reportTemplate;
  TReportColorScheme colors;
  static const struct {
    uint16_t schemeId;
    bool found;
    uint32_t colorsId;
  } kCases[] = {{1, true, 1}, {3, true, 3}, {99, true, 0}, {0, false, 0}, {4, false, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.schemeId);
    reportTemplate.SetSchemeId(c.schemeId);
    colors = TReportColorScheme();
    EXPECT_EQ(TReportStore::GetReportColors(reportTemplate, colors), c.found);
    if (c.found) {
      EXPECT_EQ(colors.GetId(), c.colorsId);
    }
  }
  reportTemplate.SetSchemeId(99);
  TReportStore::GetReportColors(reportTemplate, colors);
  EXPECT_EQ(colors, TReportColorScheme::TemplateDefault());
}

TEST_F(TReportStoreTest, BuiltInColourSchemes) {
  static const struct {
    uint32_t id;
    uint32_t firstColour;  // packed 0xAARRGGBB
    uint32_t gridColour;
  } kCases[] = {
      {1, 0xFFD1E1ED, 0xFF3288FA}, {2, 0xFFA0A0A0, 0xFF000000}, {3, 0xFF9CB6C6, 0xFF000000}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    const TReportColorScheme* scheme = TReportStore::FindReportColorScheme(c.id);
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(scheme->GetId(), c.id);
    EXPECT_EQ(scheme->GetColor(0).ToPacked(), c.firstColour);
    EXPECT_EQ(scheme->GetColor(2).ToPacked(), c.gridColour);
  }
  for (uint32_t id : {0u, 4u, 99u, 0xFFFFFFFFu}) {
    EXPECT_EQ(TReportStore::FindReportColorScheme(id), nullptr) << id;
  }
}

}  // namespace
}  // namespace ov
