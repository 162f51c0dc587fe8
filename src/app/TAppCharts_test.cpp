// The agents' charts as the program draws them: samples from the real statistics database,
// drawn by the renderer of the program's factory with the shipped font.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/TAppCoreFactory.h"
#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TWriteGuard.h"
#include "testing/PngTestSupport.h"
#include "testing/TFakeClock.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/TTempDir.h"
#include "testing/TTimeZoneGuard.h"

namespace ov {
namespace {

constexpr int64_t kNow = 1700000000;  // Tue, 14 Nov 2023 22:13:20 UTC
constexpr int64_t kStart = kNow - TTavrixPlugin::kChartSpanSeconds;
// The minute whose test time has no value.
constexpr int kGapMinute = 400;

TEST(TAppChartsTest, AgentChartsOfTwelveHoursFromTheDatabase) {
  const TTimeZoneGuard zone("UTC");
  TTempDir root(true);
  std::filesystem::copy_file(OV_BINARY_DIR + "/bin/font.kfv", root.File("font.kfv"));
  TFakeClock clock(kStart);
  TAppCoreFactory factory;
  TTavrixCore core(factory);
  core.SetClock(clock);
  // As start-up loads it, from the root folder.
  ASSERT_NE(core.GetBitmapFont(), nullptr);
  core.GetBitmapFont()->Load("font.kfv");

  TRefPtr<TScriptedTestPlugin> agent(new TScriptedTestPlugin());
  agent->SetContext(&core);
  agent->SetClock(clock);
  agent->SetId(4711);
  for (const uint8_t type :
       {IStatisticsDatabase::kStatusType, IStatisticsDatabase::kTestTimeType}) {
    agent->FindStatisticsParameter(type)->SetFlags(TStatisticsParameter::kStored |
                                                    TStatisticsParameter::kDisplayed);
  }
  TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
  object->SetId(4710);
  object->AddAgent(agent.Get());
  {
    TWriteGuard objects(core.GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    core.GetModel().GetObjectStore().AddLoadedObject(object.Get());
  }

  // A test a minute for 12 hours; one without a value, an alarm in the afternoon.
  IStatisticsCollection* testTime = agent->GetTestTimeCollection();
  IStatisticsCollection* status = agent->GetStatusCollection();
  ASSERT_NE(testTime, nullptr);
  ASSERT_NE(status, nullptr);
  for (int minute = 0; minute <= 720; ++minute) {
    const int64_t t = kStart + 60 * minute;
    clock.Set(t);
    testTime->StoreValue(t, minute == kGapMinute ? TStatSample::kNoValue
                                                 : static_cast<float>(100 + minute % 37));
    status->StoreValue(t, minute >= 500 && minute < 530 ? 3.0f : 1.0f);
  }
  clock.Set(kNow);

  TPtrArray<std::vector<uint8_t>> images;
  TPtrArray<uint32_t> sizes;
  TPropertyRecord record;
  ASSERT_EQ(agent->GetStatisticsCharts(images, sizes, record, -1, TTavrixPlugin::kChartWidth,
                                       TTavrixPlugin::kChartHeight, true),
            2);
  ASSERT_EQ(images.GetCount(), 2);
  std::vector<TDecodedPng> charts(2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sizes[i], images[i].size());
    ASSERT_EQ(DecodePng(images[i], charts[i]), "");
    EXPECT_EQ(charts[i].width, 747u);
    EXPECT_EQ(charts[i].height, 120u);
    EXPECT_EQ(RunPngcheck(images[i]), "");
  }

  auto field = [&](int child, const char* name) {
    TString value;
    record.GetChild(child)->GetValue(name, &value);
    return value.Str();
  };
  // Test time first, then status; each with its value texts and the marked extremes.
  EXPECT_EQ(field(0, "graph_recordtype"), std::to_string(IStatisticsDatabase::kTestTimeType));
  EXPECT_EQ(field(1, "graph_recordtype"), std::to_string(IStatisticsDatabase::kStatusType));
  // The test-time axis starts at 0 (the catalogue's minimum); its top is the largest value.
  EXPECT_EQ(field(0, "graph_min"), "0");
  EXPECT_EQ(field(0, "graph_max"), "136 ");
  const std::string map = field(0, "graph_area");
  EXPECT_EQ(std::count(map.begin(), map.end(), '\n'), 12) << map;
  EXPECT_EQ(map.rfind("<area shape=\"RECT\" coords=\"", 0), 0u) << map;
  EXPECT_NE(map.find(" title=\"2023-11-1"), std::string::npos) << map;

  // The no-value sample's column shows no value, its neighbours do. The series colour of the
  // agent charts is colour 3 of built-in scheme 1.
  TReportColorScheme scheme;
  TReportColorScheme::BuiltIn(1, scheme);
  const TColor series = scheme.GetColor(3);
  const auto& pixels = charts[0].pixels;
  auto seriesPixels = [&](int x) {
    int count = 0;
    for (int y = 25; y < 120; ++y) {
      const uint8_t* p = &pixels[(size_t(y) * 747 + x) * 3];
      count += p[0] == series.red && p[1] == series.green && p[2] == series.blue ? 1 : 0;
    }
    return count;
  };
  const double plotWidth = 747 - 48 - 1;
  const int gap =
      48 + static_cast<int>(kGapMinute * 60 * plotWidth / TTavrixPlugin::kChartSpanSeconds);
  EXPECT_EQ(seriesPixels(gap), 0);
  EXPECT_GT(seriesPixels(gap - 2), 0);
  EXPECT_GT(seriesPixels(gap + 2), 0);

  object->RemoveAllAgents();
}

}  // namespace
}  // namespace ov
