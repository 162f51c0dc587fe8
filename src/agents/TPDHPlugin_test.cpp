// The performance-counter agent: its operations, its form, its settings, and its readings of
// this machine's own performance data.
#include "agents/TPDHPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "agents/TValueComparison.h"
#include "clients/perf/TPerfDataReader.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"
#include "platform/LocalPerfSource.h"
#include "testing/TAgentTestBase.h"

namespace ov {
namespace {

class TPDHPluginTest : public TAgentTestBase {
 protected:
  TPDHPluginTest() : m_reader(std::make_unique<platform::LocalPerfSource>()) {
    m_context.SetPerfDataReader(&m_reader);
  }

  std::unique_ptr<TTavrixPlugin> MakeAgent(const char* object, const char* counter,
                                           const char* instance) {
    std::unique_ptr<TTavrixPlugin> agent = Make("TPDHPlugin", 0);
    auto& pdh = dynamic_cast<TPDHPlugin&>(*agent);
    pdh.SetObject(object);
    pdh.SetCounter(counter);
    pdh.SetInstance(instance);
    return agent;
  }

  static TPropertyRecord Form() {
    TPropertyRecord form;
    form.AddValue("txtObject", TString("Memory"));
    form.AddValue("txtCounter", TString("Available MBytes"));
    form.AddValue("txtInstance", TString(""));
    form.AddValue("txtValue", TString("1.5"));
    form.AddValue("txtFactor", TString("1024"));
    form.AddValue("cmbOperation", TString("3"));
    form.AddValue("txtUnit", TString("GB"));
    form.AddValue("txtWinUser", TString(""));
    form.AddValue("txtWinPass", TString(""));
    return form;
  }

  TPerfDataReader m_reader;
};

TEST_F(TPDHPluginTest, OperationsCompareTheDividedValue) {
  static const struct {
    const char* label;
    uint32_t operation;
    float value;
    float compareValue;
    bool passes;
  } kCases[] = {
      {"equal, 3 / 2 against 1.5", TPDHPlugin::kEqual, 3.0f / 2.0f, 1.5f, true},
      {"equal, apart", TPDHPlugin::kEqual, 2.0f, 1.5f, false},
      {"not equal", TPDHPlugin::kNotEqual, 2.0f, 1.5f, true},
      {"not equal, same", TPDHPlugin::kNotEqual, 1.5f, 1.5f, false},
      {"greater", TPDHPlugin::kGreater, 2.0f, 1.5f, true},
      {"greater, same", TPDHPlugin::kGreater, 1.5f, 1.5f, false},
      {"less", TPDHPlugin::kLess, 1.0f, 1.5f, true},
      {"less, same", TPDHPlugin::kLess, 1.5f, 1.5f, false},
      {"greater or equal, same", TPDHPlugin::kGreaterOrEqual, 1.5f, 1.5f, true},
      {"greater or equal, below", TPDHPlugin::kGreaterOrEqual, 1.0f, 1.5f, false},
      {"less or equal, same", TPDHPlugin::kLessOrEqual, 1.5f, 1.5f, true},
      {"less or equal, above", TPDHPlugin::kLessOrEqual, 2.0f, 1.5f, false},
      {"stored 9 tests not equal", 9, 2.0f, 1.5f, true},
      {"stored 9, same", 9, 1.5f, 1.5f, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(TPDHPlugin::Compare(c.operation, c.value, c.compareValue), c.passes);
  }
}

TEST_F(TPDHPluginTest, FormChecksAndStores) {
  static const struct {
    const char* label;
    const char* field;
    const char* value;  // null: the field is missing
    uint32_t text;      // 0: the literal below
    const char* literal;
  } kFailures[] = {
      {"no object field", "txtObject", nullptr, 123, nullptr},
      {"no unit field", "txtUnit", nullptr, 123, nullptr},
      {"empty object", "txtObject", "", 476, nullptr},
      {"empty counter", "txtCounter", "", 477, nullptr},
      {"empty factor", "txtFactor", "", 0, "Divisor cannot be empty"},
      {"empty value", "txtValue", "", 255, nullptr},
  };
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.label);
    TPropertyRecord base = Form();
    TPropertyRecord form;
    for (int i = 0; i < base.GetPairCount(); ++i) {
      const TNameValue& pair = base.GetPair(i);
      if (pair.GetName() != c.field) {
        form.AddValue(pair.GetName(), pair.GetValue());
      } else if (c.value != nullptr) {
        form.AddValue(pair.GetName(), TString(c.value));
      }
    }
    std::unique_ptr<TTavrixPlugin> agent = Make("TPDHPlugin", 0);
    TString error;
    EXPECT_FALSE(agent->ParsePropertiesPage(form, error, false));
    EXPECT_EQ(error, c.literal != nullptr ? TString(c.literal) : Text(c.text));
  }

