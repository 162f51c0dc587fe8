// The report build on values stored through the real statistics database (fake clock, UTC):
// shared requests, threshold lines, filters, failures, the page variables of both lists, the
// images and the scheduled run's delivery (mail and FTP jobs, the output directory).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/TModel.h"
#include "core/TTavrixObject.h"
#include "foundation/TTemplateVariable.h"
#include "foundation/TWriteGuard.h"
#include "platform/OdbcConnection.h"
#include "statistics/CReportThread.h"
#include "statistics/TBitmapFont.h"
#include "statistics/TGraphRenderer.h"
#include "testing/THeldLock.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/TStatisticsTestCore.h"
#include "testing/TTimeZoneGuard.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

// Tue, 14 Nov 2023 22:13:20 UTC: yesterday is Mon 13 Nov.
constexpr int64_t kNow = TStatisticsTestCore::kStart;
constexpr int64_t kYesterday = 1699833600;  // Mon, 13 Nov 2023 00:00:00 UTC
constexpr uint32_t kAgentA = 501;
constexpr uint32_t kAgentB = 502;
constexpr uint16_t kValueType = IStatisticsDatabase::kTestTimeType;
constexpr uint16_t kStatusType = IStatisticsDatabase::kStatusType;

struct TInputSpec {
  uint32_t agent;
  uint16_t type;
};

class CReportBuildTest : public ::testing::Test {
 protected:
  ~CReportBuildTest() override {
    for (const TRefPtr<TTavrixObject>& object : m_objects) object->RemoveAllAgents();
  }

  TTavrixCore& Core() { return m_test.Core(); }

  // An agent whose value parameter has the limit (its first marker line).
  void AddAgent(uint32_t id, const char* name, double limit) {
    TRefPtr<TScriptedTestPlugin> agent(new TScriptedTestPlugin());
    agent->SetContext(&Core());
    agent->SetId(id);
    agent->SetName(name);
    agent->FindStatisticsParameter(static_cast<uint8_t>(kValueType))->SetMarkerLine1(limit);
    TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
    object->SetId(id + 1000);
    object->SetName("host 'one'");
    object->AddAgent(agent.Get());
    agent->SetOwner(object.Get());
    TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(IStatisticsContext::kLockTimeoutMs));
    Core().GetModel().GetObjectStore().AddLoadedObject(object.Get());
    m_objects.push_back(object);
  }

  // Stores the samples as they are and writes them to the statistics files.
  void Store(uint32_t agent, uint16_t type, const std::vector<TSample>& samples) {
    TRefPtr<TStatisticsCollection> collection =
        m_test.MakeCollection(agent, static_cast<uint8_t>(type), true, true);
    ASSERT_TRUE(collection);
    for (const TSample& s : samples) {
      m_test.Clock().Set(s.time);
      collection->StoreValue(s.time, s.value);
    }
    m_test.Clock().Set(kNow);
    ASSERT_TRUE(m_test.Database().WriteOut(m_test.Folder().c_str()));
  }

  uint32_t AddTemplate(uint16_t schemeId, const char* logo = "", uint16_t logoPosition = 2) {
    TRefPtr<TReportTemplate> made = MakeRef<TReportTemplate>();
    made->SetSchemeId(schemeId);
    made->SetHeader("<b>Head");
    made->SetFooter("Foot");
    made->SetLogo(logo);
    made->SetLogoPosition(logoPosition);
    TWriteGuard reports(Core().GetModel().GetReportStore().GetLock());
    EXPECT_TRUE(reports.Lock(IStatisticsContext::kLockTimeoutMs));
    Core().GetModel().GetReportStore().AddReportTemplate(made);
    return made->GetId();
  }

  static TRefPtr<TReportGraph> Graph(uint16_t period, uint32_t flags,
                                     std::vector<TInputSpec> inputs) {
    TRefPtr<TReportGraph> graph = MakeRef<TReportGraph>();
    graph->SetPeriod(period);
    graph->SetFlags(flags);
    graph->SetWidth(400);
    graph->SetHeight(200);
    graph->SetDataType(kValueType);
    for (const TInputSpec& spec : inputs) {
      TRefPtr<TReportInput> input = MakeRef<TReportInput>();
      input->SetAgentId(spec.agent);
      input->SetParameterType(spec.type);
      input->SetInputType(spec.type);
      input->SetName(("input <" + std::to_string(spec.agent) + ">").c_str());
      graph->AddInput(input);
    }
    return graph;
  }

  static TRefPtr<TReport> Report(uint32_t templateId,
                                 std::vector<TRefPtr<TReportItem>> items) {
    TRefPtr<TReport> report = MakeRef<TReport>();
    report->SetName("Weekly <b>");
    report->SetTemplateId(templateId);
    for (const TRefPtr<TReportItem>& item : items) report->AddItem(item);
    return report;
  }

  std::unique_ptr<CReportThread> Thread(const TRefPtr<TReport>& report,
                                        const TReportRunSettings& settings) {
    auto thread = std::make_unique<CReportThread>(Core().GetStatisticsContext());
    thread->SetSettings(settings);
    thread->SetReport(report, kNow);
    return thread;
  }

  static TReportRunSettings Scheduled() {
    TReportRunSettings settings;
    settings.requester = TReportRunSettings::kSystemRequester;
    return settings;
  }

  // The values a series took (the minimum of each column with values) and its failures.
  static std::vector<double> ColumnValues(const TGraphSeries& series, uint32_t* failures) {
    std::vector<double> values;
    uint32_t failed = 0;
    for (const TGraphBucket& bucket : series.GetBuckets()) {
      if (bucket.count > 0) values.push_back(bucket.minimum);
      failed += bucket.failures;
    }
    if (failures != nullptr) *failures = failed;
    return values;
  }

  static uint32_t SampleCount(const TGraphSeries& series) {
    uint32_t count = 0;
    for (const TGraphBucket& bucket : series.GetBuckets()) count += bucket.count;
    return count;
  }

  void WriteImage(const std::string& relative, size_t size) {
    const std::string path = Core().MakeRootPath(relative.c_str()).Str();
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << std::string(size, 'x');
  }

  TTimeZoneGuard m_zone{"UTC"};
  TStatisticsTestCore m_test;
  std::vector<TRefPtr<TTavrixObject>> m_objects;
};

