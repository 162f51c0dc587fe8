#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/TTavrixCore.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TPropertyRecord.h"
#include "testing/TCallRecorder.h"
#include "testing/TFakeClock.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TRecordingGraphRenderer.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using Calls = std::vector<std::string>;

constexpr std::time_t kNow = 1700000000;  // Tue, 14 Nov 2023 22:13:20 UTC
constexpr std::time_t kSpanStart = kNow - TTavrixPlugin::kChartSpanSeconds;
constexpr uint8_t kValue = TRecordingCoreFactory::kValueParameter;

// An agent class with two parameters of its own (sub-ids 1 and 2) that shows its values in
// thousandths (markers left as they are).
class TChartedPlugin : public TTavrixPlugin {
 public:
  TChartedPlugin() : TTavrixPlugin(0x09) {
    AddStatisticsParameter(kValue, TStatisticsParameter::kNeedsStatus, 1);
    AddStatisticsParameter(kValue, TStatisticsParameter::kNeedsStatus, 2);
  }
  void ConvertStatisticsValues(uint16_t parameterId,
                               TPtrArray<TStatSample>& samples) override {
    converted.push_back(parameterId);
    if (parameterId != kValue) return;
    for (int i = 0; i < samples.GetCount(); ++i) {
      if (samples[i].value >= 0.0) samples[i].value *= 1000.0;
    }
  }
  std::vector<int> converted;
};

class TTavrixPluginChartsTest : public ::testing::Test {
 protected:
  // Agents take their statistics catalogue from the manager, so it comes first.
  // Agents made here take the manager as their context, as the registry would hand it.
  void Attach(TTavrixPlugin& agent) {
    agent.SetContext(m_core.get());
    agent.ApplyContextDefaults();
  }

  TTavrixPluginChartsTest()
      : m_root(true),
        m_clock(kNow),
        m_factory(m_recorder),
        m_core(std::make_unique<TTavrixCore>(m_factory)) {
    // The caption shows local time; fixed to UTC so it reads the same everywhere.
    setenv("TZ", "UTC", 1);
    tzset();
    Attach(m_agent);
    m_agent.SetClock(m_clock);
    m_agent.SetId(7);
    m_agent.AttachStatistics(false);
    // The class binds its own parameters to their collection.
    for (int i = 0; i < m_agent.GetStatisticsParameterCount(); ++i) {
      TStatisticsParameter* parameter = m_agent.GetStatisticsParameterAt(i);
      if (parameter->GetId() == kValue) {
        parameter->SetCollection(m_agent.GetStatisticsStore(kValue));
        parameter->SetUnit("ms");
        parameter->SetDescription("Response");
      }
    }
    // Every base parameter displayed.
    for (uint8_t id : {uint8_t{2}, uint8_t{3}}) {
      TStatisticsParameter* parameter = m_agent.FindStatisticsParameter(id);
      parameter->SetFlags(parameter->GetFlags() | TStatisticsParameter::kDisplayed);
    }
    m_recorder.Clear();
  }

  int Draw(int index) {
    return m_agent.GetStatisticsCharts(m_images, m_sizes, m_record, index,
                                       TTavrixPlugin::kChartWidth, TTavrixPlugin::kChartHeight,
                                       true);
  }
  std::string Field(int child, const char* name) const {
    TString value;
    m_record.GetChild(child)->GetValue(name, &value);
    return value.Str();
  }
  std::vector<std::string> RecordTypes() const {
    std::vector<std::string> types;
    for (int i = 0; i < m_record.GetChildCount(); ++i) {
      types.push_back(Field(i, "graph_recordtype"));
    }
    return types;
  }
  Calls ChartCalls() const { return m_recorder.GetCallsStartingWith("chart: "); }

  TTempDir m_root;
  TFakeClock m_clock;
  TCallRecorder m_recorder;
  TRecordingCoreFactory m_factory;
  std::unique_ptr<TTavrixCore> m_core;
  TChartedPlugin m_agent;
  TPtrArray<std::vector<uint8_t>> m_images;
  TPtrArray<uint32_t> m_sizes;
  TPropertyRecord m_record;
};

