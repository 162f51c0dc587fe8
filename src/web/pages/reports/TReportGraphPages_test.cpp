// The graph, graph input, comment and image pages of the report module through a real web
// server (the page capture) over a real model and the real statistics catalogue (built from
// the shipped language file): the graph form's checks and starting values, the store's cuts
// and data-type change, the candidate series and who sees them, the input store's choices
// and limit, the moves, the item pages' types and the image folder, and the information
// page's colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TReportStore.h"
#include "core/TTavrixObject.h"
#include "foundation/TIdCounter.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TWriteGuard.h"
#include "model/TReport.h"
#include "model/TReportColorScheme.h"
#include "model/TReportComment.h"
#include "model/TReportGraph.h"
#include "model/TReportImage.h"
#include "model/TReportInput.h"
#include "model/TReportTemplate.h"
#include "statistics/TStatisticsDatabase.h"
#include "testing/TFakePageContext.h"
#include "testing/TFakeStatisticsContext.h"
#include "testing/TPageCapture.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/TTestModel.h"
#include "web/WebPageHelpers.h"
#include "web/pages/objects/TObjectModule.h"
#include "web/pages/reports/TReportModule.h"

namespace ov {
namespace {

constexpr uint32_t kWrite = TOperator::kRightReportsRead | TOperator::kRightReportsWrite;
// A valid graph form but for the fields a case replaces.
constexpr const char* kValidGraph =
    "lstPeriod=5&txtGraphWidth=747&txtGraphHeight=120&txtFilterMin=&txtFilterMax="
    "&txtScaleMin=&txtScaleMax=&lstDataType=2&txtGraphHeader=%25P&txtGraphFooter=";

class TReportGraphPagesTest : public ::testing::Test {
 protected:
  TReportGraphPagesTest()
      : m_database(m_statistics), m_module(m_context, 50), m_objects(m_context) {
    EXPECT_TRUE(m_statistics.LoadLanguage(std::string(OV_BINARY_DIR) + "/bin/resource.lng"));
    m_database.BuildParameterCatalogue();
    m_context.GetFakeAgentContext().SetStatisticsDatabase(&m_database);
    m_capture.SetObjectModule(&m_objects);
    m_capture.SetReportModule(&m_module);
    m_capture.AddOperator("Admin", "pw", kWrite);
    m_admin = m_capture.LogIn("Admin", "pw");
    // The template's line colours: 100/186/250, 187/17/77, 14/18/190, 21/183/41.
    auto used = MakeRef<TReportTemplate>();
    used->SetName("Default template");
    used->SetSchemeId(1);
    Store().AddReportTemplate(used);
    m_templateId = used->GetId();
    m_reportId = AddReport();
  }

