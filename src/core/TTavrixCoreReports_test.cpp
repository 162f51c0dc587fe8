// The manager's report and report-template operations and the report-template repair.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/TTavrixCore.h"
#include "testing/TModelTestCore.h"

namespace ov {
namespace {

class TTavrixCoreReportsTest : public ::testing::Test {
 protected:

  // A report whose graphs read the given agents, one graph per inner list.
  static TRefPtr<TReport> Report(uint32_t id, uint32_t templateId,
                                 const std::vector<std::vector<uint32_t>>& graphs) {
    TRefPtr<TReport> report = MakeRef<TReport>();
    report->SetId(id);
    report->SetTemplateId(templateId);
    uint32_t nextId = id * 100;
    for (const std::vector<uint32_t>& agents : graphs) {
      TRefPtr<TReportGraph> graph(new TReportGraph());
      graph->SetId(++nextId);
      for (uint32_t agentId : agents) {
        TRefPtr<TReportInput> input = MakeRef<TReportInput>();
        input->SetId(++nextId);
        input->SetAgentId(agentId);
        graph->AddInput(input);
      }
      report->AddItem(graph);
    }
    return report;
  }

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

  TModelTestCore m_model;
  TTavrixCore* m_core = &m_model.Core();
};

TEST_F(TTavrixCoreReportsTest, AddFindAndDeleteReports) {
  TRefPtr<TReport> kept = Report(5, 0, {});
  EXPECT_TRUE(m_core->AddReport(kept, false));
  TRefPtr<TReport> fresh = Report(5, 0, {});
  EXPECT_TRUE(m_core->AddReport(fresh, true));
  EXPECT_EQ(kept->GetId(), 5u);
  EXPECT_NE(fresh->GetId(), 5u);
  EXPECT_EQ(m_core->GetReportCount(), 2);
  EXPECT_EQ(m_core->FindReport(fresh->GetId()), fresh);
  EXPECT_FALSE(m_core->FindReport(12345678));
  EXPECT_EQ(m_core->GetReport(0), kept);
  EXPECT_FALSE(m_core->GetReport(2));
  m_core->DeleteReport(12345678);
  EXPECT_EQ(m_core->GetReportCount(), 2);
  m_core->DeleteReport(5);
  EXPECT_EQ(m_core->GetReportCount(), 1);
  EXPECT_EQ(m_core->GetReport(0), fresh);
}

TEST_F(TTavrixCoreReportsTest, ReportsUsingAnAgentAndRemovingIt) {
  m_core->AddReport(Report(1, 0, {{7, 8}, {7}}), false);
  m_core->AddReport(Report(2, 0, {{8}}), false);
  m_core->AddReport(Report(3, 0, {{9, 7, 7}}), false);
  TPtrArray<TRefPtr<TReport>> using7;
  m_core->GetReportsUsingAgent(7, using7);
  ASSERT_EQ(using7.GetCount(), 2);  // each report once
  EXPECT_EQ(using7[0]->GetId(), 1u);
  EXPECT_EQ(using7[1]->GetId(), 3u);

  m_core->RemoveAgentFromReports(7);
  EXPECT_EQ(Agents(*m_core->FindReport(1)), "[8][]");
  EXPECT_EQ(Agents(*m_core->FindReport(2)), "[8]");
  EXPECT_EQ(Agents(*m_core->FindReport(3)), "[9]");
  TPtrArray<TRefPtr<TReport>> none;
  m_core->GetReportsUsingAgent(7, none);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(TTavrixCoreReportsTest, RemovingAnAgentEndsEvenWhenInputsShareAnId) {
  TRefPtr<TReport> report = Report(1, 0, {{7, 7}});
  report->GetGraph(0)->GetInput(1)->SetId(report->GetGraph(0)->GetInput(0)->GetId());
  m_core->AddReport(report, false);
  m_core->RemoveAgentFromReports(7);
  EXPECT_EQ(Agents(*report), "[]");
}

TEST_F(TTavrixCoreReportsTest, FirstTemplateAddedBecomesTheDefault) {
  TRefPtr<TReportTemplate> first = MakeRef<TReportTemplate>();
  TRefPtr<TReportTemplate> second = MakeRef<TReportTemplate>();
  EXPECT_TRUE(m_core->AddReportTemplate(first));
  EXPECT_TRUE(m_core->AddReportTemplate(second));
  EXPECT_NE(first->GetId(), 0u);
  EXPECT_NE(second->GetId(), first->GetId());
  EXPECT_EQ(m_core->GetDefaultReportTemplateId(), first->GetId());
  EXPECT_EQ(m_core->GetReportTemplateCount(), 2);
  EXPECT_EQ(m_core->FindReportTemplate(second->GetId()), second);
  EXPECT_EQ(m_core->GetReportTemplate(1), second);
  EXPECT_FALSE(m_core->GetReportTemplate(2));
  EXPECT_FALSE(m_core->FindReportTemplate(0));
}

TEST_F(TTavrixCoreReportsTest, LoadedTemplatesKeepIdsAndTheStoredDefault) {
  m_core->SetDefaultReportTemplateId(9);
  TRefPtr<TReportTemplate> loaded = MakeRef<TReportTemplate>();
  loaded->SetId(8);
  m_core->AddLoadedReportTemplate(loaded);
  EXPECT_EQ(loaded->GetId(), 8u);
  EXPECT_EQ(m_core->GetDefaultReportTemplateId(), 9u);
}

TEST_F(TTavrixCoreReportsTest, ValidationCreatesTheDefaultTemplateAndRepairsReports) {
  m_core->AddReport(Report(1, 0, {}), false);
  m_core->AddReport(Report(2, 4242, {}), false);
  m_core->ValidateReportTemplates();
  ASSERT_EQ(m_core->GetReportTemplateCount(), 1);
  TRefPtr<TReportTemplate> created = m_core->GetReportTemplate(0);
  EXPECT_EQ(created->GetName(), "Default template");
  EXPECT_EQ(created->GetDescription(), "Default report template");
  EXPECT_EQ(created->GetHeader(), "OVT Network Monitor report");
  EXPECT_EQ(created->GetSchemeId(), 3);
  EXPECT_EQ(created->GetLogoPosition(), 2);
  EXPECT_EQ(m_core->GetDefaultReportTemplateId(), created->GetId());
  EXPECT_EQ(m_core->FindReport(1)->GetTemplateId(), created->GetId());
  EXPECT_EQ(m_core->FindReport(2)->GetTemplateId(), created->GetId());
  m_core->ValidateReportTemplates();
  EXPECT_EQ(m_core->GetReportTemplateCount(), 1);
}

TEST_F(TTavrixCoreReportsTest, DeletingATemplateMovesItsReportsToTheDefault) {
  TRefPtr<TReportTemplate> first = MakeRef<TReportTemplate>();
  TRefPtr<TReportTemplate> second = MakeRef<TReportTemplate>();
  m_core->AddReportTemplate(first);
  m_core->AddReportTemplate(second);
  m_core->AddReport(Report(1, second->GetId(), {}), false);
  m_core->AddReport(Report(2, first->GetId(), {}), false);
  m_core->DeleteReportTemplate(second->GetId());
  EXPECT_EQ(m_core->GetReportTemplateCount(), 1);
  EXPECT_EQ(m_core->FindReport(1)->GetTemplateId(), first->GetId());
  EXPECT_EQ(m_core->FindReport(2)->GetTemplateId(), first->GetId());
  // The last one gone: a new default template takes its place.
  m_core->DeleteReportTemplate(first->GetId());
  ASSERT_EQ(m_core->GetReportTemplateCount(), 1);
  EXPECT_EQ(m_core->GetReportTemplate(0)->GetName(), "Default template");
  EXPECT_EQ(m_core->FindReport(2)->GetTemplateId(), m_core->GetReportTemplate(0)->GetId());
}

TEST_F(TTavrixCoreReportsTest, DeletingTheDefaultTemplateMovesReportsToTheFirstRemaining) {
  TRefPtr<TReportTemplate> first = MakeRef<TReportTemplate>();
  TRefPtr<TReportTemplate> second = MakeRef<TReportTemplate>();
  m_core->AddReportTemplate(first);
  m_core->AddReportTemplate(second);
  m_core->AddReport(Report(1, first->GetId(), {}), false);
  m_core->DeleteReportTemplate(first->GetId());
  EXPECT_EQ(m_core->GetDefaultReportTemplate(), second);
  EXPECT_EQ(m_core->FindReport(1)->GetTemplateId(), second->GetId());
  m_core->DeleteReportTemplate(second->GetId());
  m_core->DeleteReportTemplate(m_core->GetReportTemplate(0)->GetId());
  EXPECT_EQ(m_core->GetReportTemplateCount(), 1);
}

TEST_F(TTavrixCoreReportsTest, ReportColors) {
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
    EXPECT_EQ(TTavrixCore::GetReportColors(reportTemplate, colors), c.found);
    if (c.found) {
      EXPECT_EQ(colors.GetId(), c.colorsId);
    }
  }
  reportTemplate.SetSchemeId(99);
  TTavrixCore::GetReportColors(reportTemplate, colors);
  EXPECT_EQ(colors, TReportColorScheme::TemplateDefault());
}

}  // namespace
}  // namespace ov
