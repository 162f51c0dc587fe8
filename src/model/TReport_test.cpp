#include "model/TReport.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/TIdCounter.h"
#include "model/TReportComment.h"
#include "model/TReportImage.h"
#include "testing/TestDataFile.h"
#include "testing/TestFiles.h"

namespace ov {
namespace {

using testfiles::TempDir;

TRefPtr<TReportInput> Input(uint32_t id, uint32_t objectId, uint32_t agentId, uint16_t type) {
  TRefPtr<TReportInput> input = MakeRef<TReportInput>();
  input->SetId(id);
  input->SetObjectId(objectId);
  input->SetAgentId(agentId);
  input->SetParameterType(type);
  input->SetName(TString("in" + std::to_string(id)));
  return input;
}

TRefPtr<TReport> SampleReport() {
  TRefPtr<TReport> report = MakeRef<TReport>();
  report->SetId(100);
  report->SetTemplateId(7);
  report->SetFlags(3);
  report->SetName("Weekly");
  report->SetDescription("Servers of the week");
  TRefPtr<TReportGraph> graph(new TReportGraph());
  graph->SetId(101);
  graph->SetHeading("Load %P");
  graph->SetPeriod(TReportGraph::kLastWeek);
  graph->SetChartType(2);
  graph->SetWidth(640);
  graph->SetHeight(480);
  graph->SetDataType(9);
  graph->SetFilterMin("0.5");
  graph->SetScaleMax("100");
  graph->AddInput(Input(102, 20, 21, 2));
  graph->AddInput(Input(103, 20, 22, 3));
  report->AddItem(graph);
  TRefPtr<TReportComment> comment(new TReportComment());
  comment->SetId(104);
  comment->SetText("Quiet week");
  comment->SetAlignment(2);
  comment->SetFont(1);
  report->AddItem(comment);
  TRefPtr<TReportImage> image(new TReportImage());
  image->SetId(105);
  image->SetImage("logo.png");
  image->SetPlacement(3);
  report->AddItem(image);
  return report;
}

std::string ItemIds(const TReport& report) {
  std::string out;
  for (int i = 0; i < report.GetItemCount(); ++i) {
    if (!out.empty()) out += ",";
    out += std::to_string(report.GetItem(i)->GetId());
  }
  return out;
}

TEST(TReportTest, BlockLayoutAndRoundTrip) {
  TempDir dir;
  TRefPtr<TReport> report = SampleReport();
  const std::string first = dir.Path("first.kvd");
  testfiles::WriteDataFile(first, [&](TDataFile& file) { report->Save(file); });

  TDataFile layout;
  ASSERT_TRUE(testfiles::OpenAtEntry(layout, first, "REPORT_BEGIN"));
  // Numbers and short texts each take whole cipher blocks (8 bytes, 16 with a length word).
  EXPECT_EQ(testfiles::BlockLayout(layout),
            "REPORT_NAME:16,REPORT_DESCR:32,REPORT_TID:8,REPORT_ID:8,REPORT_FLAGS:8,"
            "REPORTG_BEGIN:0{REPORTG_DESCR:16,REPORTG_HEAD:16,REPORTG_ID:8,REPORTG_FLAGS:8,"
            "REPORTG_TYPE:8,REPORTG_DTYPE:8,REPORTG_PERIO:8,REPORTG_WIDTH:8,REPORTG_HEIGH:8,"
            "REPORTG_UPER1:16,REPORTG_UPER2:16,REPORTG_FMIN:16,REPORTG_FMAX:16,REPORTG_SMIN:16,"
            "REPORTG_SMAX:16,"
            "REPORTI_BEGIN:0{REPORTI_ID:8,REPORTI_TYPE:8,REPORTI_OID:8,REPORTI_AID:8,"
            "REPORTI_RID:8,REPORTI_PN:16},"
            "REPORTI_BEGIN:0{REPORTI_ID:8,REPORTI_TYPE:8,REPORTI_OID:8,REPORTI_AID:8,"
            "REPORTI_RID:8,REPORTI_PN:16}},"
            "REPORTC_BEGIN:0{REPORTC_TXT:24,REPORTC_ID:8,REPORTC_FLG:8,REPORTC_FNT:8,"
            "REPORTC_ALG:8},"
            "REPORTIMG_BEGN:0{REPORTIMG_IMG:24,REPORTIMG_ID:8,REPORTIMG_PMT:8}");

  TRefPtr<TReport> loaded = MakeRef<TReport>();
  TDataFile in;
  ASSERT_TRUE(testfiles::OpenAtEntry(in, first, "REPORT_BEGIN"));
  loaded->Load(in);
  EXPECT_EQ(loaded->GetId(), 100u);
  EXPECT_EQ(loaded->GetTemplateId(), 7u);
  EXPECT_EQ(loaded->GetName(), "Weekly");
  EXPECT_EQ(ItemIds(*loaded), "101,104,105");
  ASSERT_EQ(loaded->GetGraphCount(), 1);
  TRefPtr<TReportGraph> graph = loaded->GetGraph(0);
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->GetType(), TReportItem::kGraph);
  EXPECT_EQ(graph->GetPeriod(), TReportGraph::kLastWeek);
  EXPECT_EQ(graph->GetScaleMax(), "100");
  ASSERT_EQ(graph->GetInputCount(), 2);
  EXPECT_EQ(graph->GetInput(1)->GetAgentId(), 22u);
  EXPECT_EQ(loaded->FindItem(104)->GetType(), TReportItem::kComment);
  EXPECT_EQ(loaded->FindItem(105)->GetType(), TReportItem::kImage);