TEST_F(CReportBuildTest, DayAndWeekGraphsShareOneRequestAndEachDrawsItsOwnPeriod) {
  AddAgent(kAgentA, "a", 50.0);
  // Values that change every hour, so that none is merged into its neighbour.
  std::vector<TSample> hourly;
  for (int64_t t = kNow - 15 * 86400; t < kNow; t += 3600) {
    hourly.push_back({t, static_cast<float>(1 + (t / 3600) % 2)});
  }
  // A day at a time, as the statistics thread's flushes would write them.
  for (size_t n = 0; n < hourly.size(); n += 24) {
    const size_t end = std::min(n + 24, hourly.size());
    Store(kAgentA, kValueType,
          std::vector<TSample>(hourly.begin() + static_cast<long>(n),
                               hourly.begin() + static_cast<long>(end)));
  }
  const uint32_t templateId = AddTemplate(1);
  auto thread = Thread(Report(templateId, {Graph(TReportGraph::kLastDay, 1, {{kAgentA, kValueType}}),
                                           Graph(TReportGraph::kLastWeek, 1,
                                                 {{kAgentA, kValueType}})}),
                       Scheduled());
  ASSERT_EQ(thread->Build(), CReportThread::kBuildDone);

  ASSERT_EQ(thread->GetDataRequests().size(), 1u);
  const auto& items = thread->GetPageItems();
  ASSERT_EQ(items.GetCount(), 2);
  const IStatisticsDatabase::TRangeRequest& range = thread->GetDataRequests()[0].range;
  EXPECT_EQ(range.periodStart,
            std::min(items.GetAt(0)->periodStart, items.GetAt(1)->periodStart));
  EXPECT_EQ(range.periodEnd, std::max(items.GetAt(0)->periodEnd, items.GetAt(1)->periodEnd));
  EXPECT_EQ(items.GetAt(0)->periodStart, kYesterday);
  EXPECT_EQ(items.GetAt(0)->periodEnd, kYesterday + 86399);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const TReportPageItem& item = *items.GetAt(k);
    uint32_t inPeriod = 0;
    for (const TSample& s : hourly) {
      inPeriod += s.time >= item.periodStart && s.time <= item.periodEnd ? 1 : 0;
    }
    EXPECT_GT(inPeriod, 0u);
    EXPECT_EQ(SampleCount(item.renderer.GetSeries(0)), inPeriod);
  }
  EXPECT_EQ(items.GetAt(0)->periodText, "Mon, 13 Nov 2023");
}