  static const struct {
    const char* factor;
    const char* operation;
    float storedFactor;
    uint32_t storedOperation;
  } kStores[] = {
      {"1024", "3", 1024.0f, TPDHPlugin::kGreater},
      {"0", "1", 1.0f, TPDHPlugin::kEqual},
      {"no number", "6", 1.0f, TPDHPlugin::kLessOrEqual},
      {"2.5", "7", 2.5f, TPDHPlugin::kNotEqual},  // an unknown choice keeps the operation
  };
  for (const auto& c : kStores) {
    SCOPED_TRACE(c.factor);
    TPropertyRecord form = Form();
    TPropertyRecord posted;
    for (int i = 0; i < form.GetPairCount(); ++i) {
      const TNameValue& pair = form.GetPair(i);
      if (pair.GetName() == "txtFactor") {
        posted.AddValue(pair.GetName(), TString(c.factor));
      } else if (pair.GetName() == "cmbOperation") {
        posted.AddValue(pair.GetName(), TString(c.operation));
      } else {
        posted.AddValue(pair.GetName(), pair.GetValue());
      }
    }
    std::unique_ptr<TTavrixPlugin> agent = Make("TPDHPlugin", 0);
    TString error;
    ASSERT_TRUE(agent->ParsePropertiesPage(posted, error, false)) << error.Str();
    ASSERT_TRUE(agent->ParsePropertiesPage(posted, error, true)) << error.Str();
    const auto& pdh = dynamic_cast<TPDHPlugin&>(*agent);
    EXPECT_EQ(pdh.GetFactor(), c.storedFactor);
    EXPECT_EQ(pdh.GetOperation(), c.storedOperation);
    EXPECT_EQ(pdh.GetObject(), TString("Memory"));
    EXPECT_EQ(pdh.GetCompareValue(), TString("1.5"));
    const TStatisticsParameter* parameter = agent->FindStatisticsParameter(15);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->GetMarkerLine1(), 1.5);
    EXPECT_EQ(parameter->GetUnit(), TString("GB"));
  }
}

TEST_F(TPDHPluginTest, SettingsKeepTheFactorAsItsBitPattern) {
  std::unique_ptr<TTavrixPlugin> agent = MakeAgent("Memory", "Available MBytes", "");
  auto& pdh = dynamic_cast<TPDHPlugin&>(*agent);
  pdh.SetFactor(1024.0f);
  pdh.SetOperation(TPDHPlugin::kLessOrEqual);
  pdh.SetCompareValue("2.5");
  pdh.SetUnit("GB");
  const std::string path = SaveToFile(*agent, true);

  TDataFile file;
  file.Open(path.c_str());
  TString entry = file.GetNext();
  while (!entry.IsEmpty() && entry != "AGENT") entry = file.GetNext();
  ASSERT_EQ(entry, TString("AGENT"));
  ASSERT_TRUE(file.GetSubDir());
  uint32_t bits = 0;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name == "PDG_FACTOR") file.GetFile()->ReadLong(&bits);
  }
  file.Close();
  EXPECT_EQ(bits, 0x44800000u);

  std::unique_ptr<TTavrixPlugin> loaded = LoadFromFile("TPDHPlugin", path);
  ASSERT_NE(loaded, nullptr);
  const auto& back = dynamic_cast<TPDHPlugin&>(*loaded);
  EXPECT_EQ(back.GetFactor(), 1024.0f);
  EXPECT_EQ(back.GetOperation(), TPDHPlugin::kLessOrEqual);
  EXPECT_EQ(back.GetCompareValue(), TString("2.5"));
  EXPECT_EQ(back.GetUnit(), TString("GB"));
  EXPECT_EQ(back.GetObject(), TString("Memory"));
  EXPECT_EQ(back.GetCounter(), TString("Available MBytes"));
}