  const std::string second = dir.Path("second.kvd");
  testfiles::WriteDataFile(second, [&](TDataFile& file) { loaded->Save(file); });
  EXPECT_EQ(testfiles::ReadBytes(first), testfiles::ReadBytes(second));
}

TEST(TReportTest, LoadedIdsRaiseTheCounterAndMissingKeysKeepDefaults) {
  TempDir dir;
  const uint32_t reportId = GetIdCounter().GetCurrent() + 500;
  testfiles::WriteDataFile(dir.Path("a.kvd"), [&](TDataFile& file) {
    file.BeginEntry("REPORT_BEGIN");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    file.BeginEntry("REPORT_ID");
    file.GetFile()->WriteLong(&reportId);
    file.EndEntry(0, 0);
    file.BeginEntry("REPORT_UNKNOWN");
    file.EndEntry(0, 0);
    file.BeginEntry("REPORTG_BEGIN");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    file.BeginEntry("REPORTG_HEAD");
    file.GetFile()->WriteString("no period");
    file.EndEntry(0, 0);
    file.EndSubDir();
    file.EndSubDir();
  });
  TReport report;
  TDataFile in;
  ASSERT_TRUE(testfiles::OpenAtEntry(in, dir.Path("a.kvd"), "REPORT_BEGIN"));
  report.Load(in);
  EXPECT_EQ(report.GetId(), reportId);
  EXPECT_GT(GetIdCounter().NextId(), reportId);
  TRefPtr<TReportGraph> graph = report.GetGraph(0);
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->GetHeading(), "no period");
  EXPECT_EQ(graph->GetPeriod(), TReportGraph::kUserDefined);
  EXPECT_EQ(graph->GetChartType(), 1);
  EXPECT_EQ(graph->GetFlags(), 1u);
}

