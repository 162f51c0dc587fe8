// The ping agent's declaration, settings, form and test over a scripted echo socket; its runs
// against a host in a network namespace are in TPingPluginPeer_test.cpp.
#include "agents/TPingPlugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/TPropertyPageList.h"
#include "foundation/TDataFile.h"
#include "foundation/TLanguage.h"
#include "foundation/TPropertyRecord.h"
#include "testing/TAgentTestBase.h"
#include "testing/TFakeClock.h"
#include "testing/TScriptedIcmpSocket.h"
#include "testing/TestDataFile.h"

namespace ov {
namespace {

using TEcho = TScriptedIcmpSocket::TEcho;
using TPlanned = TScriptedIcmpSocket::TPlanned;

constexpr uint32_t kObject = 0x7F000001;  // the test owner's 127.0.0.1
constexpr uint32_t kExtra = 0x0A4D0009;   // 10.77.0.9

class TPingPluginTest : public TAgentTestBase {
 protected:
  TPingPluginTest() : m_script(std::make_shared<TScriptedIcmpSocket::TScript>()) {
    // Each address answers after the delays listed for it, echo by echo; -1 or a missing
    // entry is no answer. A time-to-live below 255 is a trace: routers 10.77.1.n answer
    // before the object when m_routers says so.
    m_script->responder = [this](const TEcho& echo) -> std::vector<TPlanned> {
      if (echo.timeToLive < TIcmpApi::kPingTimeToLive && echo.timeToLive <= m_routers) {
        return {TScriptedIcmpSocket::ErrorFrom(
            echo, 0x0A4D0100 + static_cast<uint32_t>(echo.timeToLive),
            platform::IcmpAnswer::kTimeExceeded, 1)};
      }
      std::vector<int64_t>& delays = m_delays[echo.destination];
      std::size_t& next = m_next[echo.destination];
      const int64_t delay = next < delays.size() ? delays[next] : -1;
      ++next;
      if (delay < 0) return {};
      return {TScriptedIcmpSocket::Reply(echo, delay)};
    };
  }

  std::unique_ptr<TPingPlugin> MakeAgent() {
    std::unique_ptr<TTavrixPlugin> made = Make("TPingPlugin", 0);
    auto agent = std::unique_ptr<TPingPlugin>(dynamic_cast<TPingPlugin*>(made.release()));
    EXPECT_NE(agent, nullptr);
    if (!agent) return agent;
    agent->SetId(9);
    agent->SetIcmpApiFactory([this] {
      return std::make_unique<TIcmpApi>(std::make_unique<TScriptedIcmpSocket>(m_script, m_clock),
                                        m_clock,
                                        [](const TString& address) { return "name-" + address; });
    });
    agent->AttachStatistics(false);
    m_recorder.Clear();
    return agent;
  }

  // The values stored into parameter `id` since the last call, as "%g" texts.
  std::vector<std::string> Stored(uint8_t id) {
    std::vector<std::string> values;
    const std::string marker = "/" + std::to_string(id) + ": store ";
    for (const std::string& call : m_recorder.GetCallsStartingWith("series 9")) {
      if (call.find(marker) != std::string::npos) values.push_back(call.substr(call.rfind(' ') + 1));
    }
    return values;
  }

  TString ErrorText(const TTavrixPlugin& agent) const {
    const int count = agent.GetErrorLogCount();
    return count > 0 ? agent.GetErrorLogEntry(count - 1)->GetMessage() : TString();
  }

