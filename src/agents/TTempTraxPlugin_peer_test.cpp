// The temperature agent's serial model against a device simulator on a socat
// pseudo-terminal, mapped to COM1 through init.cfg.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "agents/TTempTraxPlugin.h"
#include "clients/TSerialPort.h"
#include "testing/TAgentTestBase.h"
#include "testing/TTempTraxPeer.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

class TTempTraxPluginPeerTest : public TAgentTestBase {
 protected:
  TTempTraxPluginPeerTest() {
    EXPECT_TRUE(m_device.IsRunning()) << m_device.GetStartError();
    std::ofstream(m_root.File("init.cfg")) << "com1=" << m_device.GetDevice() << "\n";
    m_context.GetSettings() = TInitSettings::Load(TString(m_root.File("init.cfg")));
  }

  // A serial-model agent on COM1 with probes 1 to 3 enabled.
  std::unique_ptr<TTavrixPlugin> MakeAgent() {
    std::unique_ptr<TTavrixPlugin> agent = Make("TTempTraxPlugin", 80);
    TTempTraxPlugin& temp = dynamic_cast<TTempTraxPlugin&>(*agent);
    temp.SetModel(TTempTraxPlugin::kSerialModel);
    temp.SetComPort(1);
    for (int i = 0; i < 3; ++i) temp.GetProbe(i).enabled = true;
    return agent;
  }

  static float Celsius(double fahrenheit) {
    return static_cast<float>((fahrenheit - 32.0) * 0.5555555555555556);
  }

  TTempTraxPeer m_device;
};

TEST_F(TTempTraxPluginPeerTest, ReadingsOverTheSerialLine) {
  ASSERT_TRUE(m_device.IsRunning());
  static const struct {
    const char* label;
    std::vector<std::string> reply;
    bool passed;
    std::vector<float> stored1;
    std::vector<float> stored2;
    std::vector<float> stored3;
    bool notConnected2;
  } kCases[] = {
      {"readings at the limits", {"68.0", "41", "104", "Bat OK"}, true, {20.0f}, {5.0f},
       {40.0f}, false},
      {"probe 2 not connected", {"68.0", "-99.9", "50", "Bat OK"}, false, {20.0f}, {},
       {Celsius(50)}, true},
      {"-99.90 is a temperature", {"68.0", "-99.90", "50", "Bat low"}, false, {20.0f},
       {Celsius(-99.90)}, {Celsius(50)}, false},
      {"two lines are too few", {"68.0", "50", "Bat OK"}, false, {}, {}, {}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    m_device.SetReply(c.reply);
    std::unique_ptr<TTavrixPlugin> agent = MakeAgent();
    EXPECT_EQ(agent->Test(true), c.passed) << agent->GetResultText().Str();
    EXPECT_EQ(Stored(*agent, 26), c.stored1);
    EXPECT_EQ(Stored(*agent, 27), c.stored2);
    EXPECT_EQ(Stored(*agent, 28), c.stored3);
    EXPECT_EQ(Stored(*agent, 29), std::vector<float>{});
    const std::string result = agent->GetResultText().Str();
    EXPECT_EQ(result.find(TString::Formatted(Text(437).CStr(), 2).Str()) != std::string::npos,
              c.notConnected2)
        << result;
    if (c.stored1.empty()) {
      EXPECT_EQ(agent->GetResultText(), Text(436));
    }
  }
}

TEST_F(TTempTraxPluginPeerTest, FourthProbeFromTheSettingsAndAPortInUse) {
  ASSERT_TRUE(m_device.IsRunning());
  m_device.SetReply({"68.0", "50", "60", "Bat OK"});
  // A settings file may enable the fourth probe, which the serial device does not have.
  std::unique_ptr<TTavrixPlugin> saved = MakeAgent();
  dynamic_cast<TTempTraxPlugin&>(*saved).GetProbe(3).enabled = true;
  std::unique_ptr<TTavrixPlugin> agent = LoadFromFile("TTempTraxPlugin", SaveToFile(*saved));
  ASSERT_NE(agent, nullptr);
  agent->SetOwner(m_owner.Get());
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), TString::Formatted(Text(437).CStr(), 4));
  EXPECT_EQ(Stored(*agent, 28), std::vector<float>{Celsius(60)});
  EXPECT_EQ(Stored(*agent, 29), std::vector<float>{});

  // Another holder of the port: the open fails.
  TSerialPort holder(m_context.GetInitSettings());
  ASSERT_TRUE(holder.Open(1, 9600, false, 8, 1, TSerialPort::kHandshakeDtr))
      << holder.GetErrorText().Str();
  std::unique_ptr<TTavrixPlugin> second = MakeAgent();
  EXPECT_FALSE(second->Test(true));
  EXPECT_EQ(second->GetResultText(), Text(436));
  ASSERT_EQ(second->GetErrorLogCount(), 2);
  EXPECT_EQ(second->GetErrorLogEntry(0)->GetMessage(), TString::Formatted(Text(435).CStr(), 1));
  EXPECT_EQ(second->GetErrorLogEntry(1)->GetMessage(), Text(436));
}

TEST_F(TTempTraxPluginPeerTest, SilentDeviceGivesUpAfterTenSeconds) {
  ASSERT_TRUE(m_device.IsRunning());
  m_device.SetSilent();
  std::unique_ptr<TTavrixPlugin> agent = MakeAgent();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(agent->Test(true));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(agent->GetResultText(), Text(436));
  ASSERT_GE(agent->GetErrorLogCount(), 1);
  EXPECT_EQ(agent->GetErrorLogEntry(0)->GetMessage(), Text(436));
}

}  // namespace
}  // namespace ov