TEST(TReportTest, CloneIsDeepWithNewIds) {
  TRefPtr<TReport> report = SampleReport();
  report->SetName(std::string(60, 'n').c_str());
  TRefPtr<TReport> copy = report->Clone(false);
  EXPECT_EQ(copy->GetName(), ("Copy of " + std::string(56, 'n')).c_str());
  EXPECT_NE(copy->GetId(), report->GetId());
  EXPECT_EQ(copy->GetTemplateId(), 7u);
  EXPECT_EQ(copy->GetDescription(), "Servers of the week");
  ASSERT_EQ(copy->GetItemCount(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(copy->GetItem(i).Get(), report->GetItem(i).Get());
    EXPECT_NE(copy->GetItem(i)->GetId(), report->GetItem(i)->GetId());
    EXPECT_EQ(copy->GetItem(i)->GetType(), report->GetItem(i)->GetType());
  }
  TRefPtr<TReportGraph> graph = copy->GetGraph(0);
  ASSERT_EQ(graph->GetInputCount(), 2);
  EXPECT_NE(graph->GetInput(0)->GetId(), 102u);
  EXPECT_EQ(graph->GetInput(0)->GetAgentId(), 21u);
  EXPECT_EQ(graph->GetHeading(), "Load %P");
  // A change to the copy leaves the original alone.
  graph->GetInput(0)->SetAgentId(99);
  EXPECT_EQ(report->GetGraph(0)->GetInput(0)->GetAgentId(), 21u);

  TRefPtr<TReport> run = report->Clone(true);
  EXPECT_EQ(run->GetName(), report->GetName());
}

TEST(TReportTest, ItemCopiesKeepTheirValuesUnderANewId) {
  TReportComment comment;
  comment.SetId(GetIdCounter().NextId());
  comment.SetText("Weekly load");
  comment.SetFlags(3);
  comment.SetAlignment(2);
  comment.SetFont(1);
  TRefPtr<TReportItem> copied = comment.CopyWithNewId();
  auto* commentCopy = dynamic_cast<TReportComment*>(copied.Get());
  ASSERT_NE(commentCopy, nullptr);
  EXPECT_GT(commentCopy->GetId(), comment.GetId());
  EXPECT_EQ(commentCopy->GetType(), TReportItem::kComment);
  EXPECT_EQ(commentCopy->GetText(), "Weekly load");
  EXPECT_EQ(commentCopy->GetFlags(), 3u);
  EXPECT_EQ(commentCopy->GetAlignment(), 2u);
  EXPECT_EQ(commentCopy->GetFont(), 1u);

  TReportImage image;
  image.SetId(GetIdCounter().NextId());
  image.SetImage("logo.png");
  image.SetPlacement(3);
  copied = image.CopyWithNewId();
  auto* imageCopy = dynamic_cast<TReportImage*>(copied.Get());
  ASSERT_NE(imageCopy, nullptr);
  EXPECT_GT(imageCopy->GetId(), image.GetId());
  EXPECT_EQ(imageCopy->GetType(), TReportItem::kImage);
  EXPECT_EQ(imageCopy->GetImage(), "logo.png");
  EXPECT_EQ(imageCopy->GetPlacement(), 3);
}

TEST(TReportTest, MovesAndRemovals) {
  TRefPtr<TReport> report = SampleReport();
  report->MoveItem(101, true);  // first up
  report->MoveItem(105, false);  // last down
  report->MoveItem(999, true);
  EXPECT_EQ(ItemIds(*report), "101,104,105");
  report->MoveItem(105, true);
  EXPECT_EQ(ItemIds(*report), "101,105,104");
  report->MoveItem(101, false);
  EXPECT_EQ(ItemIds(*report), "105,101,104");
  report->RemoveItem(999);
  report->RemoveItem(101);
  EXPECT_EQ(ItemIds(*report), "105,104");
  EXPECT_FALSE(report->GetGraph(0));
  EXPECT_FALSE(report->FindItem(101));
  EXPECT_FALSE(report->GetItem(2));
}

TEST(TReportTest, GraphInputLookups) {
  TReportGraph graph;
  graph.AddInput(Input(1, 10, 11, 2));
  graph.AddInput(Input(2, 10, 12, 3));
  graph.AddInput(Input(3, 13, 11, 3));
  EXPECT_EQ(graph.FindInputByAgent(11)->GetId(), 1u);
  uint32_t position = 0;
  EXPECT_EQ(graph.FindInputByAgentAndType(11, 3, position)->GetId(), 3u);
  EXPECT_EQ(position, 2u);
  EXPECT_FALSE(graph.FindInputByAgentAndType(12, 2, position));
  EXPECT_TRUE(graph.HasInputForObject(13));
  EXPECT_FALSE(graph.HasInputForObject(14));
  graph.MoveInput(3, true);
  EXPECT_EQ(graph.GetInput(1)->GetId(), 3u);
  graph.RemoveInput(1);
  EXPECT_EQ(graph.GetInputCount(), 2);
  EXPECT_FALSE(graph.FindInput(1));
  TRefPtr<TReportInput> input = graph.GetInput(0);
  input->Clear();
  EXPECT_EQ(input->GetAgentId(), 0u);
  EXPECT_EQ(input->GetParameterType(), 0);
  EXPECT_TRUE(input->GetName().IsEmpty());
}

TEST(TReportTest, PeriodAndChartTexts) {
  static const struct {
    uint16_t period;
    const char* from;
    const char* to;
    const char* text;
  } kCases[] = {
      {1, "2026-01-01", "2026-01-31", "User defined: 2026-01-01 - 2026-01-31"},
      {1, "2026-01-01", "", "User defined: 2026-01-01"},
      {2, "", "", "Last day"},
      {3, "", "", "Last week"},
      {4, "", "", "Last month"},
      {5, "", "", "Current day"},
      {6, "", "", "Current week"},
      {7, "", "", "Current month"},
      {8, "14", "", "Offset from creation: 14 days"},
      {9, "", "", ""},
      {0, "", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TReportGraph graph;
    graph.SetPeriod(c.period);
    graph.SetPeriodFrom(c.from);
    graph.SetPeriodTo(c.to);
    EXPECT_EQ(graph.GetPeriodText(), c.text);
  }
  TReportGraph graph;
  EXPECT_EQ(graph.GetChartTypeText(), "Line chart");
  graph.SetChartType(2);
  EXPECT_EQ(graph.GetChartTypeText(), "Bar chart");
  graph.SetChartType(3);
  EXPECT_EQ(graph.GetChartTypeText(), "");
}

TEST(TReportTest, ExpandPeriod) {
  static const struct {
    const char* text;
    const char* period;
    const char* expanded;
  } kCases[] = {
      {"%P and %P", "Last week", "Last week and Last week"},
      {"none", "Last week", "none"},
      {"%P", "x%Py", "x%Py"},
      {"%%PP", "a", "%aP"},
      {"", "a", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TReportGraph::ExpandPeriod(c.text, c.period), c.expanded);
  }
}

// The copy's name and the short descriptions are cut by bytes, but a two-byte character that
// would straddle the cut is left out whole.
TEST(TReportTest, CutsKeepUtf8CharactersWhole) {
  const std::string e = "\xC3\xA9";  // é
  static const struct {
    const char* what;
    std::string name;
    std::string copy;
  } kCopies[] = {
      {"ascii 60", std::string(60, 'n'), "Copy of " + std::string(56, 'n')},
      // 56th byte of the name begins a two-byte character.
      {"split at 56", std::string(55, 'n') + e + "nnn", "Copy of " + std::string(55, 'n')},
      {"whole at 55", std::string(54, 'n') + e + "nnnn", "Copy of " + std::string(54, 'n') + e},
      {"short", "n" + e, "Copy of n" + e},
  };
  for (const auto& c : kCopies) {
    SCOPED_TRACE(c.what);
    TRefPtr<TReport> report = MakeRef<TReport>();
    report->SetName(TString(c.name));
    EXPECT_EQ(report->Clone(false)->GetName().View(), c.copy);
  }
  static const struct {
    const char* what;
    std::string text;
    std::string shown;
  } kDescriptions[] = {
      // 31 bytes whose 30th begins a two-byte character.
      {"split at 30", std::string(29, 'c') + e, std::string(29, 'c') + "..."},
      {"whole at 29", std::string(28, 'c') + e + "c", std::string(28, 'c') + e + "..."},
      {"30 bytes shown whole", std::string(28, 'c') + e, std::string(28, 'c') + e},
  };
  for (const auto& c : kDescriptions) {
    SCOPED_TRACE(c.what);
    TReportComment comment;
    comment.SetText(TString(c.text));
    EXPECT_EQ(comment.GetDescription(nullptr).View(), c.shown);
    TReportImage image;
    image.SetImage(TString(c.text));
    EXPECT_EQ(image.GetDescription(nullptr).View(), c.shown);
  }
}

TEST(TReportTest, DescriptionsAndLinks) {
  TReportComment comment;
  comment.SetId(8);
  comment.SetText(std::string(30, 'c').c_str());
  EXPECT_EQ(comment.GetDescription(nullptr), std::string(30, 'c').c_str());
  comment.SetText(std::string(31, 'c').c_str());
  EXPECT_EQ(comment.GetDescription(nullptr), (std::string(30, 'c') + "...").c_str());
  EXPECT_EQ(comment.GetInfoLink(4), "report.comment_prop.xsi&reportid=4&itemid=8");
  EXPECT_EQ(comment.GetEditLink(4), "report.comment_prop.xsi&reportid=4&itemid=8");
  TReportImage image;
  image.SetId(9);
  image.SetImage("a.png");
  EXPECT_EQ(image.GetDescription(nullptr), "a.png");
  EXPECT_EQ(image.GetInfoLink(4), "report.image_prop.xsi&reportid=4&itemid=9");
  TReportGraph graph;
  graph.SetId(5);
  graph.SetPeriod(TReportGraph::kLastDay);
  graph.SetDataType(2);
  EXPECT_EQ(graph.GetDescription(nullptr), "Period: Last day");
  EXPECT_EQ(graph.GetDescription([](uint16_t type) {
    return type == 2 ? TString("Status") : TString();
  }),
            "Period: Last day Datatype: Status");
  EXPECT_EQ(graph.GetInfoLink(4), "report.graphinfo.xsi&reportid=4&graphid=5");
  EXPECT_EQ(graph.GetEditLink(4),
            "report.graphprop.xsi?reportid=4&graphid=5&lasturl=report.report_info.xsi%3Freportid=4");
  TReportItem base(TReportItem::kGraph);
  EXPECT_EQ(base.GetInfoLink(1), "#");
  EXPECT_EQ(TReportItem::TypeName(4), "Image");
  EXPECT_EQ(TReportItem::TypeName(2), "");
}

}  // namespace
}  // namespace ov