  TReportStore& Store() { return m_context.GetModel().GetReportStore(); }
  TRefPtr<TReport> Report() { return Store().FindReport(m_reportId); }
  uint32_t AddReport() {
    auto report = MakeRef<TReport>();
    report->SetName("r");
    report->SetTemplateId(m_templateId);
    Store().AddReport(report, true);
    return report->GetId();
  }
  TRefPtr<TReportGraph> AddGraph(uint16_t dataType) {
    auto graph = MakeRef<TReportGraph>();
    graph->SetId(GetIdCounter().NextId());
    graph->SetDataType(dataType);
    Report()->AddItem(TRefPtr<TReportItem>(graph.Get()));
    return graph;
  }
  TRefPtr<TReportInput> AddInput(TReportGraph& graph, uint32_t objectId, uint32_t agentId,
                                 uint16_t parameter) {
    auto input = MakeRef<TReportInput>();
    input->SetId(GetIdCounter().NextId());
    input->SetObjectId(objectId);
    input->SetAgentId(agentId);
    input->SetParameterType(parameter);
    input->SetInputType(parameter);
    graph.AddInput(input);
    return input;
  }
  // An object of the group with agents, each declaring the (type, flags, sub-id) parameters
  // beside the status and test time every agent has.
  struct TParameter {
    uint8_t id;
    uint32_t flags;
    uint8_t subId;
  };
  struct TAgentSpec {
    const char* name;
    std::vector<TParameter> parameters;
  };
  TRefPtr<TTavrixObject> AddObject(const char* name, uint32_t groupId,
                                   const std::vector<TAgentSpec>& agents) {
    auto object = MakeRef<TTavrixObject>();
    object->SetName(name);
    object->SetOperatorGroupId(groupId);
    TWriteGuard objects(m_context.GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(1000));
    EXPECT_TRUE(m_context.GetModel().GetObjectStore().AddNewObject(object.Get()));
    for (const TAgentSpec& spec : agents) {
      TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
      agent->SetId(GetIdCounter().NextId());
      agent->SetName(spec.name);
      agent->SetContext(&m_context.GetFakeAgentContext());
      for (const TParameter& p : spec.parameters) {
        agent->AddStatisticsParameter(p.id, p.flags, p.subId);
      }
      object->AddAgent(agent.Get());
    }
    return object;
  }
  uint32_t AgentId(const TTavrixObject& object, int index) {
    return object.GetAgent(index)->GetId();
  }
  void RemoveObject(uint32_t id) {
    TWriteGuard objects(m_context.GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(1000));
    ASSERT_TRUE(m_context.GetModel().GetObjectStore().RemoveObjectRecord(id));
  }
  // kValidGraph with the pairs of `fields` in place of those of the same name ("-name" drops
  // that field), as "&name=value..." to append.
  static std::string GraphForm(const std::string& fields) {
    std::string body;
    std::vector<std::string> replaced;
    for (size_t start = 0; start < fields.size();) {
      const size_t end = std::min(fields.find('&', start), fields.size());
      const std::string pair = fields.substr(start, end - start);
      replaced.push_back(pair[0] == '-' ? pair.substr(1) : pair.substr(0, pair.find('=')));
      if (pair[0] != '-') body += "&" + pair;
      start = end + 1;
    }
    const std::string valid = kValidGraph;
    for (size_t start = 0; start < valid.size();) {
      const size_t end = std::min(valid.find('&', start), valid.size());
      const std::string pair = valid.substr(start, end - start);
      if (std::find(replaced.begin(), replaced.end(), pair.substr(0, pair.find('='))) ==
          replaced.end()) {
        body += "&" + pair;
      }
      start = end + 1;
    }
    return body;
  }
  TPageCapture::TPage Get(const std::string& url) { return m_capture.Get(url, m_admin); }
  TPageCapture::TPage Post(const std::string& url, const std::string& body) {
    return m_capture.Post(url, body, m_admin);
  }
  std::string Ids(uint32_t graphId) {
    return "reportid=" + std::to_string(m_reportId) + "&graphid=" + std::to_string(graphId);
  }
  // The candidate values ("object:agent:parameter") the input form offers, headings and
  // spacers included.
  std::vector<std::string> Offered(const std::string& session, uint32_t graphId) {
    const TPageCapture::TPage page =
        m_capture.Get("report.graph_inputprop.xsi?" + Ids(graphId), session);
    EXPECT_EQ(page.templateName, "report_inputprop.xsi") << page.message;
    return page.LoopValues("l1", "agentid");
  }
  std::vector<uint32_t> ItemIds() {
    std::vector<uint32_t> ids;
    for (int i = 0; i < Report()->GetItemCount(); ++i) ids.push_back(Report()->GetItem(i)->GetId());
    return ids;
  }