TEST_F(TTavrixPluginChartsTest, AllParametersGiveOwnValuesThenTestTimeThenStatus) {
  // Parameter list order is 3, 2, then the class's own two.
  ASSERT_EQ(m_agent.GetStatisticsParameterAt(0)->GetId(), 3);
  EXPECT_EQ(Draw(-1), 4);
  EXPECT_EQ(RecordTypes(), (std::vector<std::string>{"9", "9", "3", "2"}));
  ASSERT_EQ(m_images.GetCount(), 4);
  ASSERT_EQ(m_sizes.GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m_sizes[i], m_images[i].size());
    EXPECT_EQ(m_images[i][1], 'P');
  }
  EXPECT_EQ(m_agent.converted, (std::vector<int>{9, 9, 3, 2}));
}

TEST_F(TTavrixPluginChartsTest, HiddenAndUnboundParametersGetNoChart) {
  static const struct {
    const char* name;
    int hideIndex;   // parameter made not displayed, -1 none
    int unbindIndex; // parameter left without collection, -1 none
    int index;       // asked parameter
    std::vector<std::string> types;
  } kCases[] = {
      {"own value hidden", 2, -1, -1, {"9", "3", "2"}},
      {"status hidden", 1, -1, -1, {"9", "9", "3"}},
      {"own value without collection", -1, 3, -1, {"9", "3", "2"}},
      {"one asked by index", -1, -1, 1, {"2"}},
      {"the asked one hidden", 0, -1, 0, {}},
      {"index beyond the list", -1, -1, 4, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TChartedPlugin agent;
    Attach(agent);
    agent.SetClock(m_clock);
    agent.SetId(8);
    agent.AttachStatistics(false);
    for (int i = 0; i < agent.GetStatisticsParameterCount(); ++i) {
      TStatisticsParameter* parameter = agent.GetStatisticsParameterAt(i);
      parameter->SetFlags(parameter->GetFlags() | TStatisticsParameter::kDisplayed);
      if (parameter->GetId() == kValue) parameter->SetCollection(agent.GetStatisticsStore(kValue));
    }
    if (c.hideIndex >= 0) {
      TStatisticsParameter* parameter = agent.GetStatisticsParameterAt(c.hideIndex);
      parameter->SetFlags(parameter->GetFlags() & ~TStatisticsParameter::kDisplayed);
    }
    if (c.unbindIndex >= 0) agent.GetStatisticsParameterAt(c.unbindIndex)->SetCollection(nullptr);
    TPtrArray<std::vector<uint8_t>> images;
    TPtrArray<uint32_t> sizes;
    TPropertyRecord record;
    EXPECT_EQ(agent.GetStatisticsCharts(images, sizes, record, c.index, 747, 120, true),
              static_cast<int>(c.types.size()));
    std::vector<std::string> types;
    for (int i = 0; i < record.GetChildCount(); ++i) {
      TString value;
      record.GetChild(i)->GetValue("graph_recordtype", &value);
      types.push_back(value.Str());
    }
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(images.GetCount(), static_cast<int>(c.types.size()));
  }
}

TEST_F(TTavrixPluginChartsTest, ChildRecordCarriesTheChartTexts) {
  ASSERT_EQ(Draw(2), 1);
  ASSERT_EQ(m_record.GetChildCount(), 1);
  static const struct {
    const char* name;
    const char* value;
  } kFields[] = {
      {"graph_description", "Response"},
      {"graph_area", "area"},
      {"graph_unit", "ms"},
      {"graph_min", "result0"},
      {"graph_max", "result1 result2"},
      {"graph_footer",
       "Chart time span Tue, 14 Nov 2023 10:13:20 to Tue, 14 Nov 2023 22:13:20"},
      {"graph_recordtype", "9"},
  };
  for (const auto& f : kFields) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Field(0, f.name), f.value);
  }
  EXPECT_EQ(m_record.GetChild(0)->GetPairCount(), 7);
}

