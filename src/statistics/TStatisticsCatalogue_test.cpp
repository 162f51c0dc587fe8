#include "statistics/TStatisticsCatalogue.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/TLanguage.h"
#include "testing/TStatisticsTestCore.h"

namespace ov {
namespace {

constexpr double kNone = -10000.0;

// The catalogue in its order, with the shipped language texts for the names, descriptions
// and units that come from the language file.
static const struct {
  int id;
  const char* group;
  const char* name;
  const char* description;
  const char* unit;
  double valueMin;
  double valueMax;
  double nominalMax;
  uint32_t flags;
  float resolution;
  int subId;
} kCatalogue[] = {
    {2, "Generic", "Agent status", "Agent status", "", 1.0, 3.0, 1.0, 0x02, 0.1f, 0},
    {3, "Generic", "Test time", "Agent test time", "s", 0.0, kNone, 10.0, 0x00, 1.0f, 0},
    {6, "Ping", "Ping time", "Average answer time of the ping", "ms", 0.0, kNone, 10000.0, 0x02,
     0.1f, 0},
    {7, "Ping", "Ping loss", "Lost ping packets", "percent", 0.0, 100.0, 0.0, 0x02, 0.1f, 0},
    {5, "CPU load", "CPU Load", "CPU Load", "%", 0.0, 100.0, 0.0, 0x02, 1.0f, 0},
    {8, "Swap size", "Free paging file", "Free part of the paging file", "percent", 0.0, 100.0,
     0.0, 0x02, 1.0f, 0},
    {4, "Disk size", "Free disk space", "Free space of the disk", "MB", 0.0, kNone, 10.0, 0x02,
     0.001f, 0},
    {10, "Memory size", "Free memory", "Free memory of the host", "MB", 0.0, kNone, 1000.0, 0x02,
     1.0f, 0},
    {11, "NIC load", "Network load", "Data rate of the network interface", "KB/s", 0.0, kNone,
     1000.0, 0x02, 1.0f, 0},
    {12, "Mail QOS", "Mail delivery time",
     "Time from sending the test mail until it was fetched back", "s", 0.0, kNone, 300.0, 0x02,
     0.1f, 0},
    {18, "Mail QOS", "SMTP send time", "SMTP send time", "s", 0.0, kNone, 300.0, 0x02, 0.1f, 0},
    {19, "Mail QOS", "POP3 login time", "POP3 login time", "s", 0.0, kNone, 300.0, 0x02, 0.1f, 0},
    {16, "TempTrax", "Temperature measurement", "Temperature measurement", "", kNone, kNone, 30.0,
     0x08, 0.1f, 0},
    {26, "TempTrax", "Probe 1", "Temperature measurement", "", kNone, kNone, 30.0, 0x12, 0.1f,
     16},
    {27, "TempTrax", "Probe 2", "Temperature measurement", "", kNone, kNone, 30.0, 0x12, 0.1f,
     16},
    {28, "TempTrax", "Probe 3", "Temperature measurement", "", kNone, kNone, 30.0, 0x12, 0.1f,
     16},
    {29, "TempTrax", "Probe 4", "Temperature measurement", "", kNone, kNone, 30.0, 0x12, 0.1f,
     16},
    {13, "SNMP Get value", "SNMP value", "Value read by the SNMP get request", "", kNone, kNone,
     100.0, 0x02, 0.1f, 0},
    {14, "SSH2 script value", "SSH2 script value", "Value returned by the SSH2 script", "", kNone,
     kNone, 100.0, 0x02, 0.1f, 0},
    {15, "Winperf", "Counter value", "Value of the performance counter", "", kNone, kNone, 100.0,
     0x02, 0.1f, 0},
    {17, "SQL Query value", "SQL Query value", "Value returned from SQL query", "", kNone, kNone,
     100.0, 0x02, 0.1f, 0},
};

TEST(TStatisticsCatalogueTest, TheDatabaseListsTheTypesInCatalogueOrder) {
  TStatisticsTestCore test;
  const TStatisticsDatabase& database = test.Database();
  ASSERT_EQ(database.GetParameterTypeCount(), 21);
  for (int i = 0; i < database.GetParameterTypeCount(); ++i) {
    const auto& want = kCatalogue[i];
    SCOPED_TRACE(want.id);
    const TStatisticsParameter* type = database.GetParameterTypeAt(i);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetId(), want.id);
    EXPECT_EQ(type->GetGroupName(), want.group);
    EXPECT_EQ(type->GetName(), want.name);
    EXPECT_EQ(type->GetDescription(), want.description);
    EXPECT_EQ(type->GetUnit(), want.unit);
    EXPECT_EQ(type->GetValueMin(), want.valueMin);
    EXPECT_EQ(type->GetValueMax(), want.valueMax);
    EXPECT_EQ(type->GetThirdValue(), want.nominalMax);
    EXPECT_EQ(type->GetFlags(), want.flags);
    EXPECT_EQ(type->GetScale(), want.resolution);
    EXPECT_EQ(type->GetSubId(), want.subId);
    EXPECT_EQ(type->GetMarkerLine1(), kNone);
    EXPECT_EQ(type->GetMarkerLine2(), kNone);
    EXPECT_EQ(type->GetChartStyle(), 1u);
    EXPECT_EQ(type->GetCollection(), nullptr);
    EXPECT_EQ(database.FindParameterType(type->GetId()), type);
  }
}

TEST(TStatisticsCatalogueTest, FindsTypesById) {
  TStatisticsTestCore test;
  static const struct {
    int id;
    const char* name;  // null: not in the catalogue
    int subId;
  } kCases[] = {{1, nullptr, 0},         {9, nullptr, 0},          {20, nullptr, 0},
                {21, nullptr, 0},        {25, nullptr, 0},         {0, nullptr, 0},
                {255, nullptr, 0},       {26, "Probe 1", 16},      {29, "Probe 4", 16},
                {16, "Temperature measurement", 0},                {2, "Agent status", 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    const TStatisticsParameter* type =
        test.Database().FindParameterType(static_cast<uint8_t>(c.id));
    if (c.name == nullptr) {
      EXPECT_EQ(type, nullptr);
      continue;
    }
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetName(), c.name);
    EXPECT_EQ(type->GetSubId(), c.subId);
  }
}

TEST(TStatisticsCatalogueTest, MissingTextsGiveTheLanguageServicesAnswer) {
  // A manager without a language file answers every text with the same notice.
  TLanguage none;
  TStatisticsCatalogue catalogue;
  catalogue.Build(none);
  ASSERT_EQ(catalogue.GetCount(), 21);
  const TStatisticsParameter* ping = catalogue.Find(6);
  ASSERT_NE(ping, nullptr);
  EXPECT_EQ(ping->GetName(), none.GetString(330));
  EXPECT_EQ(ping->GetGroupName(), "Ping");
  EXPECT_EQ(catalogue.Find(3)->GetName(), "Test time");
}

TEST(TStatisticsCatalogueTest, BuildingAgainReplacesTheEntries) {
  TLanguage none;
  TStatisticsCatalogue catalogue;
  catalogue.Build(none);
  catalogue.Build(none);
  EXPECT_EQ(catalogue.GetCount(), 21);
}

}  // namespace
}  // namespace ov