  TFakeStatisticsContext m_statistics;
  TStatisticsDatabase m_database;
  TFakePageContext m_context;
  TReportModule m_module;
  TObjectModule m_objects;
  TPageCapture m_capture;
  std::string m_admin;
  uint32_t m_templateId = 0;
  uint32_t m_reportId = 0;
};

TEST_F(TReportGraphPagesTest, GraphInputListFollowsTheCatalogueAndItsSkips) {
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
    TNameValueList list;
    ASSERT_TRUE(m_module.GetGraphInputList(list, error, c.skipSubTyped, c.skipGroupTypes));
    std::vector<int> ids;
    for (int i = 0; i < list.GetRecords().GetCount(); ++i) {
      ids.push_back(list.GetRecords().GetAt(i).GetInt("input_id"));
    }
    auto has = [&ids](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    EXPECT_TRUE(has(2));
    EXPECT_EQ(has(16), c.group);
    EXPECT_EQ(has(26), c.probe);
  }
  // Without a catalogue the list is empty, not an error.
  m_context.GetFakeAgentContext().SetStatisticsDatabase(nullptr);
  TNameValueList none;
  EXPECT_TRUE(m_module.GetGraphInputList(none, error, 0, 0));
  EXPECT_EQ(none.GetRecords().GetCount(), 0);
}

TEST_F(TReportGraphPagesTest, GraphFormChecks) {
  static const struct {
    // Pairs that replace kValidGraph's of the same name; "-name" drops that field.
    std::string fields;
    // The form's message; nullptr: stored.
    const char* message;
  } kCases[] = {
      {"txtGraphWidth=249", "Min graph width is 250"},
      {"txtGraphWidth=250", nullptr},
      {"txtGraphWidth=1024", nullptr},
      {"txtGraphWidth=1025", "Max graph width is 1024"},
      {"txtGraphWidth=+300+", nullptr},
      {"txtGraphWidth=3e2", "Invalid width entered"},
      {"txtGraphWidth=-5", "Invalid width entered"},
      {"txtGraphWidth=300px", "Invalid width entered"},
      {"txtGraphWidth=", "Width is required"},
      {"-txtGraphWidth", "Width missing"},
      {"txtGraphHeight=99", "Min graph height is 100"},
      {"txtGraphHeight=100", nullptr},
      {"txtGraphHeight=512", nullptr},
      {"txtGraphHeight=513", "Max graph height is 512"},
      {"txtFilterMin=-1", "Invalid data filter entered"},
      {"txtFilterMax=1.5", "Invalid data filter entered"},
      {"txtScaleMin=-1", "Invalid fixed scale entered"},
      {"txtScaleMax=1.5", "Invalid fixed scale entered"},
      {"-txtScaleMax", ""},
      {"btnDataOption=0", "Either average, min or max for data option must be selected"},
      {"btnDataOption=1", nullptr},
      {"btnDataOption=2", nullptr},
      {"btnDataOption=3", nullptr},
      {"btnDataOption=4", "Either average, min or max for data option must be selected"},
      {"lstPeriod=1&txtUserPeriod1=2024-02-29&txtUserPeriod2=2024-03-01", nullptr},
      {"lstPeriod=1&txtUserPeriod1=2023-02-29&txtUserPeriod2=2024-03-01",
       "From period is invalid, format YYYY-MM-DD"},
      {"lstPeriod=1&txtUserPeriod1=2024-2-5&txtUserPeriod2=2024-03-01",
       "From period is invalid, format YYYY-MM-DD"},
      {"lstPeriod=1&txtUserPeriod1=2024-03-01&txtUserPeriod2=2024-03-01",
       "From period must be less than To period"},
      {"lstPeriod=1&txtUserPeriod1=2024-03-01", "User period is missing"},
      {"lstPeriod=8&txtUserPeriod1=0", "Minimum user offset is 1 day"},
      {"lstPeriod=8&txtUserPeriod1=1", nullptr},
      {"lstPeriod=8&txtUserPeriod1=31", nullptr},
      {"lstPeriod=8&txtUserPeriod1=32", "Maximum user offset is 31 days"},
      {"lstPeriod=8&txtUserPeriod1=1.5",
       "User offset is invalid, enter offset in whole number of days"},
      {"lstPeriod=0", "Period needs to be selected"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fields);
    const int before = Report()->GetItemCount();
    const TPageCapture::TPage page =
        Post("report.graph_store.xsi", "reportid=" + std::to_string(m_reportId) +
                                           "&lasturl=report.list.xsi" + GraphForm(c.fields));
    if (c.message == nullptr) {
      EXPECT_EQ(page.status, 302) << page.Variable("report_error");
      EXPECT_EQ(Report()->GetItemCount(), before + 1);
    } else {
      EXPECT_EQ(page.templateName, "report_graphprop.xsi");
      EXPECT_EQ(page.Variable("report_error"), c.message);
      EXPECT_EQ(page.Has("error"), *c.message != '\0');
      EXPECT_EQ(Report()->GetItemCount(), before);
    }
  }
}

TEST_F(TReportGraphPagesTest, NewGraphFormAndStore) {
  TPageCapture::TPage page = Get("report.graphprop.xsi?reportid=" + std::to_string(m_reportId));
  EXPECT_EQ(page.templateName, "report_graphprop.xsi");
  EXPECT_EQ(page.Variable("newgraph"), "1");
  EXPECT_EQ(page.Variable("PERIOD_5_SELECTED"), "selected");
  EXPECT_EQ(page.Variable("GRAPHSIZE_X"), "747");
  EXPECT_EQ(page.Variable("GRAPHSIZE_Y"), "120");
  EXPECT_EQ(page.Variable("graphheader"), "%P");
  for (const char* box :
       {"legend_checked", "fillgraph_checked", "sumall_checked", "gopt_max_checked"}) {
    EXPECT_EQ(page.Variable(box), "checked") << box;
  }
  EXPECT_EQ(page.Variable("summary_input"), "");
  EXPECT_EQ(page.Variable("graph_threshold"), "");
  const std::vector<std::string> ids = page.LoopValues("l1", "datatype_id");
  const std::vector<std::string> selected = page.LoopValues("l1", "DATATYPE_SELECTED");
  ASSERT_FALSE(ids.empty());
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(selected[i] == "selected", ids[i] == "2") << ids[i];
    // The probes are chosen through their group.
    EXPECT_NE(ids[i], "26");
  }
  // Without "reportid" the page answers 400; a store by GET is refused.
  EXPECT_EQ(Get("report.graphprop.xsi").status, 400);
  EXPECT_EQ(Get("report.graphinfo.xsi?reportid=1").status, 400);
  EXPECT_EQ(Get("report.graph_store.xsi?reportid=1").status, 405);