  TFakeClock m_clock;
  std::shared_ptr<TScriptedIcmpSocket::TScript> m_script;
  std::map<uint32_t, std::vector<int64_t>> m_delays;
  std::map<uint32_t, std::size_t> m_next;
  int m_routers = 0;
};

using Values = std::vector<std::string>;

// One line of the trace log, as the agent writes it.
std::string Row(int hop, int milliseconds, const std::string& address) {
  char line[128];
  std::snprintf(line, sizeof(line), "%-3d %-4d ms %-16s %s\n", hop, milliseconds, address.c_str(),
                ("name-" + address).c_str());
  return line;
}

// The kind's description is looked up in the context's texts when asked (so an agent made
// before it had a context reads the context's text once it has one); a description set on
// the agent takes its place, in a copy too, and an empty one stays empty.
TEST_F(TPingPluginTest, DescriptionIsTheContextsTextUnlessSet) {
  TPingPlugin bare;
  EXPECT_EQ(bare.GetDescription(), TLanguage::kNotFound);
  bare.SetContext(&m_context);
  EXPECT_EQ(bare.GetDescription(), Text(TPingPlugin::kDescriptionText));

  auto agent = MakeAgent();
  agent->SetDescription("Gateway of the second floor");
  auto copy = MakeAgent();
  copy->CopyFrom(*agent);
  EXPECT_EQ(copy->GetDescription(), "Gateway of the second floor");
  agent->SetDescription("");
  EXPECT_EQ(agent->GetDescription(), "");
  copy->CopyFrom(bare);
  EXPECT_EQ(copy->GetDescription(), Text(TPingPlugin::kDescriptionText));
}

TEST_F(TPingPluginTest, DeclarationAndDefaults) {
  auto agent = MakeAgent();
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->GetName(), "Ping agent");
  EXPECT_EQ(agent->GetTypeName(), "Ping");
  EXPECT_EQ(agent->GetIcon(), "sym_ping.gif");
  EXPECT_EQ(agent->GetTextIcon(), "txt_ping.gif");
  EXPECT_EQ(agent->GetHelpPage(), "doc.xsi?docpage=270.htm");
  EXPECT_EQ(agent->GetDescription(), Text(TPingPlugin::kDescriptionText));
  EXPECT_EQ(agent->GetFlags(), 11u);
  EXPECT_EQ(agent->GetTimeout(), 5000u);
  EXPECT_EQ(agent->GetLossLimit(), 50.0f);
  EXPECT_EQ(agent->GetPacketsToSend(), 3u);
  EXPECT_FALSE(agent->GetIncludeTrace());
  EXPECT_TRUE(agent->GetExtraAddress().IsEmpty());
  std::unique_ptr<TTavrixPlugin> fresh(TAgentRegistry::CreateAgent(m_registry, "TPingPlugin", &m_context));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetPort(), 25u);
  for (const uint8_t id : {TPingPlugin::kAverageParameter, TPingPlugin::kLossParameter}) {
    SCOPED_TRACE(static_cast<int>(id));
    const TStatisticsParameter* parameter = agent->FindStatisticsParameter(id);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->GetFlags() & TPingPlugin::kParameterFlags, TPingPlugin::kParameterFlags);
    EXPECT_NE(parameter->GetCollection(), nullptr);
  }
  EXPECT_EQ(agent->FindStatisticsParameter(TPingPlugin::kAverageParameter)->GetMarkerLine1(), 5000.0);
  EXPECT_EQ(agent->FindStatisticsParameter(TPingPlugin::kLossParameter)->GetMarkerLine1(), 50.0);
}