TEST_F(TTavrixPluginChartsTest, SamplesInsideTheSpanArePointsAndNoValueBreaksTheLine) {
  IStatisticsCollection* values = m_agent.GetStatisticsStore(kValue);
  values->StoreValue(kSpanStart - 600, 0.001f);
  values->StoreValue(kSpanStart - 60, 0.002f);  // the latest before the span wins
  values->StoreValue(kSpanStart + 10, 0.003f);
  values->StoreValue(kSpanStart + 20, TStatisticsParameter::kNoValue);
  values->StoreValue(kNow, 0.004f);
  values->StoreValue(kNow + 5, 0.005f);  // after the span
  m_recorder.Clear();
  ASSERT_EQ(Draw(2), 1);
  EXPECT_EQ(ChartCalls(),
            (Calls{"chart: size 747x120", "chart: colors 1", "chart: unit ms",
                   "chart: min -10000", "chart: max -10000", "chart: third 0",
                   "chart: marker1 -10000", "chart: marker2 -10000", "chart: axis labels",
                   "chart: from " + std::to_string(kSpanStart),
                   "chart: to " + std::to_string(kNow), "chart: series",
                   "chart: point " + std::to_string(kSpanStart) + " 2",
                   "chart: point " + std::to_string(kSpanStart + 10) + " 3",
                   "chart: break " + std::to_string(kSpanStart + 20),
                   "chart: point " + std::to_string(kNow) + " 4", "chart: draw",
                   "chart: png"}));
  EXPECT_EQ(m_sizes[0], TRecordingGraphRenderer::kSignatureSize + 3);
}

TEST_F(TTavrixPluginChartsTest, StatusChartRunsFromOkToAlarm) {
  // The attach stored 1.0 (Ok) now; then the agent went into alarm.
  m_agent.GetStatusCollection()->StoreValue(kNow, 3.0f);
  m_recorder.Clear();
  ASSERT_EQ(Draw(1), 1);
  const Calls calls = ChartCalls();
  const Calls expected{"chart: axis labels", "chart: status axis",
                       "chart: from " + std::to_string(kSpanStart),
                       "chart: to " + std::to_string(kNow), "chart: status series",
                       "chart: point " + std::to_string(kNow) + " 1",
                       "chart: point " + std::to_string(kNow) + " 3"};
  ASSERT_GE(calls.size(), 8u + expected.size());
  EXPECT_EQ(Calls(calls.begin() + 8, calls.begin() + 8 + expected.size()), expected);
  // A remembered sample alone draws nothing: only a sample inside the span brings it in.
  EXPECT_EQ(m_recorder.Count("chart: point " + std::to_string(kSpanStart) + " 1"), 0);
}

TEST_F(TTavrixPluginChartsTest, BusyCollectionLockGivesAChartWithoutPoints) {
  m_agent.GetStatisticsStore(kValue)->StoreValue(kNow - 10, 1.0f);
  m_factory.statisticsLocksBusy = true;
  m_recorder.Clear();
  ASSERT_EQ(Draw(2), 1);
  EXPECT_EQ(m_recorder.Count("series 7/9: lock timed out after 9000 ms"), 1);
  EXPECT_EQ(m_recorder.GetCallsStartingWith("chart: point").size(), 0u);
  EXPECT_EQ(m_recorder.Count("chart: draw"), 1);
  EXPECT_EQ(m_sizes[0], TRecordingGraphRenderer::kSignatureSize);
  EXPECT_EQ(m_record.GetChildCount(), 1);
  EXPECT_TRUE(m_agent.converted.empty());
}

TEST_F(TTavrixPluginChartsTest, NoRendererNoCharts) {
  m_factory.graphRendererMissing = true;
  EXPECT_EQ(Draw(-1), 0);
  EXPECT_EQ(m_images.GetCount(), 0);
  EXPECT_EQ(m_sizes.GetCount(), 0);
  EXPECT_EQ(m_record.GetChildCount(), 0);
}

}  // namespace
}  // namespace ov