  // A footer of 200 characters keeps 128; the new graph goes to the end with a fresh id.
  const std::string footer(200, 'f');
  page = Post("report.graph_store.xsi",
              "reportid=" + std::to_string(m_reportId) + "&graphid=0&lasturl=report.list.xsi" +
                  GraphForm("txtGraphFooter=" + footer + "&chkSumAll=1&btnDataOption=2"));
  ASSERT_EQ(page.status, 302);
  ASSERT_EQ(Report()->GetItemCount(), 1);
  const TRefPtr<TReportItem> item = Report()->GetItem(0);
  ASSERT_EQ(item->GetType(), TReportItem::kGraph);
  const auto& graph = static_cast<const TReportGraph&>(*item);
  EXPECT_EQ(graph.GetDescriptionText().Str(), footer.substr(0, 128));
  EXPECT_EQ(graph.GetFlags(), 0x40u | 0x04u);
  EXPECT_EQ(graph.GetWidth(), 747u);
  EXPECT_GT(graph.GetId(), 0u);
  // The stored options come back checked, the summary of all inputs among them.
  page = Get("report.graphprop.xsi?" + Ids(graph.GetId()));
  EXPECT_EQ(page.Variable("sumall_checked"), "checked");
  EXPECT_EQ(page.Variable("gopt_min_checked"), "checked");
  EXPECT_EQ(page.Variable("legend_checked"), "");
  EXPECT_EQ(m_context.GetSettingsMarks() > 0, true);
}

TEST_F(TReportGraphPagesTest, DataTypeChangeDropsAndRenamesInputs) {
  const TRefPtr<TTavrixObject> host =
      AddObject("host", 0, {{"ping", {{6, 0, 0}}}, {"cpu", {{5, 0, 0}}}});
  const TRefPtr<TTavrixObject> gone = AddObject("gone", 0, {{"old", {{5, 0, 0}}}});
  const TRefPtr<TReportGraph> graph = AddGraph(6);
  AddInput(*graph, host->GetId(), AgentId(*host, 0), 6);
  const TRefPtr<TReportInput> cpu = AddInput(*graph, host->GetId(), AgentId(*host, 1), 6);
  const TRefPtr<TReportInput> orphan = AddInput(*graph, gone->GetId(), AgentId(*gone, 0), 6);
  RemoveObject(gone->GetId());
  // To CPU load (5): the ping agent has none and leaves; the cpu agent's input is renamed;
  // the input of the removed object stays as it was.
  const TPageCapture::TPage page =
      Post("report.graph_store.xsi",
           Ids(graph->GetId()) + "&lasturl=report.list.xsi" + GraphForm("lstDataType=5"));
  ASSERT_EQ(page.status, 302);
  ASSERT_EQ(graph->GetInputCount(), 2);
  EXPECT_EQ(graph->GetInput(0)->GetId(), cpu->GetId());
  EXPECT_EQ(cpu->GetParameterType(), 5);
  EXPECT_EQ(cpu->GetName().Str(), "host - cpu - CPU Load");
  EXPECT_EQ(graph->GetInput(1)->GetId(), orphan->GetId());
  EXPECT_EQ(orphan->GetParameterType(), 6);
}

TEST_F(TReportGraphPagesTest, CandidatesByDataTypeAndOwner) {
  const uint32_t own = AddTestOperator(m_context.GetModel().GetOperatorStore(), "Own");
  AddTestOperator(m_context.GetModel().GetOperatorStore(), "Lonely");
  const uint32_t team = m_context.AddOperatorGroup("team", {own});
  m_capture.AddOperator("Own", "pw", kWrite | TOperator::kRightOwnObjects);
  m_capture.AddOperator("Lonely", "pw", kWrite | TOperator::kRightOwnObjects);
  const TRefPtr<TTavrixObject> beta =
      AddObject("Beta", team, {{"probe", {{26, 0, 16}, {27, 0, 16}}}, {"ping", {{6, 0, 0}}}});
  const TRefPtr<TTavrixObject> alpha = AddObject("alpha", 0, {{"ping", {{6, 0, 0}}}});
  AddObject("empty", 0, {});
  const std::string b = std::to_string(beta->GetId());
  const std::string a = std::to_string(alpha->GetId());
  const std::string probe = std::to_string(AgentId(*beta, 0));
  const std::string bPing = std::to_string(AgentId(*beta, 1));
  const std::string aPing = std::to_string(AgentId(*alpha, 0));

  const TRefPtr<TReportGraph> status = AddGraph(2);
  const TRefPtr<TReportGraph> testTime = AddGraph(3);
  const TRefPtr<TReportGraph> temperature = AddGraph(16);
  const TRefPtr<TReportGraph> ping = AddGraph(6);
  // Series a graph shows already are not offered again.
  AddInput(*status, beta->GetId(), AgentId(*beta, 0), 2);
  AddInput(*temperature, beta->GetId(), AgentId(*beta, 0), 27);
  const std::string spacer = "0:0:0";
  const std::string heading = "0:0";
  const struct {
    const char* name;
    uint32_t graphId;
    std::vector<std::string> admin;
    std::vector<std::string> own;
  } kCases[] = {
      {"status",
       status->GetId(),
       {heading, a + ":" + aPing + ":2", spacer, heading, b + ":" + bPing + ":2", spacer},
       {heading, b + ":" + bPing + ":2", spacer}},
      {"test time",
       testTime->GetId(),
       {heading, a + ":" + aPing + ":3", spacer, heading, b + ":" + probe + ":3",
        b + ":" + bPing + ":3", spacer},
       {heading, b + ":" + probe + ":3", b + ":" + bPing + ":3", spacer}},
      {"temperature",
       temperature->GetId(),
       {heading, b + ":" + probe + ":26", spacer},
       {heading, b + ":" + probe + ":26", spacer}},
      {"ping",
       ping->GetId(),
       {heading, a + ":" + aPing + ":6", spacer, heading, b + ":" + bPing + ":6", spacer},
       {heading, b + ":" + bPing + ":6", spacer}},
  };
  const std::string ownSession = m_capture.LogIn("Own", "pw");
  const std::string lonely = m_capture.LogIn("Lonely", "pw");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Offered(m_admin, c.graphId), c.admin);
    EXPECT_EQ(Offered(ownSession, c.graphId), c.own);
    EXPECT_TRUE(Offered(lonely, c.graphId).empty());
  }
  // The texts: "### object ###" headings, the agent alone for status, agent and parameter
  // otherwise.
  TPageCapture::TPage page = Get("report.graph_inputprop.xsi?" + Ids(temperature->GetId()));
  EXPECT_EQ(page.LoopValues("l1", "agentname"),
            (std::vector<std::string>{"### Beta ###", "probe - Probe 1", ""}));
  page = Get("report.graph_inputprop.xsi?" + Ids(status->GetId()));
  EXPECT_EQ(page.LoopValues("l1", "agentname")[1], "ping");

  // An operator the operator list lacks; a data type the catalogue lacks.
  m_capture.AddOperator("Ghost", "pw", kWrite | TOperator::kRightOwnObjects);
  page = m_capture.Get("report.graph_inputprop.xsi?" + Ids(ping->GetId()),
                       m_capture.LogIn("Ghost", "pw"));
  EXPECT_EQ(page.message, "Failed to find user information");
  const TRefPtr<TReportGraph> unknown = AddGraph(200);
  page = Get("report.graph_inputprop.xsi?" + Ids(unknown->GetId()));
  EXPECT_EQ(page.message, "Unknown data type");

  // An own-objects operator stores no series of another group's object.
  page = m_capture.Post("report.graph_inputstore.xsi",
                        Ids(ping->GetId()) + "&lstType=" + a + ":" + aPing + ":6", ownSession);
  EXPECT_EQ(page.message, kNoAccessMessage);
  EXPECT_EQ(ping->GetInputCount(), 0);
}