TEST_F(TPingPluginTest, SettingsRoundTripAndCopy) {
  auto agent = MakeAgent();
  agent->SetTimeout(250);
  agent->SetLossLimit(12.5f);
  agent->SetPacketsToSend(10);
  agent->SetIncludeTrace(true);
  agent->SetExtraAddress("10.77.0.9");
  const std::string path = SaveToFile(*agent, true);
  TDataFile file;
  ASSERT_TRUE(testfiles::OpenAtEntry(file, path, "AGENT"));
  const std::string layout = testfiles::BlockLayout(file);
  EXPECT_NE(layout.find("TAVRIX_PING_TIM:8,TAVRIX_PING_PL:8,TAVRIX_PING_PTS:8,TAVRIX_PING_ITR:8,"
                        "TAVRIX_PING_ALT:"),
            std::string::npos)
      << layout;
  auto loaded = LoadFromFile("TPingPlugin", path);
  auto* ping = dynamic_cast<TPingPlugin*>(loaded.get());
  ASSERT_NE(ping, nullptr);
  EXPECT_EQ(ping->GetTimeout(), 250u);
  EXPECT_EQ(ping->GetLossLimit(), 12.5f);
  EXPECT_EQ(ping->GetPacketsToSend(), 10u);
  EXPECT_TRUE(ping->GetIncludeTrace());
  EXPECT_EQ(ping->GetExtraAddress(), "10.77.0.9");

  auto copy = MakeAgent();
  copy->CopyFrom(*ping);
  EXPECT_EQ(copy->GetTimeout(), 250u);
  EXPECT_EQ(copy->GetLossLimit(), 12.5f);
  EXPECT_EQ(copy->GetPacketsToSend(), 10u);
  EXPECT_TRUE(copy->GetIncludeTrace());
  EXPECT_EQ(copy->GetExtraAddress(), "10.77.0.9");
  EXPECT_GT(copy->GetSize(), agent->TTavrixPlugin::GetSize() - 1);
}

