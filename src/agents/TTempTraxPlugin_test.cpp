// The temperature agent: limits in the display scales, its form, its settings, the values
// read back for display, and the network model against a device played by the test on a
// loopback socket.
#include "agents/TTempTraxPlugin.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/TPropertyPageList.h"
#include "foundation/TPropertyRecord.h"
#include "testing/LoopbackSockets.h"
#include "testing/TAgentTestBase.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

// A network temperature device: answers each connection's request with the reply set, or
// keeps silent (until the client goes) while it is empty.
class TDeviceResponder {
 public:
  TDeviceResponder() : m_listener(ListenOnLoopback(8, m_port)) {
    m_thread = std::thread([this] { Serve(); });
  }
  ~TDeviceResponder() {
    m_stop = true;
    ::shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
  }
  uint16_t GetPort() const { return m_port; }
  void SetReply(const std::string& reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reply = reply;
  }
  std::string GetRequest() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_request;
  }

 private:
  void Serve() {
    while (!m_stop) {
      const int client = ::accept(m_listener, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[512];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t count = ::read(client, buffer, sizeof(buffer));
        if (count <= 0) break;
        request.append(buffer, static_cast<size_t>(count));
      }
      std::string reply;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_request = request;
        reply = m_reply;
      }
      if (!reply.empty()) {
        (void)!::write(client, reply.data(), reply.size());
      } else {
        // Silent: wait until the client gives up and closes.
        pollfd wait{client, POLLIN, 0};
        while (!m_stop && ::poll(&wait, 1, 100) == 0) {
        }
      }
      ::close(client);
    }
  }

  uint16_t m_port = 0;
  int m_listener;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_mutex;
  std::string m_reply;
  std::string m_request;
  std::thread m_thread;
};

class TTempTraxPluginTest : public TAgentTestBase {
 protected:
  std::unique_ptr<TTavrixPlugin> MakeAgent(uint16_t port = 80) {
    return Make("TTempTraxPlugin", port);
  }
  static TTempTraxPlugin& Temp(TTavrixPlugin& agent) {
    return dynamic_cast<TTempTraxPlugin&>(agent);
  }
  // The form as posted for every probe with these limit texts.
  static TPropertyRecord Form(const char* scale, const char* model, const char* maximum,
                              const char* minimum) {
    TPropertyRecord form;
    form.AddValue("cmbScale", TString(scale));
    form.AddValue("cmbModel", TString(model));
    form.AddValue("txtPortNumber", TString("8080"));
    form.AddValue("cmbComPort", TString("2"));
    for (int i = 0; i < 4; ++i) {
      form.AddValue(TString::Formatted("txtMaxTemp%d", i), TString(maximum));
      form.AddValue(TString::Formatted("txtMinTemp%d", i), TString(minimum));
      form.AddValue(TString::Formatted("txtLocation%d", i), TString::Formatted("Rack %d", i + 1));
      form.AddValue(TString::Formatted("chkEnable%d", i), TString("1"));
    }
    return form;
  }
  // The value shown by the form field of the first probe page.
  static TString Shown(TTavrixPlugin& agent, const char* field) {
    TPropertyPageList pages;
    agent.BuildPropertiesPage(&pages);
    for (int p = 0; p < pages.GetPageCount(); ++p) {
      const TPropertyPage& page = pages.GetPage(p);
      for (int g = 0; g < page.GetGroupCount(); ++g) {
        const TPropertyGroup& group = page.GetGroup(g);
        for (int d = 0; d < group.GetDescriptorCount(); ++d) {
          const TPropertyDescriptor& descriptor = group.GetDescriptor(d);
          if (descriptor.GetFieldName() == field && descriptor.GetOptionCount() > 0) {
            return descriptor.GetOption(0).GetValue();
          }
        }
      }
    }
    return TString("(none)");
  }
};

