// A report export into a real MariaDB server (private socket, through the MariaDB ODBC
// driver): the export tables hold the rows, texts arrive unchanged, and a password with the
// connect string's own characters still logs on.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/TModel.h"
#include "core/TTavrixObject.h"
#include "foundation/TWriteGuard.h"
#include "statistics/CReportThread.h"
#include "testing/TMariaDbPeer.h"
#include "testing/TOdbcTestFolder.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/TStatisticsTestCore.h"
#include "testing/TTimeZoneGuard.h"

namespace ov {
namespace {

constexpr uint16_t kValueType = IStatisticsDatabase::kTestTimeType;
// 2 January 2006 03:04:05 UTC.
constexpr int64_t kExportTime = 1136171045;
constexpr const char* kPassword = "p;w}d=1{";

class CReportExportPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TOdbcTestFolder::Use();
    m_peer = std::make_unique<TMariaDbPeer>(OV_BINARY_DIR + "/peers/mariadb-template");
    ASSERT_TRUE(m_peer->IsRunning()) << m_peer->GetStartError();
    Query("CREATE DATABASE OVX; CREATE USER 'ov'@'localhost' IDENTIFIED BY '" +
          std::string(kPassword) + "'; GRANT ALL ON *.* TO 'ov'@'localhost';");
    // The data source selects the export's database and names root; the run logs on as ov
    // (the wrong-password case shows that its password is the one that counts).
    m_source = TOdbcTestFolder::AddMariaDbSource(m_peer->GetSocket(), "OVX");
  }

  void TearDown() override {
    for (const TRefPtr<TTavrixObject>& object : m_objects) object->RemoveAllAgents();
  }

  std::string Query(const std::string& sql) const {
    std::string rows;
    const platform::Error e = m_peer->Query(sql, &rows);
    EXPECT_FALSE(e) << e.Text();
    return rows;
  }

  void AddAgent(uint32_t id, const char* name, const char* objectName) {
    TRefPtr<TScriptedTestPlugin> agent(new TScriptedTestPlugin());
    agent->SetContext(&m_test.Core());
    agent->SetId(id);
    agent->SetName(name);
    TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
    object->SetId(id + 1000);
    object->SetName(objectName);
    object->AddAgent(agent.Get());
    agent->SetOwner(object.Get());
    TWriteGuard objects(m_test.Core().GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(IStatisticsContext::kLockTimeoutMs));
    m_test.Core().GetModel().GetObjectStore().AddLoadedObject(object.Get());
    m_objects.push_back(object);
  }

  void Store(uint32_t agent, const std::vector<TSample>& samples) {
    TRefPtr<TStatisticsCollection> collection =
        m_test.MakeCollection(agent, static_cast<uint8_t>(kValueType), true, true);
    ASSERT_TRUE(collection);
    for (const TSample& s : samples) {
      m_test.Clock().Set(s.time);
      collection->StoreValue(s.time, s.value);
    }
    m_test.Clock().Set(TStatisticsTestCore::kStart);
    ASSERT_TRUE(m_test.Database().WriteOut(m_test.Folder().c_str()));
  }