TEST_F(TPingPluginTest, TestsAndWhatTheyStore) {
  static const struct {
    const char* name;
    std::vector<int64_t> object;
    std::vector<int64_t> extra;  // empty: no extra address
    uint32_t timeout;
    bool passes;
    uint32_t errorText;  // 0: nothing recorded
    const char* result;  // the result text formatted, or null: the error's own text
    Values average;
    Values loss;
  } kCases[] = {
      {"answered in 4, 5 and 6 ms", {4, 5, 6}, {}, 5000, true, 0, "dd:5:0", {"5"}, {"0"}},
      {"10, 11 and 13 ms", {10, 11, 13}, {}, 5000, true, 0, "dd:11:0", {"11"}, {"0"}},
      {"5001 against 5000", {5001, 5001, 5001}, {}, 5000, false, TPingPlugin::kSlowText,
       "dd:5001:0", {"5001"}, {"0"}},
      {"exactly 5000", {5000, 5000, 5000}, {}, 5000, true, 0, "dd:5000:0", {"5000"}, {"0"}},
      {"no answer", {}, {}, 5000, false, TPingPlugin::kNoAnswerText, nullptr, {"-10000"},
       {"-10000"}},
      {"unanswered extra address", {4, 5, 6}, {-1}, 5000, false,
       TPingPlugin::kExtraNoAnswerText, nullptr, {"5"}, {"0"}},
      {"slow extra address", {4, 5, 6}, {300, 300, 300}, 200, false,
       TPingPlugin::kExtraSlowText, nullptr, {"5"}, {"0"}},
      {"answering extra address", {4, 5, 6}, {1, 1, 1}, 5000, true, 0, "dd:5:0", {"5"}, {"0"}},
      // A lost echo is a partial loss, judged by the loss limit (50 %); the answered echoes
      // give the average.
      {"one of three lost", {-1, 4, 6}, {}, 5000, true, 0, "dd:5:33", {"5"}, {"33.3333"}},
      {"two of three lost", {-1, 4, -1}, {}, 5000, false, TPingPlugin::kLossText, "dd:4:66",
       {"4"}, {"66.6667"}},
      {"two of three lost at the extra address", {4, 5, 6}, {-1, 1, -1}, 5000, false,
       TPingPlugin::kExtraLossText, "dd:5:0", {"5"}, {"0"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_delays = {{kObject, c.object}, {kExtra, c.extra}};
    m_next.clear();
    auto agent = MakeAgent();
    agent->SetTimeout(c.timeout);
    if (!c.extra.empty()) agent->SetExtraAddress("10.77.0.9");
    EXPECT_EQ(agent->Test(true), c.passes);
    EXPECT_EQ(Stored(TPingPlugin::kAverageParameter), c.average);
    EXPECT_EQ(Stored(TPingPlugin::kLossParameter), c.loss);
    const TString error = ErrorText(*agent);
    if (c.errorText == 0) {
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
    } else if (c.errorText == TPingPlugin::kSlowText) {
      EXPECT_EQ(error, TString::Formatted(Text(c.errorText).CStr(), 5001u, 5000u));
    } else if (c.errorText == TPingPlugin::kExtraSlowText) {
      EXPECT_EQ(error, TString::Formatted(Text(c.errorText).CStr(), 300u, 200u));
    } else if (c.errorText == TPingPlugin::kLossText || c.errorText == TPingPlugin::kExtraLossText) {
      EXPECT_EQ(error, TString::Formatted(Text(c.errorText).CStr(),
                                          static_cast<double>(200.0f / 3), 50.0));
    } else {
      EXPECT_EQ(error, Text(c.errorText));
    }
    if (c.result == nullptr) {
      EXPECT_EQ(agent->GetResultText(), error);
    } else {
      int average = 0;
      int loss = 0;
      ASSERT_EQ(std::sscanf(c.result, "dd:%d:%d", &average, &loss), 2);
      EXPECT_EQ(agent->GetResultText(),
                TString::Formatted(Text(TPingPlugin::kResultText).CStr(), average, loss));
    }
  }
}

TEST_F(TPingPluginTest, WithoutTheErrorRecordFlagNothingIsRecorded) {
  auto agent = MakeAgent();
  EXPECT_FALSE(agent->Test(false));
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
  EXPECT_EQ(agent->GetResultText(), Text(TPingPlugin::kNoAnswerText));
}

TEST_F(TPingPluginTest, ASocketThatCannotOpenFailsWithNoValues) {
  m_script->refuseOpen = true;
  auto agent = MakeAgent();
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(TPingPlugin::kNotStartedText));
  EXPECT_EQ(ErrorText(*agent), Text(TPingPlugin::kNotStartedText));
  EXPECT_EQ(Stored(TPingPlugin::kAverageParameter), Values{"-10000"});
  EXPECT_EQ(Stored(TPingPlugin::kLossParameter), Values{"-10000"});
}

TEST_F(TPingPluginTest, TheTraceReachesOnlyTheErrorRecord) {
  m_routers = 2;
  m_delays = {{kObject, {}}};
  auto agent = MakeAgent();
  agent->SetIncludeTrace(true);
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(TPingPlugin::kNoAnswerText));
  std::string expected = Text(TPingPlugin::kNoAnswerText).Str() + "\n\nTraceroute log\n" +
                         std::string(62, '-') + "\n" + Row(1, 1, "10.77.1.1") +
                         Row(2, 1, "10.77.1.2");
  // The object itself stays silent: the rest are unanswered hops, 11 in all.
  for (int hop = 3; hop <= 13; ++hop) {
    expected += TString::Formatted("%-3d %-4d ms %-16s %s\n", hop, 0, "*", "").Str();
  }
  EXPECT_EQ(ErrorText(*agent).Str(), expected);
  EXPECT_EQ(Stored(TPingPlugin::kAverageParameter), Values{"-10000"});
}

TEST_F(TPingPluginTest, ASlowHostGetsTheTraceToo) {
  m_routers = 1;
  m_delays = {{kObject, {30, 30, 30, 7, 7}}};
  auto agent = MakeAgent();
  agent->SetTimeout(20);
  agent->SetIncludeTrace(true);
  EXPECT_FALSE(agent->Test(true));
  const std::string error = ErrorText(*agent).Str();
  EXPECT_EQ(error.rfind(TString::Formatted(Text(TPingPlugin::kSlowText).CStr(), 30u, 20u).Str(), 0),
            0u)
      << error;
  EXPECT_NE(error.find(Row(1, 1, "10.77.1.1") + Row(2, 7, "127.0.0.1")),
            std::string::npos)
      << error;
  EXPECT_EQ(agent->GetResultText(),
            TString::Formatted(Text(TPingPlugin::kResultText).CStr(), 30, 0));
}

