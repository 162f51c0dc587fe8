// The SNMP get agent against Debian's snmpd on port 161 of a private network, serving the
// values each case sets through its pass script; rates on a fake clock. Values come back
// through the recording statistics fake.
#include "agents/TSNMPPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "testing/TAgentTestBase.h"
#include "testing/TFakeClock.h"
#include "testing/TNetworkLab.h"
#include "testing/TSnmpdPeer.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

const std::string kValue1 = "1.3.6.1.4.1.55555.2.1.0";
const std::string kValue2 = "1.3.6.1.4.1.55555.2.2.0";
const char* const kNoText = "";

class TSNMPPluginPeerTest : public TAgentTestBase {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_lab.Ok()) << m_lab.Error();
    m_peer = std::make_unique<TSnmpdPeer>("orvread", "orvwrite", 161);
    ASSERT_TRUE(m_peer->IsRunning()) << m_peer->GetStartError();
    m_context.SetClock(m_clock);
  }
  void TearDown() override { m_peer.reset(); }

  std::unique_ptr<TSNMPPlugin> MakeAgent(const std::string& oid, const std::string& oid2,
                                         uint32_t combine, const char* community) {
    std::unique_ptr<TTavrixPlugin> made = Make("TSNMPPlugin", 0);
    auto agent = std::unique_ptr<TSNMPPlugin>(dynamic_cast<TSNMPPlugin*>(made.release()));
    EXPECT_NE(agent, nullptr);
    agent->SetClock(m_clock);
    agent->SetDSN(community);
    agent->SetOid(TString(oid));
    agent->SetOid2(TString(oid2));
    agent->SetCombineOperation(combine);
    return agent;
  }

  // The values parameter 13 stored since the last call.
  std::vector<std::string> StoredValues() {
    std::vector<std::string> values;
    for (const std::string& call : m_recorder.GetCallsStartingWith("series ")) {
      if (call.find("/13: store ") != std::string::npos) {
        values.push_back(call.substr(call.rfind(' ') + 1));
      }
    }
    m_recorder.Clear();
    return values;
  }

  TNetworkLab m_lab;
  std::unique_ptr<TSnmpdPeer> m_peer;
  TFakeClock m_clock;
};

// One test of a case: the values served before it, the seconds the clock moves first, and
// what the test gives. stored "rate": any value but the no-value marker, not below zero.
struct TRound {
  std::vector<std::tuple<int, const char*, std::string>> values;
  int advance;
  bool passes;
  const char* stored;
  std::string text;  // "#n": language text n
};

struct TCase {
  const char* name;
  std::string oid;
  std::string oid2;
  uint32_t combine;
  const char* divisor;
  const char* community;
  const char* compareValue;
  uint16_t compareType;
  uint16_t compareOperation;
  std::vector<TRound> rounds;
  int errors;  // error-log entries at the end
};

// The threads of this process now.
int ThreadCount() {
  int threads = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++threads;
  }
  return threads;
}