TEST_F(TReportGraphPagesTest, InputStoreChoicesAndLimit) {
  const TRefPtr<TTavrixObject> host = AddObject(
      "host", 0,
      {{"flagged", {{6, TStatisticsParameter::kNeedsStatus, 0}}}, {"plain", {{6, 0, 0}}}});
  const std::string h = std::to_string(host->GetId());
  const std::string flagged = std::to_string(AgentId(*host, 0));
  const std::string plain = std::to_string(AgentId(*host, 1));
  const TRefPtr<TReportGraph> graph = AddGraph(6);
  auto store = [&](const std::string& choice, const std::string& input = "") {
    return Post("report.graph_inputstore.xsi",
                Ids(graph->GetId()) + "&lstType=" + choice + input + "&lasturl=report.list.xsi");
  };
  // Headings, spacers and names of no agent change nothing and still go on.
  for (const std::string& choice :
       std::vector<std::string>{"0:0", "0:0:0", "", h + ":99999", "12"}) {
    SCOPED_TRACE(choice);
    const TPageCapture::TPage page = store(choice);
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, "report.list.xsi");
    EXPECT_EQ(graph->GetInputCount(), 0);
  }
  // The first input takes its type from the agent's parameter flagged 0x04.
  EXPECT_EQ(store(h + ":" + flagged + ":6").status, 302);
  ASSERT_EQ(graph->GetInputCount(), 1);
  EXPECT_EQ(graph->GetInput(0)->GetInputType(), 6);
  EXPECT_EQ(graph->GetInput(0)->GetName().Str(), "host - flagged - Ping time");
  // Without a parameter id: parameter 0, named by object and agent alone.
  const uint32_t first = graph->GetInput(0)->GetId();
  EXPECT_EQ(store(h + ":" + plain, "&inputid=" + std::to_string(first)).status, 302);
  ASSERT_EQ(graph->GetInputCount(), 1);
  EXPECT_EQ(graph->GetInput(0)->GetId(), first);
  EXPECT_EQ(graph->GetInput(0)->GetParameterType(), 0);
  EXPECT_EQ(graph->GetInput(0)->GetName().Str(), "host - plain");
  // A heading row for an existing input leaves it as it is.
  EXPECT_EQ(store("0:0", "&inputid=" + std::to_string(first)).status, 302);
  EXPECT_EQ(graph->GetInput(0)->GetName().Str(), "host - plain");

  // A graph's first input of an agent without a flagged parameter gets type 2.
  const TRefPtr<TReportGraph> other = AddGraph(6);
  EXPECT_EQ(Post("report.graph_inputstore.xsi",
                 Ids(other->GetId()) + "&lstType=" + h + ":" + plain + ":6")
                .status,
            302);
  ASSERT_EQ(other->GetInputCount(), 1);
  EXPECT_EQ(other->GetInput(0)->GetInputType(), 2);

  // Two forms opened at three inputs: the first store makes four, the second is refused.
  EXPECT_EQ(store(h + ":" + plain + ":6").status, 302);
  EXPECT_EQ(store(h + ":" + flagged + ":5").status, 302);
  ASSERT_EQ(graph->GetInputCount(), 3);
  const TPageCapture::TPage formOne = Get("report.graph_inputprop.xsi?" + Ids(graph->GetId()));
  const TPageCapture::TPage formTwo = Get("report.graph_inputprop.xsi?" + Ids(graph->GetId()));
  EXPECT_EQ(formOne.Variable("newinput"), "1");
  EXPECT_EQ(formTwo.Variable("newinput"), "1");
  EXPECT_EQ(store(h + ":" + flagged + ":3").status, 302);
  const TPageCapture::TPage fifth = store(h + ":" + plain + ":3");
  EXPECT_EQ(fifth.message, "Maximum number of inputs (4) reached");
  EXPECT_EQ(graph->GetInputCount(), 4);
  // The form says so too, and still edits an input of a full graph.
  EXPECT_EQ(Get("report.graph_inputprop.xsi?" + Ids(graph->GetId())).message,
            "Maximum number of inputs (4) reached");
  EXPECT_EQ(
      Get("report.graph_inputprop.xsi?" + Ids(graph->GetId()) + "&inputid=" + std::to_string(first))
          .templateName,
      "report_inputprop.xsi");
  EXPECT_EQ(Get("report.graph_inputprop.xsi?" + Ids(graph->GetId()) + "&inputid=1").message,
            "Input has been deleted");
}