TEST_F(TTempTraxPluginTest, LimitsTypedInTheDisplayScale) {
  static const struct {
    const char* label;
    const char* scale;
    const char* maximum;
    const char* minimum;
    int32_t storedMaximum;
    int32_t storedMinimum;
    const char* shownMaximum;
    const char* shownMinimum;
    const char* unit;
  } kCases[] = {
      {"Celsius", "1", "40", "5", 40, 5, "40", "5", "Celsius"},
      {"Fahrenheit", "2", "100", "41", 37, 5, "98", "41", "Fahrenheit"},
      {"Kelvin", "3", "313", "280", 39, 6, "312", "279", "Kelvin"},
      {"not a number counts as 0", "1", "hot", "cold", 0, 0, "0", "0", "Celsius"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<TTavrixPlugin> agent = MakeAgent();
    const TPropertyRecord form = Form(c.scale, "1", c.maximum, c.minimum);
    TString error;
    ASSERT_TRUE(agent->ParsePropertiesPage(form, error, false)) << error.Str();
    ASSERT_TRUE(agent->ParsePropertiesPage(form, error, true)) << error.Str();
    TTempTraxPlugin& temp = Temp(*agent);
    EXPECT_EQ(temp.GetProbe(0).maximum, c.storedMaximum);
    EXPECT_EQ(temp.GetProbe(0).minimum, c.storedMinimum);
    EXPECT_EQ(temp.GetProbe(3).maximum, c.storedMaximum);
    EXPECT_EQ(Shown(*agent, "txtMaxTemp0"), TString(c.shownMaximum));
    EXPECT_EQ(Shown(*agent, "txtMinTemp0"), TString(c.shownMinimum));
    EXPECT_EQ(agent->GetPort(), 8080u);
    EXPECT_EQ(temp.GetComPort(), 2u);
    const TStatisticsParameter* parameter = agent->FindStatisticsParameter(26);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->GetUnit(), TString(c.unit));
    EXPECT_EQ(parameter->GetMarkerLine1(), std::atof(c.shownMaximum));
    EXPECT_EQ(parameter->GetMarkerLine2(), std::atof(c.shownMinimum));
  }
}

TEST_F(TTempTraxPluginTest, FormRefusals) {
  static const struct {
    const char* label;
    const char* field;
    const char* value;  // null: the field is missing
    uint32_t text;
  } kCases[] = {
      {"no scale", "cmbScale", nullptr, 123},
      {"no COM port", "cmbComPort", nullptr, 123},
      {"port with a letter", "txtPortNumber", "80a", 145},
      {"empty port", "txtPortNumber", " ", 146},
      {"no maximum", "txtMaxTemp2", nullptr, 123},
      {"empty maximum", "txtMaxTemp1", "", 450},
      {"empty minimum", "txtMinTemp3", "", 451},
      {"no location", "txtLocation0", nullptr, 123},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const TPropertyRecord full = Form("1", "1", "40", "5");
    TPropertyRecord form;
    for (int i = 0; i < full.GetPairCount(); ++i) {
      const TNameValue& pair = full.GetPair(i);
      if (pair.GetName() != c.field) {
        form.AddValue(pair.GetName(), pair.GetValue());
      } else if (c.value != nullptr) {
        form.AddValue(pair.GetName(), TString(c.value));
      }
    }
    std::unique_ptr<TTavrixPlugin> agent = MakeAgent();
    TString error;
    EXPECT_FALSE(agent->ParsePropertiesPage(form, error, false));
    EXPECT_EQ(error, Text(c.text));
  }
  // The serial model needs no port.
  TPropertyRecord form = Form("1", "2", "40", "5");
  std::unique_ptr<TTavrixPlugin> agent = MakeAgent();
  Temp(*agent).SetModel(TTempTraxPlugin::kSerialModel);
  TPropertyRecord serial;
  for (int i = 0; i < form.GetPairCount(); ++i) {
    const TNameValue& pair = form.GetPair(i);
    serial.AddValue(pair.GetName(),
                    pair.GetName() == "txtPortNumber" ? TString("") : pair.GetValue());
  }
  TString error;
  EXPECT_TRUE(agent->ParsePropertiesPage(serial, error, false)) << error.Str();
}

TEST_F(TTempTraxPluginTest, SerialModelSwitchesTheLastTwoProbesOff) {
  std::unique_ptr<TTavrixPlugin> agent = MakeAgent();
  const TPropertyRecord form = Form("1", "2", "40", "5");
  TString error;
  ASSERT_TRUE(agent->ParsePropertiesPage(form, error, false)) << error.Str();
  ASSERT_TRUE(agent->ParsePropertiesPage(form, error, true)) << error.Str();
  TTempTraxPlugin& temp = Temp(*agent);
  EXPECT_EQ(temp.GetModel(), TTempTraxPlugin::kSerialModel);
  EXPECT_TRUE(temp.GetProbe(0).enabled);
  EXPECT_TRUE(temp.GetProbe(1).enabled);
  EXPECT_FALSE(temp.GetProbe(2).enabled);
  EXPECT_FALSE(temp.GetProbe(3).enabled);
  EXPECT_EQ(temp.GetProbe(2).location, TString("Rack 3"));
}