TEST_F(TPingPluginTest, APacketCountOfZeroSendsTheDefault) {
  m_delays = {{kObject, {1, 1, 1}}};
  auto agent = MakeAgent();
  agent->SetPacketsToSend(0);
  EXPECT_TRUE(agent->Test(true));
  EXPECT_EQ(m_script->sent.size(), 3u);
}

TEST_F(TPingPluginTest, AnUnresolvableObjectSendsNothing) {
  m_owner = TRefPtr<IAgentOwner>(new TAgentTestOwner("no-such-host.invalid"));
  auto agent = MakeAgent();
  EXPECT_FALSE(agent->Test(true));
  EXPECT_TRUE(m_script->sent.empty());
  EXPECT_EQ(agent->GetResultText(), Text(TPingPlugin::kNoAnswerText));
}

TEST_F(TPingPluginTest, AnExtraAddressTypedAsANameSendsNothing) {
  m_delays = {{kObject, {1, 1, 1}}};
  auto agent = MakeAgent();
  agent->SetExtraAddress("localhost");
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(TPingPlugin::kExtraNoAnswerText));
  EXPECT_EQ(m_script->sent.size(), 3u);
}

TEST_F(TPingPluginTest, FormFields) {
  auto agent = MakeAgent();
  agent->SetPacketsToSend(10);
  agent->SetIncludeTrace(true);
  agent->SetExtraAddress("10.0.0.7");
  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 1);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(TPingPlugin::kPageTitleText));
  const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
  ASSERT_EQ(group.GetDescriptorCount(), 5);
  static const struct {
    const char* field;
    uint32_t type;
    uint32_t label;
    uint32_t help;
    uint32_t width;
    uint32_t size;
    const char* value;
  } kFields[] = {
      {"txtTimeout", TPropertyDescriptor::kText, 84, 148, 100, 10, "5000"},
      {"txtPacketloss", TPropertyDescriptor::kText, 307, 308, 100, 10, "50.0"},
      {"cmbPacketsToSend", TPropertyDescriptor::kSelection, 312, 313, 150, 0, nullptr},
      {"chkIncludeTrace", TPropertyDescriptor::kCheckBox, 314, 315, 150, 0, "1"},
      {"txtExtraAddress", TPropertyDescriptor::kText, 540, 541, 250, 24, "10.0.0.7"},
  };
  for (int i = 0; i < 5; ++i) {
    const auto& f = kFields[i];
    SCOPED_TRACE(f.field);
    const TPropertyDescriptor& field = group.GetDescriptor(i);
    EXPECT_EQ(field.GetFieldName(), f.field);
    EXPECT_EQ(field.GetType(), f.type);
    EXPECT_EQ(field.GetName(), Text(f.label));
    EXPECT_FALSE(field.GetName().IsEmpty());
    EXPECT_EQ(field.GetLabel(), Text(f.help));
    EXPECT_FALSE(field.GetLabel().IsEmpty());
    EXPECT_EQ(field.GetWidth(), f.width);
    EXPECT_EQ(field.GetSize(), f.size);
    if (f.value != nullptr) {
      EXPECT_EQ(field.GetOption(0).GetValue(), f.value);
    }
  }
  const TPropertyDescriptor& packets = group.GetDescriptor(2);
  ASSERT_EQ(packets.GetOptionCount(), 6);
  const char* choices[] = {"3", "5", "10", "20", "50", "100"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(choices[i]);
    EXPECT_EQ(packets.GetOption(i).GetValue(), choices[i]);
    EXPECT_EQ(packets.GetOption(i).GetLabel(), choices[i]);
    EXPECT_EQ(packets.GetOption(i).IsSelected(), i == 2);
  }
  agent->SetIncludeTrace(false);
  TPropertyPageList off;
  agent->BuildPropertiesPage(&off);
  EXPECT_EQ(off.GetPage(0).GetGroup(0).GetDescriptor(3).GetOption(0).GetValue(), "");
}