TEST_F(TReportGraphPagesTest, MovesOfItemsAndInputs) {
  const TRefPtr<TReportGraph> graph = AddGraph(2);
  const std::vector<TRefPtr<TReportInput>> added = {
      AddInput(*graph, 1, 1, 2), AddInput(*graph, 1, 2, 2), AddInput(*graph, 1, 3, 2)};
  const uint32_t a = added[0]->GetId();
  const uint32_t b = added[1]->GetId();
  const uint32_t c = added[2]->GetId();
  const uint32_t g = graph->GetId();
  auto inputs = [&] {
    std::vector<uint32_t> ids;
    for (int i = 0; i < graph->GetInputCount(); ++i) ids.push_back(graph->GetInput(i)->GetId());
    return ids;
  };
  static const struct {
    int input;  // 0, 1, 2: a, b, c as first added
    const char* dir;
    std::vector<int> order;
  } kCases[] = {
      {1, "+up+", {1, 0, 2}}, {1, "UP", {1, 0, 2}},   {1, "Down", {0, 2, 1}},
      {0, "up", {0, 1, 2}},   {2, "down", {0, 1, 2}}, {1, "sideways", {0, 2, 1}},
  };
  const uint32_t ids[] = {a, b, c};
  for (const auto& m : kCases) {
    SCOPED_TRACE(m.dir);
    const TPageCapture::TPage page =
        Get("report.input_move.xsi?" + Ids(g) + "&inputid=" + std::to_string(ids[m.input]) +
            "&dir=" + m.dir);
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, "report.graphinfo.xsi?" + Ids(g));
    std::vector<uint32_t> want;
    for (int i : m.order) want.push_back(ids[i]);
    EXPECT_EQ(inputs(), want);
    // Back to a, b, c for the next case.
    for (uint32_t id : ids) graph->RemoveInput(id);
    for (const TRefPtr<TReportInput>& input : added) graph->AddInput(input);
  }
  // The report's items: a graph, a comment, an image.
  EXPECT_EQ(
      Post("report.comment_store.xsi", "reportid=" + std::to_string(m_reportId) + "&txtComment=c")
          .status,
      302);
  EXPECT_EQ(Post("report.image_store.xsi", "reportid=" + std::to_string(m_reportId)).status, 302);
  const std::vector<uint32_t> items = ItemIds();
  ASSERT_EQ(items.size(), 3u);
  const std::string r = "report.graph_move.xsi?reportid=" + std::to_string(m_reportId) + "&itemid=";
  EXPECT_EQ(Get(r + std::to_string(items[1]) + "&dir=+up+").location,
            "report.report_info.xsi?reportid=" + std::to_string(m_reportId));
  EXPECT_EQ(ItemIds(), (std::vector<uint32_t>{items[1], items[0], items[2]}));
  Get(r + std::to_string(items[1]) + "&dir=UP");
  EXPECT_EQ(ItemIds(), (std::vector<uint32_t>{items[1], items[0], items[2]}));
  Get(r + std::to_string(items[2]) + "&dir=Down");
  EXPECT_EQ(ItemIds(), (std::vector<uint32_t>{items[1], items[0], items[2]}));
  Get(r + std::to_string(items[0]) + "&dir=Down");
  EXPECT_EQ(ItemIds(), (std::vector<uint32_t>{items[1], items[2], items[0]}));
  // Without "dir" nothing moves: 400.
  EXPECT_EQ(Get(r + std::to_string(items[0])).status, 400);
  // An input removed without "lasturl" goes back to its graph.
  const TPageCapture::TPage removed =
      Get("report.graph_deleteinput.xsi?" + Ids(g) + "&inputid=" + std::to_string(b));
  EXPECT_EQ(removed.location, "report.graphinfo.xsi?" + Ids(g));
  EXPECT_EQ(inputs(), (std::vector<uint32_t>{a, c}));
  // An item removed after its confirmation.
  const TPageCapture::TPage confirm =
      Get("report.item_confirmremove.xsi?reportid=" + std::to_string(m_reportId) +
          "&itemid=" + std::to_string(items[2]));
  EXPECT_EQ(confirm.templateName, "report_graphconfirmdelete.xsi");
  EXPECT_EQ(confirm.Variable("nexturl"),
            "report.item_delete.xsi?reportid=" + std::to_string(m_reportId) +
                "&amp;itemid=" + std::to_string(items[2]));
  Get("report.item_delete.xsi?reportid=" + std::to_string(m_reportId) +
      "&itemid=" + std::to_string(items[2]));
  EXPECT_EQ(ItemIds(), (std::vector<uint32_t>{items[1], items[0]}));
}

