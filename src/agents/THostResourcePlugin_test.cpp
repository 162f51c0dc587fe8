// The CPU load and NIC load agents on hosts served by built performance blocks: the values
// they store, the texts of every outcome, their forms and their settings.
#include "agents/THostResourcePlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "agents/TCPULoadPlugin.h"
#include "agents/TNetworkBytesPlugin.h"
#include "clients/perf/TPerfDataReader.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"
#include "platform/LocalPerfSource.h"
#include "platform/PerfBlockBuilder.h"
#include "platform/PerfDataLayout.h"
#include "testing/TAgentTestBase.h"
#include "testing/TBuiltPerfSource.h"
#include "testing/TFakeClock.h"

namespace ov {
namespace {

// The counter-name index of the built host.
enum : uint32_t {
  kProcessor = 2,
  kProcessorTime = 4,
  kNetworkInterface = 6,
  kBytesTotal = 8,
  kProcess = 10,
};

std::vector<std::pair<uint32_t, std::string>> Names() {
  return {{kProcessor, "Processor"},
          {kProcessorTime, "% Processor Time"},
          {kNetworkInterface, "Network Interface"},
          {kBytesTotal, "Bytes Total/sec"},
          {kProcess, "Process"}};
}

// "Processor" ("0", "1" and "_Total") at the time with the idle time of each.
std::vector<uint8_t> ProcessorBlock(int64_t time100ns, uint64_t idle) {
  platform::PerfBlockBuilder builder(1000, 100, time100ns);
  builder.AddObject(kProcessor, {{kProcessorTime, platform::kPerf100nsecTimerInv, 8}}, true);
  for (const char* name : {"0", "1", "_Total"}) builder.AddInstance(name, {idle});
  return builder.Finish();
}

// "Process" at the time with the processor time of each process.
std::vector<uint8_t> ProcessBlock(int64_t time100ns, uint64_t busy) {
  platform::PerfBlockBuilder builder(1000, 100, time100ns);
  builder.AddObject(kProcess, {{kProcessorTime, platform::kPerf100nsecTimer, 8}}, true);
  for (const char* name : {"Idle", "_Total", "worker"}) builder.AddInstance(name, {busy});
  return builder.Finish();
}

// "Network Interface" with "lo" at the time (a 1000 Hz clock) and byte count.
std::vector<uint8_t> InterfaceBlock(int64_t time, uint64_t bytes) {
  platform::PerfBlockBuilder builder(time, 1000, time * 10000);
  builder.AddObject(kNetworkInterface, {{kBytesTotal, platform::kPerfCounterBulkCount, 8}}, true);
  builder.AddInstance("lo", {bytes});
  return builder.Finish();
}

class THostResourcePluginTest : public TAgentTestBase {
 protected:
  THostResourcePluginTest() {
    NewHost();
    m_context.SetClock(m_clock);
  }

  // A fresh built host with no blocks queued (a source serves its last block again and
  // again: each case starts its own).
  void NewHost() {
    auto source = std::make_unique<TBuiltPerfSource>();
    m_source = source.get();
    m_source->SetCounterNames(Names());
    m_reader = std::make_unique<TPerfDataReader>(std::move(source), m_clock);
    m_context.SetPerfDataReader(m_reader.get());
  }

  // A CPU agent on a host whose processors were idle for `idle` of 1000 time units.
  std::unique_ptr<TTavrixPlugin> CpuAgent(uint64_t idle, float maximum) {
    NewHost();
    m_source->QueueBlock(ProcessorBlock(5000000, 0));
    m_source->QueueBlock(ProcessorBlock(5001000, idle));
    std::unique_ptr<TTavrixPlugin> agent = Make("TCPULoadPlugin", 0);
    auto& cpu = dynamic_cast<TCPULoadPlugin&>(*agent);
    cpu.SetProcessor("_Total");
    cpu.SetMaxLoad(maximum);
    return agent;
  }

  // A NIC agent on a host whose "lo" carried `bytes` in one second.
  std::unique_ptr<TTavrixPlugin> NicAgent(uint64_t bytes) {
    NewHost();
    m_source->QueueBlock(InterfaceBlock(10000, 5000));
    m_source->QueueBlock(InterfaceBlock(11000, 5000 + bytes));
    return Make("TNetworkBytesPlugin", 0);
  }