// MemAvailable of /proc/meminfo, in GiB.
double AvailableGiB() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  double kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit) {
    if (key == "MemAvailable:") return kilobytes / 1024.0 / 1024.0;
  }
  return -1;
}

// The lowest and highest MemAvailable while it lives. Other tests allocate and free memory
// meanwhile, so the agent's reading lies between what was seen, not near a reading taken after.
class TAvailableWatch {
 public:
  TAvailableWatch() {
    m_lowest = m_highest = AvailableGiB();
    m_thread = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        Note(AvailableGiB());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  // Stops watching after one more reading; read the figures only after this.
  void Stop() {
    m_thread.request_stop();
    m_thread.join();
    Note(AvailableGiB());
  }
  double Lowest() const { return m_lowest; }
  double Highest() const { return m_highest; }

 private:
  void Note(double value) {
    m_lowest = std::min(m_lowest, value);
    m_highest = std::max(m_highest, value);
  }
  double m_lowest = 0;
  double m_highest = 0;
  std::jthread m_thread;
};

TEST_F(TPDHPluginTest, AvailableMemoryDividedIntoGigabytes) {
  std::unique_ptr<TTavrixPlugin> agent = MakeAgent("Memory", "Available MBytes", "");
  auto& pdh = dynamic_cast<TPDHPlugin&>(*agent);
  pdh.SetFactor(1024.0f);
  pdh.SetOperation(TPDHPlugin::kGreater);
  pdh.SetCompareValue("0");
  TAvailableWatch watch;
  EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
  watch.Stop();
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
  const std::vector<float> stored = Stored(*agent, TPDHPlugin::kParameter);
  ASSERT_EQ(stored.size(), 1u);
  // Whole megabytes, so up to one below the watched value.
  EXPECT_GE(stored[0], watch.Lowest() - 0.01);
  EXPECT_LE(stored[0], watch.Highest() + 0.01);
  EXPECT_EQ(agent->GetResultText().Str(),
            "Value " + TValueComparison::FormatNumber(static_cast<double>(stored[0])).Str() + ".");

  // Less than 0 cannot hold: the error record shows the value as the operation's text.
  pdh.SetOperation(TPDHPlugin::kLess);
  pdh.SetUnit("GB");
  EXPECT_FALSE(agent->Test(true));
  ASSERT_EQ(agent->GetErrorLogCount(), 1);
  const std::string entry = agent->GetErrorLogEntry(0)->GetMessage().Str();
  const std::string head = Text(73).Str().substr(0, Text(73).Str().find('%'));
  EXPECT_EQ(entry.substr(0, head.size()), head);
  EXPECT_NE(entry.find(" GB"), std::string::npos) << entry;
}

TEST_F(TPDHPluginTest, UnreadableCounterIsLoggedEvenWithoutAnErrorRecord) {
  static const struct {
    const char* label;
    const char* object;
    const char* counter;
    const char* instance;
  } kCases[] = {
      {"unknown counter", "Memory", "No Such Counter", ""},
      {"unknown object", "No Such Object", "Available MBytes", ""},
      {"unknown instance", "Network Interface", "Bytes Total/sec", "no-such-nic"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<TTavrixPlugin> agent = MakeAgent(c.object, c.counter, c.instance);
    EXPECT_FALSE(agent->Test(false));
    EXPECT_EQ(agent->GetResultText(), TString("Access denied"));
    ASSERT_EQ(agent->GetErrorLogCount(), 1);
    EXPECT_EQ(agent->GetErrorLogEntry(0)->GetMessage(),
              TString::Formatted(Text(474).CStr(), "Access denied"));
    EXPECT_EQ(Stored(*agent, TPDHPlugin::kParameter), std::vector<float>{-10000.0f});
  }
}

}  // namespace
}  // namespace ov