TEST_F(TTempTraxPluginTest, StoredSamplesShownInTheDisplayScale) {
  static const struct {
    uint32_t scale;
    uint16_t parameter;
    float shown;
  } kCases[] = {
      {TTempTraxProbe::kCelsius, 26, 20.0f},
      {TTempTraxProbe::kFahrenheit, 27, 68.0f},
      {TTempTraxProbe::kKelvin, 29, 293.16f},
      {TTempTraxProbe::kFahrenheit, 16, 20.0f},  // not a probe's parameter: untouched
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.parameter);
    std::unique_ptr<TTavrixPlugin> agent = MakeAgent();
    Temp(*agent).SetScale(c.scale);
    TPtrArray<TStatSample> samples;
    samples.Add(TStatSample{100, 20.0f});
    samples.Add(TStatSample{160, -10000.0f});
    agent->ConvertStatisticsValues(c.parameter, samples);
    EXPECT_FLOAT_EQ(samples.GetAt(0).value, c.shown);
    EXPECT_EQ(samples.GetAt(1).value, -10000.0f);
  }
}

TEST_F(TTempTraxPluginTest, SettingsKeepTheComPortAndTheProbes) {
  std::unique_ptr<TTavrixPlugin> agent = MakeAgent();
  TTempTraxPlugin& temp = Temp(*agent);
  temp.SetModel(TTempTraxPlugin::kSerialModel);
  temp.SetComPort(3);
  temp.SetScale(TTempTraxProbe::kKelvin);
  temp.GetProbe(1).location = "Server room";
  temp.GetProbe(1).maximum = 30;
  temp.GetProbe(1).minimum = -5;
  temp.GetProbe(1).enabled = true;
  const std::string path = SaveToFile(*agent, true);
  std::unique_ptr<TTavrixPlugin> loaded = LoadFromFile("TTempTraxPlugin", path);
  ASSERT_NE(loaded, nullptr);
  TTempTraxPlugin& back = Temp(*loaded);
  EXPECT_EQ(back.GetModel(), TTempTraxPlugin::kSerialModel);
  EXPECT_EQ(back.GetComPort(), 3u);
  EXPECT_EQ(back.GetScale(), TTempTraxProbe::kKelvin);
  EXPECT_EQ(back.GetProbe(1).location, TString("Server room"));
  EXPECT_EQ(back.GetProbe(1).maximum, 30);
  EXPECT_EQ(back.GetProbe(1).minimum, -5);
  EXPECT_TRUE(back.GetProbe(1).enabled);
  EXPECT_FALSE(back.GetProbe(0).enabled);
  EXPECT_EQ(back.GetProbe(0).maximum, 40);
}