// Gets snmpd does not answer (a community it does not know) wait with no thread each: many
// tests at once, each failing after its tries with the text it always had, while a test of
// the right community passes beside them.
TEST_F(TSNMPPluginPeerTest, UnansweredGetsWaitWithoutAThreadEach) {
  m_peer->SetValue(1, "integer", "5");
  constexpr size_t kAgents = 32;
  // Each test's wait ends by setting its flag; only then may the test be taken on.
  std::vector<std::atomic<bool>> ended(kAgents);
  const int threadsBefore = ThreadCount();
  std::vector<std::unique_ptr<TSNMPPlugin>> agents;
  std::vector<TTavrixPlugin::TResume> resumes;
  std::vector<TTavrixPlugin::TTestStep> steps;
  for (size_t i = 0; i < kAgents; ++i) {
    agents.push_back(MakeAgent(kValue1, "", TSNMPPlugin::kAdd, i == 0 ? "orvread" : "wrongcomm"));
    resumes.emplace_back([&ended, i] { ended[i] = true; });
    steps.push_back(agents.back()->BeginTest(true, resumes.back()));
    ASSERT_EQ(steps.back(), TTavrixPlugin::TTestStep::kWaiting);
  }
  // One thread waits for every answer.
  EXPECT_LE(ThreadCount(), threadsBefore + 1);
  // Each step reads what came or sends the next try, until every get has ended.
  size_t done = 0;
  while (done < kAgents) {
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (const auto& flag : ended) {
            if (flag) return true;
          }
          return false;
        },
        std::chrono::seconds(10)));
    for (size_t i = 0; i < kAgents; ++i) {
      if (!ended[i].exchange(false)) continue;
      steps[i] = agents[i]->ContinueTest(true, resumes[i]);
      if (steps[i] != TTavrixPlugin::TTestStep::kWaiting) ++done;
    }
  }
  EXPECT_EQ(steps[0], TTavrixPlugin::TTestStep::kPassed);
  EXPECT_EQ(agents[0]->GetResultText(), "Value 5.");
  for (size_t i = 1; i < kAgents; ++i) {
    EXPECT_EQ(steps[i], TTavrixPlugin::TTestStep::kFailed);
    EXPECT_EQ(agents[i]->GetResultText(), "Get request time out");
  }
}