TEST_F(TPingPluginTest, FormParsing) {
  static const struct {
    const char* timeout;  // null: not posted
    const char* loss;
    const char* packets;  // null: not posted
    const char* trace;
    bool ok;
    uint32_t errorText;
    uint32_t storedTimeout;
    float storedLoss;
    uint32_t storedPackets;
  } kCases[] = {
      {"0", "50", "5", "1", false, 82, 0, 0, 0},
      {"", "50", "5", "1", false, 82, 0, 0, 0},
      {"  ", "50", "5", "1", false, 82, 0, 0, 0},
      {"12a", "50", "5", "1", false, 83, 0, 0, 0},
      {"-5", "50", "5", "1", false, 83, 0, 0, 0},
      {"100", "0", "5", "1", false, 309, 0, 0, 0},
      {"100", "100.5", "5", "1", false, 309, 0, 0, 0},
      {"100", "5%", "5", "1", false, 310, 0, 0, 0},
      {"100", "", "5", "1", false, 311, 0, 0, 0},
      {nullptr, "50", "5", "1", false, 123, 0, 0, 0},
      {"100", "100", "20", "1", true, 0, 100, 100.0f, 20},
      {" 250 ", " 12.5 ", nullptr, nullptr, true, 0, 250, 12.5f, 3},
      {"250", "12.5", "", "", true, 0, 250, 12.5f, 3},
      // A time-out past the 32-bit range is held at its largest value.
      {"99999999999", "50", "5", "1", true, 0, 4294967295u, 50.0f, 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.timeout ? c.timeout : "(none)") + " / " + c.loss);
    auto agent = MakeAgent();
    TPropertyRecord form;
    if (c.timeout != nullptr) form.AddValue("txtTimeout", TString(c.timeout));
    form.AddValue("txtPacketloss", TString(c.loss));
    form.AddValue("txtExtraAddress", TString(" 10.0.0.7 "));
    if (c.packets != nullptr) form.AddValue("cmbPacketsToSend", TString(c.packets));
    if (c.trace != nullptr) form.AddValue("chkIncludeTrace", TString(c.trace));
    TString error;
    EXPECT_EQ(agent->ParsePropertiesPage(form, error, false), c.ok);
    EXPECT_EQ(agent->GetTimeout(), 5000u);
    if (!c.ok) {
      EXPECT_EQ(error, Text(c.errorText));
      EXPECT_FALSE(agent->ParsePropertiesPage(form, error, true));
      EXPECT_EQ(agent->GetTimeout(), 5000u);
      continue;
    }
    ASSERT_TRUE(agent->ParsePropertiesPage(form, error, true));
    EXPECT_EQ(agent->GetTimeout(), c.storedTimeout);
    EXPECT_EQ(agent->GetLossLimit(), c.storedLoss);
    EXPECT_EQ(agent->GetPacketsToSend(), c.storedPackets);
    EXPECT_EQ(agent->GetIncludeTrace(), c.trace != nullptr && *c.trace != '\0');
    // The extra address is taken as posted.
    EXPECT_EQ(agent->GetExtraAddress(), " 10.0.0.7 ");
    EXPECT_EQ(agent->FindStatisticsParameter(TPingPlugin::kAverageParameter)->GetMarkerLine1(),
              static_cast<double>(c.storedTimeout));
    EXPECT_EQ(agent->FindStatisticsParameter(TPingPlugin::kLossParameter)->GetMarkerLine1(),
              static_cast<double>(c.storedLoss));
  }
}

}  // namespace
}  // namespace ov