  std::string Format(uint32_t text, const char* value) {
    return TString::Formatted(Text(text).CStr(), value).Str();
  }

  TFakeClock m_clock;
  TBuiltPerfSource* m_source = nullptr;
  std::unique_ptr<TPerfDataReader> m_reader;
};

TEST_F(THostResourcePluginTest, CpuLoadAgainstItsMaximum) {
  static const struct {
    const char* label;
    uint64_t idle;
    float maximum;
    bool regular;
    bool passed;
  } kCases[] = {
      {"equal to the maximum", 500, 50.0f, true, true},
      {"below the maximum", 750, 50.0f, true, true},
      {"above the maximum", 250, 50.0f, true, false},
      {"above, but not judged without an error record", 250, 50.0f, false, true},
      {"a maximum over 100 is never exceeded", 0, 150.0f, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<TTavrixPlugin> agent = CpuAgent(c.idle, c.maximum);
    const double load = 100.0 - c.idle / 10.0;
    EXPECT_EQ(c.passed, agent->Test(c.regular));
    EXPECT_EQ(agent->GetResultText(), TString::Formatted(Text(344).CStr(), load));
    EXPECT_EQ(Stored(*agent, 5), std::vector<float>{static_cast<float>(load)});
    if (c.passed) {
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
    } else {
      EXPECT_EQ(Errors(*agent), std::vector<std::string>{
                                    TString::Formatted(Text(24).CStr(), "_Total", load,
                                                       static_cast<double>(c.maximum))
                                        .Str()});
    }
    EXPECT_EQ(m_clock.SleptMilliseconds() % 1000, 0);
  }
}

TEST_F(THostResourcePluginTest, CpuProcessReportLeavesOutIdleAndTotal) {
  std::unique_ptr<TTavrixPlugin> agent = CpuAgent(0, 10.0f);
  dynamic_cast<TCPULoadPlugin&>(*agent).SetProcessReport(true);
  m_source->QueueBlock(ProcessorBlock(1, 0));  // the processors the report divides by
  m_source->QueueBlock(ProcessBlock(5000000, 0));
  m_source->QueueBlock(ProcessBlock(5001000, 200));
  EXPECT_FALSE(agent->Test(true));
  ASSERT_EQ(agent->GetErrorLogCount(), 1);
  const std::string head = TString::Formatted(Text(24).CStr(), "_Total", 100.0, 10.0).Str();
  EXPECT_EQ(Errors(*agent)[0], head + "\r\n" + Text(276).Str() + "\r\n\r\n" +
                                   "worker               10.00% \r\n" + "\r\n");
}

TEST_F(THostResourcePluginTest, CpuProcessReportThatCannotBeRead) {
  std::unique_ptr<TTavrixPlugin> agent = CpuAgent(0, 10.0f);
  dynamic_cast<TCPULoadPlugin&>(*agent).SetProcessReport(true);
  // The processor block again: it has no "Process" object.
  EXPECT_FALSE(agent->Test(true));
  const std::string head = TString::Formatted(Text(24).CStr(), "_Total", 100.0, 10.0).Str();
  EXPECT_EQ(Errors(*agent), std::vector<std::string>{head + "\r\n" + Text(282).Str()});
}

TEST_F(THostResourcePluginTest, WindowsStepFailures) {
  static const struct {
    const char* label;
    const char* className;
    int32_t connect;
    const char* processor;  // CPU: the processor; NIC: the interface
    bool regular;
    uint32_t format;
    const char* failure;
    bool alwaysRecorded;
  } kCases[] = {
      {"CPU: wrong password", "TCPULoadPlugin", 1326, "_Total", false, 23,
       "bad username or password", true},
      {"CPU: another share error goes on", "TCPULoadPlugin", 53, "7", true, 23, "Access denied",
       false},
      {"CPU: unknown processor", "TCPULoadPlugin", 0, "7", true, 23, "Access denied", false},
      {"CPU: unknown processor, no error record", "TCPULoadPlugin", 0, "7", false, 23,
       "Access denied", false},
      {"NIC: wrong password", "TNetworkBytesPlugin", 1326, "lo", false, 474,
       "bad username or password", true},
      {"NIC: unknown interface", "TNetworkBytesPlugin", 0, "eth9", true, 39, "Access denied",
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    NewHost();
    m_source->SetConnectResult(c.connect);
    m_source->QueueBlock(ProcessorBlock(1000, 0));
    m_source->QueueBlock(InterfaceBlock(1000, 0));
    std::unique_ptr<TTavrixPlugin> agent = Make(c.className, 0, "admin", "secret");
    uint8_t parameter = 5;
    if (auto* cpu = dynamic_cast<TCPULoadPlugin*>(agent.get())) {
      cpu->SetProcessor(c.processor);
    } else {
      dynamic_cast<TNetworkBytesPlugin&>(*agent).SetInterface(c.processor);
      parameter = 11;
    }
    EXPECT_FALSE(agent->Test(c.regular));
    const std::string message = Format(c.format, c.failure);
    const bool logon = c.connect == 1326;
    EXPECT_EQ(agent->GetResultText().Str(), logon ? std::string(c.failure) : message);
    if (c.regular || c.alwaysRecorded) {
      EXPECT_EQ(Errors(*agent), std::vector<std::string>{message});
    } else {
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
    }
    EXPECT_EQ(Stored(*agent, parameter), std::vector<float>{-10000.0f});
  }
}

TEST_F(THostResourcePluginTest, RemoteHostsAreNotSupported) {
  TPerfDataReader local(std::make_unique<platform::LocalPerfSource>());
  m_context.SetPerfDataReader(&local);
  const TRefPtr<IAgentOwner> remote(new TAgentTestOwner("192.0.2.7"));
  for (const char* className : {"TCPULoadPlugin", "TNetworkBytesPlugin"}) {
    SCOPED_TRACE(className);
    std::unique_ptr<TTavrixPlugin> agent = Make(className, 0);
    agent->SetOwner(remote.Get());
    EXPECT_FALSE(agent->Test(true));
    const uint32_t format = std::string(className) == "TCPULoadPlugin" ? 23 : 39;
    EXPECT_EQ(agent->GetResultText().Str(),
              Format(format, "Performance data of remote hosts is not supported on this platform"));
  }
}

TEST_F(THostResourcePluginTest, NicRateInKilobytesAgainstItsMaximum) {
  static const struct {
    const char* label;
    uint64_t bytes;
    bool regular;
    bool passed;
    float stored;
    int shown;
  } kCases[] = {
      {"3,000,000 B/s", 3000000, true, false, 2929.6875f, 2929},
      {"exactly the maximum", 2000000, true, true, 1953.125f, 1953},
      {"above, but not judged without an error record", 3000000, false, true, 2929.6875f, 2929},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<TTavrixPlugin> agent = NicAgent(c.bytes);
    EXPECT_EQ(c.passed, agent->Test(c.regular));
    EXPECT_EQ(Stored(*agent, 11), std::vector<float>{c.stored});
    EXPECT_EQ(agent->GetResultText(), TString::Formatted(Text(502).CStr(), c.shown));
    if (c.passed) {
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
    } else {
      EXPECT_EQ(Errors(*agent), std::vector<std::string>{
                                    TString::Formatted(Text(40).CStr(), "lo",
                                                       static_cast<double>(c.bytes), 2000000u)
                                        .Str()});
    }
  }
}

TEST_F(THostResourcePluginTest, DeclarationsAndThresholds) {
  std::unique_ptr<TTavrixPlugin> cpu = Make("TCPULoadPlugin", 0);
  std::unique_ptr<TTavrixPlugin> nic = Make("TNetworkBytesPlugin", 0);
  EXPECT_EQ(cpu->GetName(), TString("CPU load Agent"));
  EXPECT_EQ(cpu->GetTypeName(), TString("CPU load"));
  EXPECT_EQ(cpu->GetIcon(), TString("sym_cpuload.gif"));
  EXPECT_EQ(cpu->GetTextIcon(), TString("txt_cpu.gif"));
  EXPECT_EQ(cpu->GetHelpPage(), TString("doc.xsi?docpage=253.htm"));
  EXPECT_EQ(cpu->GetDescription(), Text(217));
  EXPECT_EQ(cpu->GetFlags(), 9u);
  EXPECT_EQ(cpu->GetPort(), 0u);
  EXPECT_EQ(nic->GetName(), TString("NIC load agent"));
  EXPECT_EQ(nic->GetTypeName(), TString("NIC load"));
  EXPECT_EQ(nic->GetIcon(), TString("sym_server.gif"));
  EXPECT_EQ(nic->GetTextIcon(), TString("txt_nicload.gif"));
  EXPECT_EQ(nic->GetHelpPage(), TString("doc.xsi?docpage=267.htm"));
  EXPECT_EQ(nic->GetDescription(), Text(223));
  EXPECT_EQ(nic->GetFlags(), 9u);
  const auto& nicAgent = dynamic_cast<const TNetworkBytesPlugin&>(*nic);
  EXPECT_EQ(nicAgent.GetInterface(), TString("lo"));
  EXPECT_EQ(nicAgent.GetMaximum(), 2000000u);
  const auto& cpuAgent = dynamic_cast<const TCPULoadPlugin&>(*cpu);
  EXPECT_EQ(cpuAgent.GetProcessor(), TString("0"));
  EXPECT_EQ(cpuAgent.GetMaxLoad(), 50.0f);
  EXPECT_FALSE(cpuAgent.GetProcessReport());

  cpu->AttachStatistics(false);
  nic->AttachStatistics(false);
  ASSERT_NE(cpu->FindStatisticsParameter(5), nullptr);
  ASSERT_NE(nic->FindStatisticsParameter(11), nullptr);
  EXPECT_EQ(cpu->FindStatisticsParameter(5)->GetMarkerLine1(), 50.0);
  EXPECT_NE(cpu->FindStatisticsParameter(5)->GetCollection(), nullptr);
  EXPECT_EQ(nic->FindStatisticsParameter(11)->GetMarkerLine1(), 2000000 / 1024.0);
  EXPECT_EQ(cpu->FindStatisticsParameter(5)->GetFlags() & TStatisticsParameter::kNeedsStatus,
            TStatisticsParameter::kNeedsStatus);
}

TString Trimmed(const char* text) {
  TString trimmed(text);
  trimmed.Trim();
  return trimmed;
}

// The agent's own form fields plus empty Windows logon fields.
TPropertyRecord Form(std::vector<std::pair<const char*, const char*>> fields) {
  fields.insert(fields.begin(), {{"txtWinUser", ""}, {"txtWinPass", ""}});
  return FormFields(fields);
}

TEST_F(THostResourcePluginTest, CpuForm) {
  static const struct {
    const char* processor;  // null: not posted
    const char* maximum;
    uint32_t error;  // 0: accepted
    float stored;
  } kCases[] = {
      {"_Total", "80", 0, 80.0f},   {" 1 ", "150", 0, 150.0f}, {"0", "12.5", 0, 12.5f},
      {"  ", "80", 90, 0},          {"0", " ", 92, 0},         {"0", "0", 93, 0},
      {"0", "0.0", 93, 0},          {"0", "5a", 93, 0},        {"0", "-5", 93, 0},
      {nullptr, "80", 123, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.processor ? c.processor : "(none)") + " / " + c.maximum);
    std::unique_ptr<TTavrixPlugin> agent = Make("TCPULoadPlugin", 0);
    TPropertyRecord form = Form({{"txtCPULoad", c.maximum}, {"chkLong", "1"}});
    if (c.processor != nullptr) form.AddValue("txtCPUNumber", c.processor);
    TString error;
    const bool checked = agent->ParsePropertiesPage(form, error, false);
    EXPECT_EQ(checked, c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(error, Text(c.error));
      continue;
    }
    ASSERT_TRUE(agent->ParsePropertiesPage(form, error, true));
    const auto& cpu = dynamic_cast<const TCPULoadPlugin&>(*agent);
    EXPECT_EQ(cpu.GetProcessor(), Trimmed(c.processor));
    EXPECT_EQ(cpu.GetMaxLoad(), c.stored);
    EXPECT_TRUE(cpu.GetProcessReport());
    EXPECT_EQ(agent->FindStatisticsParameter(5)->GetMarkerLine1(), c.stored);
  }
}

TEST_F(THostResourcePluginTest, NicForm) {
  static const struct {
    const char* name;
    const char* maximum;
    uint32_t error;  // 0: accepted
    uint32_t stored;
  } kCases[] = {
      {"eth0", "1500.9", 0, 1500}, {" lo ", "3000000", 0, 3000000}, {"eth0", "12a", 111, 0},
      {"eth0", "-5", 111, 0},      {"eth0", "", 111, 0},            {"", "100", 110, 0},
      {"  ", "100", 110, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.maximum);
    std::unique_ptr<TTavrixPlugin> agent = Make("TNetworkBytesPlugin", 0);
    const TPropertyRecord form = Form({{"txtNIC", c.name}, {"txtMaxBytes", c.maximum}});
    TString error;
    EXPECT_EQ(agent->ParsePropertiesPage(form, error, false), c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(error, Text(c.error));
      continue;
    }
    ASSERT_TRUE(agent->ParsePropertiesPage(form, error, true));
    const auto& nic = dynamic_cast<const TNetworkBytesPlugin&>(*agent);
    EXPECT_EQ(nic.GetInterface(), Trimmed(c.name));
    EXPECT_EQ(nic.GetMaximum(), c.stored);
    EXPECT_EQ(agent->FindStatisticsParameter(11)->GetMarkerLine1(), c.stored / 1024.0);
  }
  std::unique_ptr<TTavrixPlugin> agent = Make("TNetworkBytesPlugin", 0);
  TString error;
  EXPECT_FALSE(agent->ParsePropertiesPage(Form({{"txtNIC", "lo"}}), error, false));
  EXPECT_EQ(error, Text(123));
}

TEST_F(THostResourcePluginTest, FormPages) {
  std::unique_ptr<TTavrixPlugin> cpu = Make("TCPULoadPlugin", 0);
  TPropertyPageList cpuPages;
  cpu->BuildPropertiesPage(&cpuPages);
  ASSERT_EQ(cpuPages.GetPageCount(), 2);
  EXPECT_EQ(cpuPages.GetPage(0).GetTitle(), Text(563));
  EXPECT_NE(cpuPages.GetPage(0).GetGroup(0).FindField("txtWinUser"), nullptr);
  EXPECT_EQ(cpuPages.GetPage(1).GetTitle(), Text(345));
  const TPropertyGroup& cpuGroup = cpuPages.GetPage(1).GetGroup(0);
  ASSERT_EQ(cpuGroup.GetDescriptorCount(), 3);
  EXPECT_EQ(cpuGroup.GetDescriptor(0).GetFieldName(), TString("txtCPUNumber"));
  EXPECT_EQ(cpuGroup.GetDescriptor(0).GetSelector(), TString("Processor"));
  EXPECT_EQ(cpuGroup.GetDescriptor(0).GetOption(0).GetValue(), TString("0"));
  EXPECT_EQ(cpuGroup.GetDescriptor(1).GetOption(0).GetValue(), TString("50.0"));
  EXPECT_EQ(cpuGroup.GetDescriptor(2).GetType(), TPropertyDescriptor::kCheckBox);

  std::unique_ptr<TTavrixPlugin> nic = Make("TNetworkBytesPlugin", 0);
  TPropertyPageList nicPages;
  nic->BuildPropertiesPage(&nicPages);
  ASSERT_EQ(nicPages.GetPageCount(), 1);
  EXPECT_EQ(nicPages.GetPage(0).GetTitle(), Text(246));
  const TPropertyGroup& nicGroup = nicPages.GetPage(0).GetGroup(0);
  ASSERT_EQ(nicGroup.GetDescriptorCount(), 4);
  EXPECT_EQ(nicGroup.GetDescriptor(0).GetFieldName(), TString("txtNIC"));
  EXPECT_EQ(nicGroup.GetDescriptor(0).GetSelector(), TString("Network Interface"));
  EXPECT_EQ(nicGroup.GetDescriptor(0).GetName(), Text(112));
  EXPECT_EQ(nicGroup.GetDescriptor(1).GetFieldName(), TString("txtMaxBytes"));
  EXPECT_EQ(nicGroup.GetDescriptor(1).GetOption(0).GetValue(), TString("2000000"));
  EXPECT_EQ(nicGroup.GetDescriptor(2).GetFieldName(), TString("txtWinUser"));
}

TEST_F(THostResourcePluginTest, CopiesCarryTheOwnFields) {
  std::unique_ptr<TTavrixPlugin> cpu = Make("TCPULoadPlugin", 0);
  auto& cpuAgent = dynamic_cast<TCPULoadPlugin&>(*cpu);
  cpuAgent.SetProcessor("_Total");
  cpuAgent.SetMaxLoad(12.5f);
  cpuAgent.SetProcessReport(true);
  std::unique_ptr<TTavrixPlugin> cpuCopy = Make("TCPULoadPlugin", 0);
  cpuCopy->CopyFrom(*cpu);
  const auto& copied = dynamic_cast<const TCPULoadPlugin&>(*cpuCopy);
  EXPECT_EQ(copied.GetProcessor(), TString("_Total"));
  EXPECT_EQ(copied.GetMaxLoad(), 12.5f);
  EXPECT_TRUE(copied.GetProcessReport());

  std::unique_ptr<TTavrixPlugin> nic = Make("TNetworkBytesPlugin", 0);
  auto& nicAgent = dynamic_cast<TNetworkBytesPlugin&>(*nic);
  nicAgent.SetInterface("eth0");
  nicAgent.SetMaximum(1234);
  std::unique_ptr<TTavrixPlugin> nicCopy = Make("TNetworkBytesPlugin", 0);
  nicCopy->CopyFrom(*nic);
  const auto& nicCopied = dynamic_cast<const TNetworkBytesPlugin&>(*nicCopy);
  EXPECT_EQ(nicCopied.GetInterface(), TString("eth0"));
  EXPECT_EQ(nicCopied.GetMaximum(), 1234u);
  EXPECT_EQ(nicCopy->GetSize(), nic->GetSize());
}

TEST_F(THostResourcePluginTest, SettingsComeBackInAnyKeyOrder) {
  std::unique_ptr<TTavrixPlugin> cpu = Make("TCPULoadPlugin", 0);
  auto& cpuAgent = dynamic_cast<TCPULoadPlugin&>(*cpu);
  cpuAgent.SetProcessor("_Total");
  cpuAgent.SetMaxLoad(87.5f);
  cpuAgent.SetProcessReport(true);
  std::unique_ptr<TTavrixPlugin> cpuLoaded = LoadFromFile("TCPULoadPlugin", SaveToFile(*cpu, true));
  ASSERT_NE(cpuLoaded, nullptr);
  const auto& cpuBack = dynamic_cast<const TCPULoadPlugin&>(*cpuLoaded);
  EXPECT_EQ(cpuBack.GetProcessor(), TString("_Total"));
  EXPECT_EQ(cpuBack.GetMaxLoad(), 87.5f);
  EXPECT_TRUE(cpuBack.GetProcessReport());

  std::unique_ptr<TTavrixPlugin> nic = Make("TNetworkBytesPlugin", 0);
  auto& nicAgent = dynamic_cast<TNetworkBytesPlugin&>(*nic);
  nicAgent.SetInterface("eth0");
  nicAgent.SetMaximum(0xFFFFFFFFu);
  std::unique_ptr<TTavrixPlugin> nicLoaded =
      LoadFromFile("TNetworkBytesPlugin", SaveToFile(*nic, true));
  ASSERT_NE(nicLoaded, nullptr);
  const auto& nicBack = dynamic_cast<const TNetworkBytesPlugin&>(*nicLoaded);
  EXPECT_EQ(nicBack.GetInterface(), TString("eth0"));
  EXPECT_EQ(nicBack.GetMaximum(), 0xFFFFFFFFu);

  // The interface before the maximum: each key is taken by its name.
  const std::string path = m_root.File("reordered.kvd");
  {
    TDataFile file;
    file.Create(path.c_str());
    file.BeginEntry("AGENT");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    WriteTextEntry(file, "TAVRIX_NIC", "wlan0");
    WriteLongEntry(file, "TAVRIX_NIC_MAX", 1500);
    file.EndSubDir();
    file.Close();
  }
  std::unique_ptr<TTavrixPlugin> reordered = LoadFromFile("TNetworkBytesPlugin", path);
  ASSERT_NE(reordered, nullptr);
  EXPECT_EQ(dynamic_cast<const TNetworkBytesPlugin&>(*reordered).GetInterface(), TString("wlan0"));
  EXPECT_EQ(dynamic_cast<const TNetworkBytesPlugin&>(*reordered).GetMaximum(), 1500u);
}

}  // namespace
}  // namespace ov