TEST_F(CReportBuildTest, TheThresholdLineNeedsOneInputAndARequestOfItsOwn) {
  AddAgent(kAgentA, "a", 50.0);
  AddAgent(kAgentB, "b", 70.0);
  const uint32_t templateId = AddTemplate(1);
  static const struct {
    const char* what;
    std::vector<uint32_t> flags;
    std::vector<std::vector<TInputSpec>> inputs;
    std::vector<double> lines;
  } kCases[] = {
      {"one input", {0x81}, {{{kAgentA, kValueType}}}, {50.0}},
      {"two inputs", {0x81}, {{{kAgentA, kValueType}, {kAgentB, kValueType}}}, {-10000.0}},
      {"no flag", {0x01}, {{{kAgentA, kValueType}}}, {-10000.0}},
      {"merged second graph",
       {0x81, 0x81},
       {{{kAgentB, kValueType}}, {{kAgentB, kValueType}}},
       {70.0, -10000.0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<TRefPtr<TReportItem>> graphs;
    for (size_t n = 0; n < c.flags.size(); ++n) {
      graphs.push_back(Graph(TReportGraph::kLastDay, c.flags[n], c.inputs[n]));
    }
    auto thread = Thread(Report(templateId, graphs), Scheduled());
    ASSERT_EQ(thread->Build(), CReportThread::kBuildDone);
    for (size_t n = 0; n < c.lines.size(); ++n) {
      EXPECT_EQ(thread->GetPageItems().GetAt(static_cast<int>(n))->renderer.GetMarkerLine1(),
                c.lines[n]);
    }
  }
}

TEST_F(CReportBuildTest, FilterLimitsClampValuesAndLeaveMarkersAlone) {
  AddAgent(kAgentA, "a", 50.0);
  const int64_t h = 3600;
  Store(kAgentA, kValueType,
        {{kYesterday + h, 3.5f},
         {kYesterday + 2 * h, 20.0f},
         {kYesterday + 3 * h, TStatSample::kStarted},
         {kYesterday + 4 * h, TStatSample::kStopped},
         {kYesterday + 5 * h, TStatSample::kNoValue},
         {kYesterday + 6 * h, 2.0f}});
  const uint32_t templateId = AddTemplate(1);
  static const struct {
    const char* min;
    const char* max;
    std::vector<double> values;
  } kCases[] = {
      {"10", "", {10.0, 20.0, -20000.0, -30000.0, 10.0}},
      {"2.5", "", {3.5, 20.0, -20000.0, -30000.0, 2.5}},
      {"", "15", {3.5, 15.0, -20000.0, -30000.0, 2.0}},
      {"", "", {3.5, 20.0, -20000.0, -30000.0, 2.0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.min) + "/" + c.max);
    TRefPtr<TReportGraph> graph = Graph(TReportGraph::kLastDay, 1, {{kAgentA, kValueType}});
    graph->SetFilterMin(c.min);
    graph->SetFilterMax(c.max);
    auto thread = Thread(Report(templateId, {graph}), Scheduled());
    ASSERT_EQ(thread->Build(), CReportThread::kBuildDone);
    uint32_t failures = 0;
    EXPECT_EQ(ColumnValues(thread->GetPageItems().GetAt(0)->renderer.GetSeries(0), &failures),
              c.values);
    EXPECT_EQ(failures, 1u);
  }
}

TEST_F(CReportBuildTest, FailuresEndTheBuildWithTheirMessage) {
  AddAgent(kAgentA, "a", 50.0);
  Store(kAgentA, kValueType, {{kYesterday + 60, 1.0f}});
  m_test.Database().SetFileLockTries(10, 1);
  static const struct {
    const char* what;
    int scheme;  // -1: the report names no template
    bool cancel;
    bool lock;
    const char* requester;
    int result;
    const char* message;
  } kCases[] = {
      {"own scheme", 99, false, false, "$$tavrix", 0, nullptr},
      {"built-in scheme", 2, false, false, "$$tavrix", 0, nullptr},
      {"unknown scheme", 7, false, false, "$$tavrix", -1,
       "Failed to find color settings, can't generate report"},
      {"no template", -1, false, false, "$$tavrix", -1,
       "Failed to find report template, can't generate report"},
      {"cancelled", 1, true, false, "$$tavrix", -1, nullptr},
      {"locked, named", 1, false, true, "alice", 1, nullptr},
      // Never delivered without its data: the run (CReportThread_test) logs and retries it.
      {"locked, scheduled", 1, false, true, "$$tavrix", 1, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    m_test.Model().ClearMessages();
    const uint32_t templateId =
        c.scheme < 0 ? 999999 : AddTemplate(static_cast<uint16_t>(c.scheme));
    TReportRunSettings settings = Scheduled();
    settings.requester = c.requester;
    settings.users.Add("ops@example.org");
    const size_t mailsBefore = m_test.Jobs("mail ").size();
    auto thread = Thread(
        Report(templateId, {Graph(TReportGraph::kLastDay, 1, {{kAgentA, kValueType}})}),
        settings);
    TRefPtr<TReportRun> run = MakeRef<TReportRun>(c.requester, 1);
    thread->SetRun(run);
    if (c.cancel) run->Cancel();
    std::unique_ptr<THeldLock> held;
    if (c.lock) held = std::make_unique<THeldLock>(m_test.Database().FileLockForTest());
    EXPECT_EQ(thread->Build(), c.result);
    held.reset();
    // Only a report built with its data goes out.
    EXPECT_EQ(m_test.Jobs("mail ").size() - mailsBefore, c.result == 0 ? 1u : 0u);
    if (c.message != nullptr) {
      EXPECT_EQ(m_test.Model().CountMessage(c.message), 1);
    }
  }
}

// The value of a row's variable, or "(none)".
std::string ValueOf(const TTemplateLoopRow& row, const char* name) {
  const TTemplateVariable* variable = row.Find(name);
  return variable != nullptr ? variable->GetValue().Str() : "(none)";
}

// A graph of an agent's status gets the status axis (its two states, no numbered rows), even
// where the graph sets a scale of its own.
TEST_F(CReportBuildTest, StatusGraphShowsTheTwoStatesOnItsAxis) {
  AddAgent(kAgentA, "a", 50.0);
  TRefPtr<TReportGraph> graph = Graph(TReportGraph::kLastDay, 0x01, {{kAgentA, kStatusType}});
  graph->SetScaleMin("0");
  graph->SetScaleMax("250");
  auto thread = Thread(Report(AddTemplate(1), {graph}), Scheduled());
  const TStatisticsParameter* status =
      m_objects.back()->GetAgent(0)->FindStatisticsParameter(static_cast<uint8_t>(kStatusType));
  ASSERT_NE(status, nullptr);
  TGraphRenderer renderer;
  TString period;
  thread->SetupGraph(*graph, kYesterday, kYesterday + 86400, 1, renderer, status, period);
  // The manager of this test has no real font; the texts need one to be drawn.
  TBitmapFont font;
  font.Load(OV_FONT_FILE);
  renderer.SetFont(&font);
  renderer.AddSeries(true);
  renderer.AddPoint(kYesterday + 60, 1.0);
  renderer.AddPoint(kYesterday + 7200, 3.0);
  renderer.Draw();
  const auto& drawn = renderer.GetDrawnTexts();
  ASSERT_GE(drawn.size(), 3u);
  // The two states, then at once the day's first hour: no numbered row between them.
  EXPECT_EQ((std::vector<std::string>{drawn[0].text.Str(), drawn[1].text.Str(),
                                      drawn[2].text.Str()}),
            (std::vector<std::string>{"Alarm", "Ok", "00"}));
}

TEST_F(CReportBuildTest, PageVariablesOfGraphsACommentAndAnImageInBothLists) {
  AddAgent(kAgentA, "a", 50.0);
  AddAgent(kAgentB, "b", 70.0);
  Store(kAgentA, kValueType, {{kYesterday + 60, 4.0f}, {kYesterday + 7200, 6.0f}});
  Store(kAgentA, kStatusType, {{kYesterday + 60, 1.0f}, {kYesterday + 7200, 1.0f}});
  WriteImage("reports/images/pic.png", 10);
  WriteImage("reports/images/logo/logo.png", 20);
  const uint32_t templateId = AddTemplate(1, "logo.png", 5);

  TRefPtr<TReportGraph> first =
      Graph(TReportGraph::kLastDay, 0x21, {{kAgentA, kValueType}, {kAgentA, kStatusType}});
  first->SetHeading("CPU <b> %P");
  first->SetDescriptionText("<b>foot");
  TRefPtr<TReportGraph> second = Graph(TReportGraph::kLastDay, 0x01, {{kAgentB, kValueType}});
  TRefPtr<TReportGraph> third = Graph(TReportGraph::kLastDay, 0x00, {{kAgentB, kValueType}});
  TRefPtr<TReportComment> comment = MakeRef<TReportComment>();
  comment->SetText("<b>bold</b>");
  comment->SetAlignment(1);
  comment->SetFont(2);
  TRefPtr<TReportImage> image = MakeRef<TReportImage>();
  image->SetImage("pic.png");
  image->SetPlacement(3);

  TReportRunSettings settings = Scheduled();
  settings.users.Add("ops@example.org");
  const std::string out = m_test.Root().File("out");
  settings.copyFolder = out.c_str();
  settings.ftpHost = "ftp.example.org";
  settings.ftpUser = "up";
  settings.templateText =
      "<h1><TMPL_VAR NAME=report_header></h1>\n<TMPL_LOOP NAME=lGraph><TMPL_IF "
      "NAME=isGraph><img src=\"<TMPL_VAR NAME=graph_image_id>\"></TMPL_IF><TMPL_IF "
      "NAME=isComment><TMPL_VAR NAME=comment_text></TMPL_IF>\n</TMPL_LOOP><img "
      "src=\"<TMPL_VAR NAME=report_logo_name>\">\n";
  auto thread = Thread(Report(templateId, {first, second, comment, image, third}), settings);
  ASSERT_EQ(thread->Build(), CReportThread::kBuildDone);

  for (const TTemplateParams* list : {&thread->GetMailList(), &thread->GetFileList()}) {
    const bool mail = list == &thread->GetMailList();
    SCOPED_TRACE(mail ? "mail list" : "file list");
    EXPECT_EQ(ValueOf(*list, "report_header"), "&lt;b&gt;Head");
    EXPECT_EQ(ValueOf(*list, "report_subheader"), "Weekly &lt;b&gt;");
    EXPECT_EQ(ValueOf(*list, "logo_bottom_enable"), "1");
    EXPECT_EQ(ValueOf(*list, "logo_top_enable"), "(none)");
    EXPECT_EQ(ValueOf(*list, "logo_align"), "center");
    EXPECT_EQ(ValueOf(*list, "report_logo_name"), mail ? "cid:logo" : "logo.png");
    const TTemplateVariable* loop = list->Find("lGraph");
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(loop->GetRowCount(), 5);
    const TTemplateLoopRow& g0 = loop->GetRow(0);
    EXPECT_EQ(ValueOf(g0, "isGraph"), "1");
    EXPECT_EQ(ValueOf(g0, "graph_image_id"), mail ? "cid:graph_0" : "graph_0.png");
    EXPECT_EQ(ValueOf(g0, "graph_header"), "CPU &lt;b&gt; Mon, 13 Nov 2023");
    EXPECT_EQ(ValueOf(g0, "graph_footer"), "&lt;b&gt;foot");
    EXPECT_EQ(ValueOf(g0, "summary_input"), "1");
    EXPECT_EQ(ValueOf(g0, "inputType"), "Agent test time (s)");
    EXPECT_EQ(ValueOf(g0, "summary_avg_1"), "5.00");
    EXPECT_EQ(ValueOf(g0, "summary_min_1"), "4.00");
    EXPECT_EQ(ValueOf(g0, "summary_avg_2"), "n/a");
    EXPECT_EQ(ValueOf(g0, "summary_max_2"), "n/a");
    EXPECT_EQ(ValueOf(g0, "input_2_available"), "1");
    EXPECT_EQ(ValueOf(g0, "summary_uptime_2"), "100.00%<br>(8.26% of period)");
    EXPECT_EQ(ValueOf(g0, "input_color_1"),
              "#" + TReportStore::FindReportColorScheme(1)->GetColor(3).ToHex().Str());
    EXPECT_EQ(ValueOf(g0, "input_name_1"), "input &lt;501&gt;");
    // Legend without the per-input summary: colour and name only.
    const TTemplateLoopRow& g1 = loop->GetRow(1);
    EXPECT_EQ(ValueOf(g1, "graph_image_id"), mail ? "cid:graph_1" : "graph_1.png");
    EXPECT_EQ(ValueOf(g1, "summary_input"), "(none)");
    EXPECT_EQ(ValueOf(g1, "summary_avg_1"), "(none)");
    EXPECT_EQ(ValueOf(g1, "input_1_available"), "(none)");
    EXPECT_EQ(ValueOf(g1, "input_name_1"), "input &lt;502&gt;");
    EXPECT_EQ(ValueOf(g1, "input_1_shown"), "1");
    EXPECT_EQ(ValueOf(g1, "graph_legend"), "1");
    const TTemplateLoopRow& c = loop->GetRow(2);
    EXPECT_EQ(ValueOf(c, "isComment"), "1");
    EXPECT_EQ(ValueOf(c, "comment_text"), "<b>bold</b>");
    EXPECT_EQ(ValueOf(c, "comment_align"), "center");
    EXPECT_EQ(ValueOf(c, "comment_text_class"), "report_large");
    const TTemplateLoopRow& i = loop->GetRow(3);
    EXPECT_EQ(ValueOf(i, "isImage"), "1");
    EXPECT_EQ(ValueOf(i, "imageSource"), mail ? "cid:image_0" : "pic.png");
    EXPECT_EQ(ValueOf(i, "imageAlign"), "right");
    // Without the legend flag: no input variables at all.
    const TTemplateLoopRow& g2 = loop->GetRow(4);
    EXPECT_EQ(ValueOf(g2, "graph_image_id"), mail ? "cid:graph_2" : "graph_2.png");
    EXPECT_EQ(ValueOf(g2, "input_color_1"), "(none)");
    EXPECT_EQ(ValueOf(g2, "input_name_1"), "(none)");
    EXPECT_EQ(ValueOf(g2, "graph_legend"), "(none)");
  }

  // The mail: content type, parts in page order with their Content-IDs, the subject.
  const std::vector<std::string> mails = m_test.Jobs("mail ");
  ASSERT_EQ(mails.size(), 1u);
  const std::string& mail = mails[0];
  EXPECT_EQ(mail.rfind("mail 0 text/html parts: graph_0=graph_0.png/2/", 0), 0u) << mail;
  const size_t g1 = mail.find(" graph_1=graph_1.png/2/");
  const size_t g2 = mail.find(" graph_2=graph_2.png/2/");
  const size_t im = mail.find(" image_0=pic.png/2/10 ");
  const size_t lo = mail.find(" logo=logo.png/2/20 ");
  EXPECT_TRUE(g1 != std::string::npos && g1 < im && im < g2 && g2 < lo) << mail;
  EXPECT_NE(mail.find(" to [: ops@example.org] | Orvanta report | "), std::string::npos)
      << mail;
  EXPECT_NE(mail.find("<img src=\"cid:graph_0\">"), std::string::npos);
  EXPECT_NE(mail.find("<b>bold</b>"), std::string::npos);
  EXPECT_NE(mail.find("<img src=\"cid:logo\">"), std::string::npos);

  // FTP: the page first, then the mail's parts in order.
  const std::vector<std::string> ftp = m_test.Jobs("ftp ");
  ASSERT_EQ(ftp.size(), 1u);
  EXPECT_EQ(ftp[0].rfind("ftp 0 ftp.example.org:21 up/ parts: index.htm=index.htm/2/", 0), 0u)
      << ftp[0];
  EXPECT_LT(ftp[0].find(" graph_0=graph_0.png/2/"), ftp[0].find(" logo=logo.png/2/20"));

  // The output directory: the page with CR LF line ends, the charts, the image and the logo.
  std::ifstream page(out + "/index.htm", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<img src=\"graph_0.png\">\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("<img src=\"logo.png\">\r\n"), std::string::npos) << text;
  for (size_t n = 0; n < text.size(); ++n) {
    if (text[n] == '\n') {
      EXPECT_TRUE(n > 0 && text[n - 1] == '\r') << n;
    }
  }
  for (const char* name : {"graph_0.png", "graph_1.png", "graph_2.png", "pic.png", "logo.png"}) {
    EXPECT_TRUE(fs::is_regular_file(out + "/" + name)) << name;
  }
  // "out/" gives the same place.
  EXPECT_TRUE(fs::remove(out + "/index.htm"));
  settings.copyFolder = (out + "/").c_str();
  auto again = Thread(Report(templateId, {first}), settings);
  ASSERT_EQ(again->Build(), CReportThread::kBuildDone);
  EXPECT_TRUE(fs::is_regular_file(out + "/index.htm"));
}

TEST_F(CReportBuildTest, ImagesAreAttachedOnlyFromTheirFolderAndBelowOneMebibyte) {
  WriteImage("reports/images/small.png", 1048575);
  WriteImage("reports/images/big.png", 1048576);
  WriteImage("outside.png", 10);
  fs::create_symlink(Core().MakeRootPath("outside.png").Str(),
                     Core().MakeRootPath("reports/images/link.png").Str());
  const uint32_t templateId = AddTemplate(1);
  static const struct {
    const char* name;
    const char* part;
    bool logged;
  } kCases[] = {
      {"small.png", " image_0=small.png/2/1048575 ", false},
      {"big.png", " image_0=big.png/2/0 ", false},
      {"../../settings.kvd", " image_0=settings.kvd/2/0 ", true},
      {"link.png", " image_0=link.png/2/0 ", true},
      {"missing.png", " image_0=missing.png/2/0 ", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_test.Model().ClearMessages();
    TRefPtr<TReportImage> image = MakeRef<TReportImage>();
    image->SetImage(c.name);
    TReportRunSettings settings = Scheduled();
    settings.users.Add("ops@example.org");
    const size_t before = m_test.Jobs("mail ").size();
    auto thread = Thread(Report(templateId, {image}), settings);
    ASSERT_EQ(thread->Build(), CReportThread::kBuildDone);
    const std::vector<std::string> mails = m_test.Jobs("mail ");
    ASSERT_EQ(mails.size(), before + 1);
    EXPECT_NE(mails.back().find(c.part), std::string::npos) << mails.back();
    EXPECT_EQ(m_test.Model().CountMessage("Failed to load file data from disk"),
              c.logged ? 1 : 0);
  }
}

TEST_F(CReportBuildTest, ARunNameOfMoreThanOneSegmentStoresNothing) {
  const uint32_t templateId = AddTemplate(1);
  TRefPtr<TReportComment> comment = MakeRef<TReportComment>();
  comment->SetText("hello");
  for (const char* name : {"a/b", "..", "a\\b"}) {
    SCOPED_TRACE(name);
    m_test.Model().ClearMessages();
    TReportRunSettings settings;
    settings.requester = name;
    auto thread = Thread(Report(templateId, {comment}), settings);
    ASSERT_EQ(thread->Build(), CReportThread::kBuildDone);
    EXPECT_EQ(m_test.Model().CountMessage("Invalid report run name " + std::string(name)), 1);
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// 2 January 2006 03:04:05 UTC.
constexpr int64_t kExportTime = 1136171045;

TEST_F(CReportBuildTest, AnExportWritesTheTextFilesAndTheOdbcTables) {
  ASSERT_FALSE(platform::UseOdbcConfigFolder(m_test.Root().Path(), m_test.Root().File("x.db")));
  AddAgent(17, "it's", 50.0);
  Store(17, kValueType, {{kExportTime, 12.5f}, {kExportTime + 60, TStatSample::kStarted}});
  const uint32_t templateId = AddTemplate(1);
  TRefPtr<TReportGraph> graph = Graph(TReportGraph::kUserDefined, 1, {{17, kValueType}});
  graph->SetPeriodFrom("2006-01-02");
  graph->SetPeriodTo("2006-01-02");
  TReportRunSettings settings = Scheduled();
  settings.exportData = true;
  settings.exportFileName = "../exp.txt";
  settings.odbcDataSource = "Default";
  settings.odbcDatabase = "OVT";
  settings.odbcUser = "u";
  // Kept whole inside its braces: the connection is still made.
  settings.odbcPassword = "p;w}d";
  auto thread = Thread(Report(templateId, {graph}), settings);
  thread->BeginExport();
  ASSERT_EQ(thread->Build(), CReportThread::kBuildDone);
  thread->EndExport();
  EXPECT_EQ(m_test.Model().CountMessage("Failed to initialize odbc connection for data export"),
            0);
  EXPECT_EQ(m_test.Model().CountMessage("Start export of report Weekly <b>"), 1);
  EXPECT_EQ(m_test.Model().CountMessage("Export of report Weekly <b> done"), 1);

  const std::string folder = Core().MakeRootPath("reports/export/").Str();
  EXPECT_EQ(ReadFile(folder + "exp.txt"),
            "17;3;0;2006-01-02 03:04:05;12.500000;;\r\n"
            "17;3;0;2006-01-02 03:05:05;;OVT started;\r\n");
  const std::string info = ReadFile(folder + "info_exp.txt");
  EXPECT_EQ(info.rfind("17;3;0;", 0), 0u) << info;
  EXPECT_NE(info.find(";it's;host 'one';"), std::string::npos) << info;
  EXPECT_EQ(info.substr(info.size() - 2), "\r\n");

  auto db = platform::OdbcConnection::Create();
  ASSERT_FALSE(db->Open("DSN=Default", std::chrono::seconds(5)));
  static const struct {
    const char* query;
    const char* text;
    int64_t integer;
  } kRows[] = {
      {"SELECT COUNT(*) FROM exportdata", nullptr, 2},
      {"SELECT COUNT(*) FROM exportinfo", nullptr, 1},
      {"SELECT agent FROM exportinfo", "it's", 0},
      {"SELECT object FROM exportinfo", "host 'one'", 0},
      {"SELECT comment FROM exportdata WHERE data = 0.0", "OVT started", 0},
      {"SELECT COUNT(*) FROM exportdata WHERE data = 12.5 AND comment = ''", nullptr, 1},
      {"SELECT COUNT(*) FROM exportdata WHERE timerec = '2006-01-02 03:04:05' AND data = 12.5",
       nullptr, 1},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.query);
    platform::OdbcValue value;
    ASSERT_FALSE(db->QueryFirstValue(row.query, std::chrono::seconds(5), &value));
    if (row.text != nullptr) {
      EXPECT_EQ(value.text, row.text);
    } else {
      EXPECT_EQ(value.integer, row.integer);
    }
  }
  db->Close();
}

TEST_F(CReportBuildTest, AnExportFileThatCannotBeWrittenCancelsTheExportOnce) {
  AddAgent(17, "a", 50.0);
  Store(17, kValueType, {{kExportTime, 1.0f}, {kExportTime + 60, 2.0f}, {kExportTime + 120, 3.0f}});
  std::filesystem::create_directories(Core().MakeRootPath("reports/export/bad.txt").Str());
  TRefPtr<TReportGraph> graph = Graph(TReportGraph::kUserDefined, 1, {{17, kValueType}});
  graph->SetPeriodFrom("2006-01-02");
  graph->SetPeriodTo("2006-01-02");
  TReportRunSettings settings = Scheduled();
  settings.exportData = true;
  settings.exportFileName = "bad.txt";
  auto thread = Thread(Report(AddTemplate(1), {graph}), settings);
  thread->BeginExport();
  ASSERT_EQ(thread->Build(), CReportThread::kBuildDone);
  thread->EndExport();
  EXPECT_EQ(m_test.Model().CountMessage("Unable to open file " +
                                        Core().MakeRootPath("reports/export/bad.txt").Str() +
                                        ", export of report cancelled"),
            1);
}

}  // namespace
}  // namespace ov