TEST_F(TTempTraxPluginTest, NetworkModelAgainstAResponder) {
  // Readings in degrees Fahrenheit: 41 F and 104 F are the default limits, 5 C and 40 C.
  static const struct {
    const char* label;
    const char* reply;
    bool enableAll;
    bool passed;
    std::vector<float> stored1;
    std::vector<float> stored2;
    uint32_t text;  // 0: the probes' texts
  } kCases[] = {
      {"eight fields", "Lab|68.0|Hall|41|Roof|104|Cellar|50", true, true, {20.0f}, {5.0f}, 0},
      {"seven fields", "Lab|68.0|Hall|41|Roof|104|Cellar", true, false, {}, {}, 436},
      {"nine fields", "Lab|68.0|Hall|41|Roof|104|Cellar|50|x", true, false, {}, {}, 436},
      {"empty fields are dropped", "|Lab|68.0||Hall|41|Roof|104|Cellar|50|", true, true,
       {20.0f}, {5.0f}, 0},
      {"probe 2 not connected", "Lab|68.0|Hall|-99.9|Roof|104|Cellar|50", true, false, {20.0f},
       {}, 437},
      {"-99.90 is a temperature", "Lab|68.0|Hall|-99.90|Roof|104|Cellar|50", true, false,
       {20.0f}, {static_cast<float>((-99.90 - 32.0) * 0.5555555555555556)}, 0},
      {"disabled probes are not read", "Lab|68.0|Hall|-99.9|Roof|900|Cellar|x", false, true,
       {20.0f}, {}, 0},
  };
  TDeviceResponder device;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    device.SetReply(c.reply);
    std::unique_ptr<TTavrixPlugin> agent = MakeAgent(device.GetPort());
    TTempTraxPlugin& temp = Temp(*agent);
    for (int i = 0; i < 4; ++i) temp.GetProbe(i).enabled = c.enableAll || i == 0;
    const bool passed = agent->Test(true);
    EXPECT_EQ(passed, c.passed) << agent->GetResultText().Str();
    EXPECT_EQ(device.GetRequest(), "GET /temp \r\n\r\n");
    EXPECT_EQ(Stored(*agent, 26), c.stored1);
    EXPECT_EQ(Stored(*agent, 27), c.stored2);
    if (c.text == 436) {
      EXPECT_EQ(agent->GetResultText(), Text(436));
      continue;
    }
    if (c.text == 437) {
      EXPECT_NE(agent->GetResultText().Str().find(TString::Formatted(Text(437).CStr(), 2).Str()),
                std::string::npos)
          << agent->GetResultText().Str();
    }
    if (passed) {
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
      const TString first = TString::Formatted(
          Text(449).CStr(), 1, TString::Formatted(Text(445).CStr(), 20.0).CStr());
      EXPECT_EQ(agent->GetResultText().Str().substr(0, first.GetLength() + 1),
                first.Str() + "\n");
      EXPECT_EQ(temp.GetProbe(0).location, TString("Lab"));
    } else {
      ASSERT_EQ(agent->GetErrorLogCount(), 1);
      EXPECT_EQ(agent->GetErrorLogEntry(0)->GetMessage(), agent->GetResultText());
    }
  }
}

TEST_F(TTempTraxPluginTest, OutOfRangeProbesAndLocationsReachTheLiveAgent) {
  TDeviceResponder device;
  device.SetReply("Lab|30.0|Hall|120|Roof|104|Cellar|41");
  std::unique_ptr<TTavrixPlugin> live = MakeAgent(device.GetPort());
  TTempTraxPlugin& temp = Temp(*live);
  for (int i = 0; i < 4; ++i) temp.GetProbe(i).enabled = true;
  temp.GetProbe(3).location = "Basement";
  temp.SetScale(TTempTraxProbe::kFahrenheit);
  std::unique_ptr<TTavrixPlugin> copy = MakeAgent(device.GetPort());
  copy->CopyFrom(*live);
  EXPECT_FALSE(copy->Test(true));
  const TString below = TString::Formatted(
      Text(444).CStr(), 1, "Lab",
      TString::Formatted(Text(439).CStr(), static_cast<double>(static_cast<float>(
                                               (30.0 - 32.0) * 0.5555555555555556) * 1.8f + 32.0f),
                         41.0)
          .CStr());
  const std::string result = copy->GetResultText().Str();
  EXPECT_EQ(result.substr(0, below.GetLength() + 1), below.Str() + "\n") << result;
  EXPECT_NE(result.find(TString::Formatted(Text(444).CStr(), 2, "Hall", "").Str()),
            std::string::npos)
      << result;
  live->CopyStatisticsFrom(*copy);
  EXPECT_EQ(temp.GetProbe(0).location, TString("Lab"));
  EXPECT_EQ(temp.GetProbe(2).location, TString("Roof"));
  EXPECT_EQ(temp.GetProbe(3).location, TString("Basement"));
}

TEST_F(TTempTraxPluginTest, SilentResponderFailsAfterTheBound) {
  TDeviceResponder device;
  std::unique_ptr<TTavrixPlugin> agent = MakeAgent(device.GetPort());
  Temp(*agent).GetProbe(0).enabled = true;
  Temp(*agent).SetNetworkReadTimeout(1s);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(agent->Test(true));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, 900ms);
  EXPECT_LT(elapsed, 10s);
  EXPECT_EQ(agent->GetResultText(), Text(436));
}

}  // namespace
}  // namespace ov
