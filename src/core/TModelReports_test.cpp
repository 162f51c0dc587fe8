// The model's report-template delete and repair.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/TModel.h"
#include "testing/ModelRecords.h"
#include "testing/TTestModel.h"

namespace ov {
namespace {

class TModelReportsTest : public ::testing::Test {
 protected:
  TReportStore& Reports() { return m_model.Get().GetReportStore(); }

  TTestModel m_model;
};

TEST_F(TModelReportsTest, ValidationCreatesTheDefaultTemplateAndRepairsReports) {
  Reports().AddReport(MakeReportOfGraphs(1, 0, {}), false);
  Reports().AddReport(MakeReportOfGraphs(2, 4242, {}), false);
  m_model.Get().ValidateReportTemplates();
  ASSERT_EQ(Reports().GetReportTemplateCount(), 1);
  TRefPtr<TReportTemplate> created = Reports().GetReportTemplate(0);
  EXPECT_EQ(created->GetName(), "Default template");
  EXPECT_EQ(created->GetDescription(), "Default report template");
  EXPECT_EQ(created->GetHeader(), "OVT Network Monitor report");
  EXPECT_EQ(created->GetSchemeId(), 3);
  EXPECT_EQ(created->GetLogoPosition(), 2);
  EXPECT_EQ(Reports().GetDefaultReportTemplateId(), created->GetId());
  EXPECT_EQ(Reports().FindReport(1)->GetTemplateId(), created->GetId());
  EXPECT_EQ(Reports().FindReport(2)->GetTemplateId(), created->GetId());
  m_model.Get().ValidateReportTemplates();
  EXPECT_EQ(Reports().GetReportTemplateCount(), 1);
}

TEST_F(TModelReportsTest, DeletingATemplateMovesItsReportsToTheDefault) {
  TRefPtr<TReportTemplate> first = MakeRef<TReportTemplate>();
  TRefPtr<TReportTemplate> second = MakeRef<TReportTemplate>();
  Reports().AddReportTemplate(first);
  Reports().AddReportTemplate(second);
  Reports().AddReport(MakeReportOfGraphs(1, second->GetId(), {}), false);
  Reports().AddReport(MakeReportOfGraphs(2, first->GetId(), {}), false);
  m_model.Get().DeleteReportTemplate(second->GetId());
  EXPECT_EQ(Reports().GetReportTemplateCount(), 1);
  EXPECT_EQ(Reports().FindReport(1)->GetTemplateId(), first->GetId());
  EXPECT_EQ(Reports().FindReport(2)->GetTemplateId(), first->GetId());
  // The last one gone: a new default template takes its place.
  m_model.Get().DeleteReportTemplate(first->GetId());
  ASSERT_EQ(Reports().GetReportTemplateCount(), 1);
  EXPECT_EQ(Reports().GetReportTemplate(0)->GetName(), "Default template");
  EXPECT_EQ(Reports().FindReport(2)->GetTemplateId(), Reports().GetReportTemplate(0)->GetId());
}

TEST_F(TModelReportsTest, DeletingTheDefaultTemplateMovesReportsToTheFirstRemaining) {
  TRefPtr<TReportTemplate> first = MakeRef<TReportTemplate>();
  TRefPtr<TReportTemplate> second = MakeRef<TReportTemplate>();
  Reports().AddReportTemplate(first);
  Reports().AddReportTemplate(second);
  Reports().AddReport(MakeReportOfGraphs(1, first->GetId(), {}), false);
  m_model.Get().DeleteReportTemplate(first->GetId());
  EXPECT_EQ(Reports().GetDefaultReportTemplate(), second);
  EXPECT_EQ(Reports().FindReport(1)->GetTemplateId(), second->GetId());
  m_model.Get().DeleteReportTemplate(second->GetId());
  m_model.Get().DeleteReportTemplate(Reports().GetReportTemplate(0)->GetId());
  EXPECT_EQ(Reports().GetReportTemplateCount(), 1);
}

}  // namespace
}  // namespace ov