TEST_F(TReportGraphPagesTest, CommentAndImageItems) {
  const std::string report = "reportid=" + std::to_string(m_reportId);
  // A comment of 300 characters keeps 255, its flags cleared.
  const std::string text(300, 'c');
  EXPECT_EQ(Post("report.comment_store.xsi",
                 report + "&txtComment=" + text + "&lstFontSize=2&lstFontAlignType=1")
                .status,
            302);
  ASSERT_EQ(Report()->GetItemCount(), 1);
  const auto& comment = static_cast<const TReportComment&>(*Report()->GetItem(0));
  EXPECT_EQ(comment.GetText().Str(), text.substr(0, 255));
  EXPECT_EQ(comment.GetFont(), 2u);
  TPageCapture::TPage page =
      Get("report.comment_prop.xsi?" + report + "&itemid=" + std::to_string(comment.GetId()));
  EXPECT_EQ(page.Variable("fontoption_2_sel"), "selected");
  EXPECT_EQ(page.Variable("alignoption_1_sel"), "selected");
  EXPECT_EQ(page.Variable("lasturl"),
            "report.report_info.xsi?reportid=" + std::to_string(m_reportId));
  // The comment and image pages act on their own types only.
  const TRefPtr<TReportGraph> graph = AddGraph(2);
  const std::string graphItem = "&itemid=" + std::to_string(graph->GetId());
  EXPECT_EQ(Get("report.comment_prop.xsi?" + report + graphItem).message, "Item has been deleted");
  EXPECT_EQ(Get("report.image_prop.xsi?" + report + graphItem).message, "Item has been deleted");
  EXPECT_EQ(Post("report.comment_store.xsi", report + graphItem + "&txtComment=x").message,
            "Item has been deleted");
  EXPECT_EQ(graph->GetDataType(), 2);

  // An image outside the folder's listing is refused and nothing stored; a PNG placed in
  // reports/images is listed and accepted.
  page = Post("report.image_store.xsi", report + "&lstImage=../../settings.kvd");
  EXPECT_EQ(page.message, "Image file not found");
  EXPECT_EQ(Report()->GetItemCount(), 2);
  const std::filesystem::path folder =
      std::filesystem::path(m_capture.Server().GetWebRoot()) / "reports/images";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "logo.png") << "\x89PNG";
  page = Get("report.image_prop.xsi?" + report);
  EXPECT_EQ(page.LoopValues("lImage", "image_name"), std::vector<std::string>{"logo.png"});
  EXPECT_EQ(page.Variable("imageplacement_2_sel"), "selected");
  EXPECT_EQ(Post("report.image_store.xsi", report + "&lstImage=logo.png&lstPlacement=3").status,
            302);
  ASSERT_EQ(Report()->GetItemCount(), 3);
  const auto& image = static_cast<const TReportImage&>(*Report()->GetItem(2));
  EXPECT_EQ(image.GetImage().Str(), "logo.png");
  EXPECT_EQ(image.GetPlacement(), 3);
  page = Get("report.image_prop.xsi?" + report + "&itemid=" + std::to_string(image.GetId()));
  EXPECT_EQ(page.LoopValues("lImage", "image_selected"), std::vector<std::string>{"selected"});
  // Pages without their ids: 400.
  EXPECT_EQ(Get("report.comment_prop.xsi").status, 400);
  EXPECT_EQ(Post("report.image_store.xsi", "lstImage=").status, 400);
}

