#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "core/TTestRoad.h"
#include "testing/TTestRoadFixture.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

class TTavrixCoreTickTest : public TTestRoadFixture {};

// The tick writes the system log's queued lines once a minute: the first tick only starts the
// minute.
TEST_F(TTavrixCoreTickTest, TickFlushesTheSystemLogEveryMinute) {
  const std::string path = m_core->GetSystemLog().GetLog().GetXmlLog().GetLogFileName().Str();
  const auto written = [&path] {
    std::ifstream in(path, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    return text.find("line for the tick") != std::string::npos;
  };
  m_core->Tick();
  m_core->LogSystemMessage("line for the tick", 0);
  m_clock.Advance(30);
  m_core->Tick();
  EXPECT_FALSE(written());
  m_clock.Advance(31);
  m_core->Tick();
  EXPECT_TRUE(written());
}

TEST_F(TTavrixCoreTickTest, DisabledTestingStillSchedulesSavesAndBacksUp) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(1);
  AddObject({agent.Get()});
  m_core->DisableTesting();
  m_core->SaveSettings(false);
  m_core->GetProgramSettings().SetLastBackup(m_clock.Now() - 169 * 3600 - 1);
  m_clock.Advance(301);
  m_recorder.Clear();
  TickAndWait({agent.Get()});
  EXPECT_EQ(TestCount(*agent), 0u);
  EXPECT_FALSE(m_core->GetTestRoad().TriggerAgentTest(static_cast<TTavrixObject*>(agent->GetOwner())->GetId(), 1));
  EXPECT_EQ(Calls("scheduler: run"), (Lines{"scheduler: run"}));
  EXPECT_TRUE(std::filesystem::exists(m_root.File("settings.kvd")));
  EXPECT_TRUE(std::filesystem::exists(m_root.File("settings.bak")));
  EXPECT_FALSE(m_core->AreSettingsChanged());
  EXPECT_EQ(m_core->GetProgramSettings().GetLastBackup(), m_clock.Now());
}

TEST_F(TTavrixCoreTickTest, NoTickWorkAfterTheStop) {
  m_core->Shutdown();
  m_recorder.Clear();
  m_core->Tick();
  EXPECT_TRUE(Calls("scheduler: run").empty());
}

}  // namespace
}  // namespace ov