  // Exports one graph of the agents' value series for 2 January 2006.
  void Export(const std::vector<uint32_t>& agents, const std::string& password) {
    TRefPtr<TReportTemplate> look = MakeRef<TReportTemplate>();
    look->SetSchemeId(1);
    TRefPtr<TReportGraph> graph = MakeRef<TReportGraph>();
    graph->SetPeriod(TReportGraph::kUserDefined);
    graph->SetPeriodFrom("2006-01-02");
    graph->SetPeriodTo("2006-01-02");
    graph->SetFlags(1);
    graph->SetDataType(kValueType);
    for (const uint32_t agent : agents) {
      TRefPtr<TReportInput> input = MakeRef<TReportInput>();
      input->SetAgentId(agent);
      input->SetParameterType(kValueType);
      input->SetInputType(kValueType);
      graph->AddInput(input);
    }
    TRefPtr<TReport> report = MakeRef<TReport>();
    report->SetName("Links");
    {
      TWriteGuard reports(m_test.Core().GetModel().GetReportStore().GetLock());
      ASSERT_TRUE(reports.Lock(IStatisticsContext::kLockTimeoutMs));
      m_test.Core().GetModel().GetReportStore().AddReportTemplate(look);
    }
    report->SetTemplateId(look->GetId());
    report->AddItem(graph);
    TReportRunSettings settings;
    settings.requester = TReportRunSettings::kSystemRequester;
    settings.exportData = true;
    settings.exportFileName = "links.txt";
    settings.odbcDataSource = TString(m_source);
    settings.odbcDatabase = "OVNAMED";
    settings.odbcUser = "ov";
    settings.odbcPassword = TString(password);
    CReportThread thread(m_test.Core().GetStatisticsContext());
    thread.SetSettings(settings);
    thread.SetReport(report, TStatisticsTestCore::kStart);
    thread.BeginExport();
    ASSERT_EQ(thread.Build(), CReportThread::kBuildDone);
    thread.EndExport();
  }

  TTimeZoneGuard m_zone{"UTC"};
  TStatisticsTestCore m_test;
  std::vector<TRefPtr<TTavrixObject>> m_objects;
  std::unique_ptr<TMariaDbPeer> m_peer;
  std::string m_source;
};

TEST_F(CReportExportPeerTest, TheExportTablesHoldTheRowsWithTheirTextsUnchanged) {
  AddAgent(17, "it's", "host 'one'");
  AddAgent(18, "relay", "gate; \"two\"");
  Store(17, {{kExportTime, 12.5f}, {kExportTime + 60, TStatSample::kStarted}});
  Store(18, {{kExportTime + 30, 7.25f}});
  Export({17, 18}, kPassword);
  EXPECT_EQ(m_test.Model().CountMessage("Failed to initialize odbc connection for data export"), 0);
  EXPECT_EQ(m_test.Model().CountMessage("Export of report Links done"), 1);

  EXPECT_EQ(Query("SELECT agentid, graphtype, graphid, agent, object FROM OVX.exportinfo "
                  "ORDER BY agentid"),
            "17\t3\t0\tit's\thost 'one'\n18\t3\t0\trelay\tgate; \"two\"\n");
  EXPECT_EQ(Query("SELECT agentid, graphtype, graphid, timerec, data, comment FROM "
                  "OVX.exportdata ORDER BY timerec"),
            "17\t3\t0\t2006-01-02 03:04:05\t12.5\t\n"
            "18\t3\t0\t2006-01-02 03:04:35\t7.25\t\n"
            "17\t3\t0\t2006-01-02 03:05:05\t0\tOVT started\n");

  // MariaDB reads the double-quoted name as a text: no database of that name is made, and
  // the tables stay in the one the data source selects.
  EXPECT_EQ(Query("SHOW DATABASES LIKE 'OVNAMED'"), "");

  // A second export starts with empty tables.
  Export({18}, kPassword);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM OVX.exportdata"), "1\n");
  EXPECT_EQ(Query("SELECT agent FROM OVX.exportinfo"), "relay\n");
}

TEST_F(CReportExportPeerTest, AWrongPasswordFailsTheConnectionButNotTheTextExport) {
  AddAgent(17, "a", "host");
  Store(17, {{kExportTime, 1.0f}});
  Export({17}, "p;w}d=1");
  EXPECT_EQ(m_test.Model().CountMessage("Failed to initialize odbc connection for data export"), 1);
  for (const std::string& message : m_test.Messages()) {
    EXPECT_EQ(message.find("w}d"), std::string::npos) << message;
  }
  EXPECT_EQ(Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'OVX'"),
            "0\n");
  EXPECT_TRUE(
      std::filesystem::exists(m_test.Core().MakeRootPath("reports/export/links.txt").Str()));
}

}  // namespace
}  // namespace ov