TEST_F(TSNMPPluginPeerTest, ValuesRatesAndFailures) {
  const std::string text150 = std::string(50, 'a') + [] {
    std::string tail;
    for (int i = 0; i < 10; ++i) tail += "0123456789";
    return tail;
  }();
  const std::vector<TCase> kCases = {
      {"constant multiplies an integer", kValue1, "8", TSNMPPlugin::kMultiply, "1", "orvread", "",
       1, 0, {{{{1, "integer", "5"}}, 0, true, "40", "Value 40."}}, 0},
      {"divisor gives two decimals to compare", kValue1, "", TSNMPPlugin::kAdd, "1000",
       "orvread", "1234.57", TValueComparison::kFloatingPoint, TValueComparison::kEqual,
       {{{{1, "gauge", "1234567"}}, 0, true, "1234.57", "Value 1234.567."}}, 0},
      {"failed comparison", kValue1, "", TSNMPPlugin::kAdd, "1", "orvread", "10",
       TValueComparison::kInteger, TValueComparison::kGreater,
       {{{{1, "integer", "5"}},
         0,
         false,
         "5",
         "Returned result 5 is less or equal to compare value 10"}},
       0},
      {"text compared as text, stored as its number", kValue1, "", TSNMPPlugin::kAdd, "1",
       "orvread", "42 apples", TValueComparison::kString, TValueComparison::kEqual,
       {{{{1, "string", "42 apples"}}, 0, true, "42", "Value 42 apples"}}, 0},
      {"address", kValue1, "", TSNMPPlugin::kAdd, "1", "orvread", "", 1, 0,
       {{{{1, "ipaddress", "10.1.2.3"}}, 0, true, "10.1", "Value 10.1.2.3"}}, 0},
      {"long text shows its end", kValue1, "", TSNMPPlugin::kAdd, "1", "orvread", "", 1, 0,
       {{{{1, "string", text150}}, 0, true, "0", "Value " + text150.substr(50)}}, 0},
      {"counter near its 32-bit end", kValue1, "", TSNMPPlugin::kAdd, "1", "orvread", "", 1, 0,
       {{{{1, "counter", "4294000000"}}, 0, true, "-10000", kNoText},
        {{{1, "counter", "4294000100"}}, 1, true, "100", "Value 100."},
        // A reset gives one marker and a new reference, then rates again.
        {{{1, "counter", "5"}}, 1, true, "-10000", kNoText},
        {{{1, "counter", "205"}}, 2, true, "100", "Value 100."}},
       0},
      {"two counters added", kValue1, kValue2, TSNMPPlugin::kAdd, "1", "orvread", "", 1, 0,
       {{{{1, "counter", "1000"}, {2, "counter", "5000"}}, 0, true, "-10000", kNoText},
        {{{1, "counter", "1300"}, {2, "counter", "5100"}}, 2, true, "200",
         "Value 200."}},
       0},
      {"interface counter", "1.3.6.1.2.1.2.2.1.10@lo", "", TSNMPPlugin::kAdd, "1", "orvread", "",
       1, 0,
       {{{}, 0, true, "-10000", kNoText}, {{}, 1, true, "rate", "*"}}, 0},
      {"unknown interface", "1.3.6.1.2.1.2.2.1.10@nosuch0", "", TSNMPPlugin::kAdd, "1",
       "orvread", "", 1, 0, {{{}, 0, false, "-10000", "Interface nosuch0 not found"}}, 1},
      {"text beside a number", kValue1, kValue2, TSNMPPlugin::kAdd, "1", "orvread", "", 1, 0,
       {{{{1, "integer", "5"}, {2, "string", "five"}}, 0, false, "-10000", "#548"}}, 1},
      {"wrong community", kValue1, "", TSNMPPlugin::kAdd, "1", "wrongcomm", "", 1, 0,
       {{{{1, "integer", "5"}}, 0, false, "-10000", "Get request time out"}}, 1},
      {"object identifier", "1.3.6.1.2.1.1.2.0", "", TSNMPPlugin::kAdd, "1", "orvread", "", 1,
       0, {{{}, 0, false, "-10000", "#549"}}, 0},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.name);
    auto agent = MakeAgent(c.oid, c.oid2, c.combine, c.community);
    agent->SetDivisor(c.divisor);
    agent->GetComparison().SetCompareValue(c.compareValue);
    agent->GetComparison().SetValueType(c.compareType);
    agent->GetComparison().SetOperation(c.compareOperation);
    StoredValues();
    int round = 0;
    for (const TRound& r : c.rounds) {
      SCOPED_TRACE("round " + std::to_string(++round));
      for (const auto& [n, type, value] : r.values) m_peer->SetValue(n, type, value);
      m_clock.Advance(r.advance);
      EXPECT_EQ(agent->Test(true), r.passes) << agent->GetResultText().CStr();
      const std::string text = agent->GetResultText().Str();
      if (r.text == "*") {
        EXPECT_EQ(text.rfind("Value ", 0), 0u) << text;
      } else if (!r.text.empty() && r.text[0] == '#') {
        EXPECT_EQ(text, Text(static_cast<uint32_t>(std::stoul(r.text.substr(1)))).Str());
      } else {
        EXPECT_EQ(text, r.text);
      }
      const std::vector<std::string> stored = StoredValues();
      ASSERT_EQ(stored.size(), 1u);
      if (std::string(r.stored) == "rate") {
        EXPECT_NE(stored[0], "-10000");
        EXPECT_GE(std::stod(stored[0]), 0.0);
      } else {
        EXPECT_EQ(stored[0], r.stored);
      }
    }
    EXPECT_EQ(agent->GetErrorLogCount(), c.errors);
  }
  // An unsupported type is the operator's choice of OID: nothing is logged.
  EXPECT_TRUE(m_context.GetLogLines().empty()) << ::testing::PrintToString(m_context.GetLogLines());
}

// The test runs on a working copy; its rate references come back to the agent.
TEST_F(TSNMPPluginPeerTest, RateReferencesComeBackFromTheWorkingCopy) {
  auto agent = MakeAgent(kValue1, "", TSNMPPlugin::kAdd, "orvread");
  m_peer->SetValue(1, "counter", "1000");
  auto copy = MakeAgent("", "", TSNMPPlugin::kAdd, "");
  copy->CopyFrom(*agent);
  EXPECT_TRUE(copy->Test(true));
  EXPECT_EQ(agent->GetReferenceTime(), 0);
  agent->CopyStatisticsFrom(*copy);
  EXPECT_NE(agent->GetReferenceTime(), 0);
  m_peer->SetValue(1, "counter", "1600");
  m_clock.Advance(3);
  auto next = MakeAgent("", "", TSNMPPlugin::kAdd, "");
  next->CopyFrom(*agent);
  StoredValues();
  EXPECT_TRUE(next->Test(true));
  EXPECT_EQ(StoredValues(), std::vector<std::string>{"200"});
}

}  // namespace
}  // namespace ov