TEST_F(TReportGraphPagesTest, GraphInfoColoursAndNames) {
  const TRefPtr<TTavrixObject> host =
      AddObject("<b>x", 0, {{"a1", {}}, {"a2", {}}, {"a3", {}}, {"a4", {}}, {"a5", {}}});
  const TRefPtr<TReportGraph> graph = AddGraph(2);
  for (int i = 0; i < 5; ++i) AddInput(*graph, host->GetId(), AgentId(*host, i), 2);
  // Line colours of the template's own scheme: 100/186/250, 14/18/190, 21/183/41, 0/0/8.
  const TRefPtr<TReportTemplate> used = Store().FindReportTemplate(m_templateId);
  used->SetSchemeId(TReportColorScheme::kOwnScheme);
  TReportColorScheme scheme = used->GetScheme();
  scheme.SetColor(3, {100, 186, 250, 255});
  scheme.SetColor(4, {14, 18, 190, 255});
  scheme.SetColor(5, {21, 183, 41, 255});
  scheme.SetColor(6, {0, 0, 8, 255});
  used->SetScheme(scheme);
  const TPageCapture::TPage page = Get("report.graphinfo.xsi?" + Ids(graph->GetId()));
  EXPECT_EQ(page.templateName, "report_graphinfo.xsi");
  EXPECT_EQ(page.LoopValues("l1", "inputcolor"),
            (std::vector<std::string>{"#64bafa", "#0e12be", "#15b729", "#000008", "#000000"}));
  EXPECT_EQ(page.LoopValues("l1", "inputobject")[0], "&lt;b&gt;x");
  EXPECT_EQ(page.LoopValues("l1", "inputagent")[4], "a5");
  EXPECT_EQ(page.LoopValues("l1", "recordtype")[0], "Agent status");
  EXPECT_EQ(page.Variable("graphdatatype"), "Agent status");
  EXPECT_FALSE(page.Has("canaddinput"));
}

}  // namespace
}  // namespace ov
