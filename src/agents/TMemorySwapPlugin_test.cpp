// The free-memory and paging-file agents without a network: their Windows variant on built
// performance blocks, the parsers of "free -m" on stored layouts, the variant choice on this
// machine's own data, the Telnet failures of a recorded session, their forms and settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "agents/TMemorySizePlugin.h"
#include "agents/TSwapSizePlugin.h"
#include "clients/perf/TPerfDataReader.h"
#include "core/TPropertyPageList.h"
#include "foundation/TPropertyRecord.h"
#include "platform/LocalPerfSource.h"
#include "platform/PerfBlockBuilder.h"
#include "platform/PerfDataLayout.h"
#include "testing/TAgentTestBase.h"
#include "testing/TBuiltPerfSource.h"
#include "testing/TestFiles.h"

namespace ov {
namespace {

// The counter-name index of the built host.
enum : uint32_t {
  kMemory = 2,
  kAvailableBytes = 4,
  kAvailableMBytes = 6,
  kPagingFile = 8,
  kUsage = 10,
  kUsageBase = 12,
  kProcess = 14,
  kWorkingSet = 16,
};

std::vector<std::pair<uint32_t, std::string>> Names() {
  return {{kMemory, "Memory"},         {kAvailableBytes, "Available Bytes"},
          {kAvailableMBytes, "Available MBytes"}, {kPagingFile, "Paging File"},
          {kUsage, "% Usage"},          {kUsageBase, "% Usage Base"},
          {kProcess, "Process"},        {kWorkingSet, "Working Set"}};
}

// What a built host holds: "Memory" with either counter or both, "Paging File" with "_Total"
// (used of size), and "Process" unless left out.
struct THostFigures {
  bool megabytes = true;
  uint64_t availableBytes = 0;
  uint64_t swapUsed = 0;
  uint64_t swapSize = 0;
  bool processes = true;
};

std::vector<uint8_t> HostBlock(const THostFigures& figures) {
  platform::PerfBlockBuilder builder(1000, 1000, 10000000);
  if (figures.megabytes) {
    builder.AddObject(kMemory,
                      {{kAvailableBytes, platform::kPerfCounterLargeRawcount, 8},
                       {kAvailableMBytes, platform::kPerfCounterRawcount, 4}},
                      false);
    builder.SetValues({figures.availableBytes, figures.availableBytes / 1048576});
  } else {
    builder.AddObject(kMemory, {{kAvailableBytes, platform::kPerfCounterLargeRawcount, 8}},
                      false);
    builder.SetValues({figures.availableBytes});
  }
  builder.AddObject(kPagingFile,
                    {{kUsage, platform::kPerfRawFraction, 4}, {kUsageBase, platform::kPerfRawBase, 4}},
                    true);
  builder.AddInstance("_Total", {figures.swapUsed, figures.swapSize});
  if (figures.processes) {
    builder.AddObject(kProcess, {{kWorkingSet, platform::kPerfCounterLargeRawcount, 8}}, true);
    builder.AddInstance("worker", {104857600});
  }
  return builder.Finish();
}

// Layouts of "free -m".
constexpr const char* kCurrentLayout =
    "               total        used        free      shared  buff/cache   available\n"
    "Mem:            7953        2510        1200         210        4571        5443\n"
    "Swap:           2048         512        1536\n";
constexpr const char* kBuffersLayout =
    "             total       used       free     shared    buffers     cached\n"
    "Mem:          3952       3806        146          0        195       2880\n"
    "-/+ buffers/cache:        730       3221\n"
    "Swap:          4094          0       4094\n";
constexpr const char* kNoSwapLayout =
    "               total        used        free      shared  buff/cache   available\n"
    "Mem:            7953        2510        1200         210        4571        5443\n"
    "Swap:              0           0           0\n";

class TMemorySwapPluginTest : public TAgentTestBase {
 protected:
  TMemorySwapPluginTest() { NewHost(); }

  // A fresh built host with no blocks queued (a source serves its last block again and
  // again: each case starts its own).
  void NewHost() {
    auto source = std::make_unique<TBuiltPerfSource>();
    m_source = source.get();
    m_source->SetCounterNames(Names());
    m_reader = std::make_unique<TPerfDataReader>(std::move(source));
    m_context.SetPerfDataReader(m_reader.get());
  }

  // A new agent on a host the owner knows to be of that type.
  std::unique_ptr<TTavrixPlugin> OnHost(const char* className, uint32_t type) {
    m_owner = TRefPtr<IAgentOwner>(new TAgentTestOwner("127.0.0.1"));
    m_owner->SetHostTypeIfUnset(type);
    return Make(className, 22, "admin", "secret");
  }

  std::string Format(uint32_t text, const char* value) {
    return TString::Formatted(Text(text).CStr(), value).Str();
  }
  std::string Format(uint32_t text, unsigned first, unsigned second) {
    return TString::Formatted(Text(text).CStr(), first, second).Str();
  }
  std::string Format(uint32_t text, double first, double second) {
    return TString::Formatted(Text(text).CStr(), first, second).Str();
  }
  std::string Format(uint32_t text, double value) {
    return TString::Formatted(Text(text).CStr(), value).Str();
  }
  std::string Format(uint32_t text, unsigned value) {
    return TString::Formatted(Text(text).CStr(), value).Str();
  }

  TBuiltPerfSource* m_source = nullptr;
  std::unique_ptr<TPerfDataReader> m_reader;
};

TEST_F(TMemorySwapPluginTest, Declarations) {
  std::unique_ptr<TTavrixPlugin> memory = OnHost("TMemorySizePlugin", 0);
  std::unique_ptr<TTavrixPlugin> swap = OnHost("TSwapSizePlugin", 0);
  EXPECT_EQ(memory->GetName(), TString("Free memory Agent"));
  EXPECT_EQ(memory->GetTypeName(), TString("Memory size"));
  EXPECT_EQ(memory->GetIcon(), TString("sym_memorysize.gif"));
  EXPECT_EQ(memory->GetTextIcon(), TString("txt_memorysize.gif"));
  EXPECT_EQ(memory->GetHelpPage(), TString("doc.xsi?docpage=266.htm"));
  EXPECT_EQ(memory->GetDescription(), Text(220));
  EXPECT_EQ(memory->GetFlags(), 9u);
  EXPECT_EQ(dynamic_cast<TMemorySizePlugin&>(*memory).GetMinimum(), 50u);
  EXPECT_EQ(swap->GetName(), TString("Swap size Agent"));
  EXPECT_EQ(swap->GetTypeName(), TString("Swap size"));
  EXPECT_EQ(swap->GetIcon(), TString("sym_swapsize.gif"));
  EXPECT_EQ(swap->GetTextIcon(), TString("txt_swapsize.gif"));
  EXPECT_EQ(swap->GetHelpPage(), TString("doc.xsi?docpage=280.htm"));
  EXPECT_EQ(swap->GetDescription(), Text(218));
  EXPECT_EQ(swap->GetFlags(), 9u);
  EXPECT_EQ(dynamic_cast<TSwapSizePlugin&>(*swap).GetMinimum(), 50.0f);
  // A new agent logs on to a Unix host over SSH2.
  EXPECT_EQ(TMemorySizePlugin().GetPort(), 22u);
  EXPECT_EQ(TSwapSizePlugin().GetPort(), 22u);

  memory->AttachStatistics(false);
  swap->AttachStatistics(false);
  ASSERT_NE(memory->FindStatisticsParameter(10), nullptr);
  ASSERT_NE(swap->FindStatisticsParameter(8), nullptr);
  EXPECT_EQ(memory->FindStatisticsParameter(10)->GetMarkerLine1(), 50.0);
  EXPECT_EQ(swap->FindStatisticsParameter(8)->GetMarkerLine1(), 50.0);
}

TEST_F(TMemorySwapPluginTest, FreeMemoryOnAWindowsHost) {
  static const struct {
    const char* label;
    bool megabytes;  // "Available MBytes" served
    uint64_t bytes;
    uint32_t minimum;
    bool regular;
    bool passed;
    unsigned free;
  } kCases[] = {
      {"equal to the minimum", true, 100ull << 20, 100, true, true, 100},
      {"one megabyte below", true, 99ull << 20, 100, true, false, 99},
      {"below, without an error record", true, 10ull << 20, 100, false, true, 10},
      {"one byte short of 100 MB read in bytes", false, (100ull << 20) - 1, 99, true, true, 99},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    NewHost();
    m_source->QueueBlock(HostBlock({c.megabytes, c.bytes, 0, 0, true}));
    std::unique_ptr<TTavrixPlugin> agent = OnHost("TMemorySizePlugin", 1);
    dynamic_cast<TMemorySizePlugin&>(*agent).SetMinimum(c.minimum);
    EXPECT_EQ(agent->Test(c.regular), c.passed);
    EXPECT_EQ(agent->GetResultText().Str(), Format(361, c.free));
    EXPECT_EQ(Stored(*agent, 10), std::vector<float>{static_cast<float>(c.free)});
    if (c.passed) {
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
    } else {
      EXPECT_EQ(Errors(*agent), std::vector<std::string>{Format(32, c.free, c.minimum)});
    }
  }
}

TEST_F(TMemorySwapPluginTest, ProcessReportOfAWindowsHostBelowItsMinimum) {
  for (const bool readable : {true, false}) {
    SCOPED_TRACE(readable ? "report read" : "no process list");
    NewHost();
    m_source->QueueBlock(HostBlock({true, 10ull << 20, 0, 0, readable}));
    std::unique_ptr<TTavrixPlugin> agent = OnHost("TMemorySizePlugin", 1);
    auto& memory = dynamic_cast<TMemorySizePlugin&>(*agent);
    memory.SetMinimum(20);
    memory.SetProcessReport(true);
    EXPECT_FALSE(agent->Test(true));
    // The report goes only to the error record.
    EXPECT_EQ(agent->GetResultText().Str(), Format(361, 10u));
    const std::string head = Format(32, 10u, 20u);
    const std::string report =
        readable ? "\r\n" + Text(301).Str() + "\r\nworker               100.00(Mb)\r\n\r\n"
                 : "\r\n" + Text(300).Str();
    EXPECT_EQ(Errors(*agent), std::vector<std::string>{head + report});
  }
}

TEST_F(TMemorySwapPluginTest, PagingFileOnAWindowsHost) {
  static const struct {
    const char* label;
    uint64_t used;
    uint64_t size;
    float minimum;
    bool passed;
    const char* failure;  // null: read
    float free;
    const char* pagingFile = "_Total";
    const char* noSwap = nullptr;  // the text of a host without swap
  } kCases[] = {
      {"half used", 50, 100, 50.0f, true, nullptr, 50.0f},
      {"below the minimum", 75, 100, 50.0f, false, nullptr, 25.0f},
      {"a paging file the host lacks", 50, 100, 50.0f, false, "Access denied", -10000.0f,
       "pagefile.sys"},
      // What a host without swap serves: "_Total" alone with a base of 0. Nothing is free,
      // so the minimum decides.
      {"no swap", 0, 0, 50.0f, false, nullptr, -10000.0f, "_Total",
       "The host has no swap space (minimum 50.0% free)."},
      {"no swap, no minimum", 0, 0, 0.0f, true, nullptr, -10000.0f, "", "The host has no swap space."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    NewHost();
    m_source->QueueBlock(HostBlock({true, 0, c.used, c.size, true}));
    std::unique_ptr<TTavrixPlugin> agent = OnHost("TSwapSizePlugin", 1);
    auto& swap = dynamic_cast<TSwapSizePlugin&>(*agent);
    swap.SetPagingFile(c.pagingFile);
    swap.SetMinimum(c.minimum);
    EXPECT_EQ(agent->Test(true), c.passed);
    EXPECT_EQ(Stored(*agent, 8), std::vector<float>{c.free});
    if (c.noSwap != nullptr) {
      EXPECT_EQ(agent->GetResultText().Str(), c.noSwap);
      EXPECT_EQ(Errors(*agent),
                c.passed ? std::vector<std::string>{} : std::vector<std::string>{c.noSwap});
      continue;
    }
    if (c.failure != nullptr) {
      EXPECT_EQ(agent->GetResultText().Str(), Format(25, c.failure));
      EXPECT_EQ(Errors(*agent), std::vector<std::string>{Format(25, c.failure)});
      continue;
    }
    EXPECT_EQ(agent->GetResultText().Str(), Format(349, static_cast<double>(c.free)));
    if (c.passed) {
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
    } else {
      EXPECT_EQ(Errors(*agent), std::vector<std::string>{Format(
                                    26, static_cast<double>(c.free),
                                    static_cast<double>(c.minimum))});
    }
  }
}

TEST_F(TMemorySwapPluginTest, FreeMemoryOutputs) {
  static const struct {
    const char* label;
    const char* output;
    uint32_t minimum;
    bool regular;
    bool passed;
    float stored;
  } kCases[] = {
      {"current procps", kCurrentLayout, 1200, true, true, 1200.0f},
      {"current procps below", kCurrentLayout, 1201, true, false, 1200.0f},
      {"below, without an error record", kCurrentLayout, 5000, false, true, 1200.0f},
      {"procps with a buffers line", kBuffersLayout, 100, true, true, 146.0f},
      {"nine fields", "total used free shared buff/cache available\nMem: 10 20\n", 1, true,
       false, -10000.0f},
      {"nothing", "", 1, false, false, -10000.0f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<TTavrixPlugin> agent = OnHost("TMemorySizePlugin", 2);
    auto& memory = dynamic_cast<TMemorySizePlugin&>(*agent);
    memory.SetMinimum(c.minimum);
    EXPECT_EQ(memory.ParseUnixOutput(TString(c.output), c.regular), c.passed);
    EXPECT_EQ(Stored(*agent, 10), std::vector<float>{c.stored});
    if (c.stored < 0) {
      EXPECT_EQ(agent->GetResultText(), Text(2));
      EXPECT_EQ(Errors(*agent), c.regular ? std::vector<std::string>{Text(2).Str()}
                                          : std::vector<std::string>{});
      continue;
    }
    const auto free = static_cast<unsigned>(c.stored);
    EXPECT_EQ(agent->GetResultText().Str(), Format(361, free));
    EXPECT_EQ(Errors(*agent), c.passed ? std::vector<std::string>{}
                                       : std::vector<std::string>{Format(32, free, c.minimum)});
  }
}

TEST_F(TMemorySwapPluginTest, PagingFileOutputs) {
  static const struct {
    const char* label;
    const char* output;
    float minimum;
    bool regular;
    bool passed;
    std::vector<float> stored;
    const char* text;  // "ok", "below", "noswap", "noswap ok", or "" for no text
    double shown;
  } kCases[] = {
      {"current procps", kCurrentLayout, 75.0f, true, true, {75.0f}, "ok", 75.0},
      {"current procps below", kCurrentLayout, 75.1f, true, false, {75.0f}, "below", 75.0},
      {"below, without an error record", kCurrentLayout, 90.0f, false, true, {75.0f}, "ok", 75.0},
      {"procps with a buffers line", kBuffersLayout, 100.0f, true, true, {100.0f}, "ok", 100.0},
      {"no swap", kNoSwapLayout, 50.0f, true, false, {-10000.0f}, "noswap", 0.0},
      {"no swap, no minimum", kNoSwapLayout, 0.0f, true, true, {-10000.0f}, "noswap ok", 0.0},
      {"fourth line without Swap: label", "h\nMem: 1 2 3\nx\n-- 100 25 75\n", 50.0f, true, true,
       {75.0f}, "ok", 75.0},
      {"an empty fourth line", "h\nMem: 1 2 3\nx\n\n", 50.0f, true, false, {-10000.0f}, "", 0},
      {"truncated swap line", "h\nMem: 1 2 3 4 5 6\nSwap: 2047 512", 50.0f, true, false,
       {-10000.0f}, "", 0},
      {"truncated, without an error record", "h\nMem: 1 2 3 4 5 6\nSwap: 2047", 50.0f, false,
       false, {-10000.0f}, "", 0},
      {"fewer than three line feeds", "h\nMem: 1 2 3 4 5 6\n", 50.0f, true, false, {}, "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<TTavrixPlugin> agent = OnHost("TSwapSizePlugin", 2);
    auto& swap = dynamic_cast<TSwapSizePlugin&>(*agent);
    swap.SetMinimum(c.minimum);
    EXPECT_EQ(swap.ParseUnixOutput(TString(c.output), c.regular), c.passed);
    EXPECT_EQ(Stored(*agent, 8), c.stored);
    const std::string below = Format(26, c.shown, static_cast<double>(c.minimum));
    if (std::string(c.text) == "ok") {
      EXPECT_EQ(agent->GetResultText().Str(), Format(349, c.shown));
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
    } else if (std::string(c.text) == "below") {
      EXPECT_EQ(agent->GetResultText().Str(), below);
      EXPECT_EQ(Errors(*agent), std::vector<std::string>{below});
    } else if (std::string(c.text) == "noswap") {
      const std::string noSwap = "The host has no swap space (minimum 50.0% free).";
      EXPECT_EQ(agent->GetResultText().Str(), noSwap);
      EXPECT_EQ(Errors(*agent), std::vector<std::string>{noSwap});
    } else if (std::string(c.text) == "noswap ok") {
      EXPECT_EQ(agent->GetResultText().Str(), "The host has no swap space.");
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
    } else {
      EXPECT_EQ(agent->GetResultText(), TString());
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
    }
  }
}

// This machine's own data through /proc: an object at 127.0.0.1 of unknown type is a
// Windows-style host here.
TEST_F(TMemorySwapPluginTest, ALocalHostOfUnknownTypeIsReadThroughProc) {
  TPerfDataReader local(std::make_unique<platform::LocalPerfSource>());
  m_context.SetPerfDataReader(&local);
  std::unique_ptr<TTavrixPlugin> agent = OnHost("TMemorySizePlugin", 0);
  // Far beyond any free memory: the first test only reads.
  dynamic_cast<TMemorySizePlugin&>(*agent).SetMinimum(0xFFFFFFF0u);
  EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
  EXPECT_EQ(m_owner->GetHostType(), 1u);
  const std::vector<float> stored = Stored(*agent, 10);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_GT(stored[0], 0.0f);
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
  // Known now: the minimum counts.
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetErrorLogCount(), 1);
}

TEST_F(TMemorySwapPluginTest, OtherHostTypesFailSilently) {
  for (const char* className : {"TMemorySizePlugin", "TSwapSizePlugin"}) {
    SCOPED_TRACE(className);
    std::unique_ptr<TTavrixPlugin> agent = OnHost(className, 3);
    agent->SetResultText("before");
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText(), TString("before"));
    EXPECT_EQ(agent->GetErrorLogCount(), 0);
  }
}

TEST_F(TMemorySwapPluginTest, TelnetFailuresOfARecordedSession) {
  static const struct {
    const char* className;
    bool missing;  // no Telnet client at all
    int code;
    uint32_t format;
    const char* text;
    uint8_t parameter;
  } kCases[] = {
      {"TMemorySizePlugin", false, 4, 20, "", 10},
      {"TSwapSizePlugin", false, 4, 27, "", 8},
      {"TMemorySizePlugin", false, 3, 20, "Login failed", 10},
      {"TSwapSizePlugin", true, 0, 27, "Socket creation failed", 8},
  };
  m_context.SetTelnetSessionMaker([this] { return m_factory.CreateTelnetSession(); });
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.className) + " " + c.text);
    m_factory.telnetSessionMissing = c.missing;
    m_factory.telnetCode = c.code;
    std::unique_ptr<TTavrixPlugin> agent = OnHost(c.className, 2);
    agent->SetTelnetOption(true);
    agent->SetPort(23);
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText().Str(), Format(c.format, c.text));
    EXPECT_EQ(Errors(*agent), std::vector<std::string>{Format(c.format, c.text)});
    EXPECT_EQ(Stored(*agent, c.parameter), std::vector<float>{-10000.0f});
  }
}

TEST_F(TMemorySwapPluginTest, UnknownHostWhereNeitherVariantWorks) {
  // The built source serves no host by this name, and no SSH server listens on port 1.
  m_source->AddHost("elsewhere");
  for (const char* className : {"TMemorySizePlugin", "TSwapSizePlugin"}) {
    SCOPED_TRACE(className);
    std::unique_ptr<TTavrixPlugin> agent = OnHost(className, 0);
    agent->SetPort(FindClosedLoopbackPort());
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(Errors(*agent), std::vector<std::string>{Text(5).Str()});
    EXPECT_EQ(m_owner->GetHostType(), 0u);
    if (std::string(className) == "TSwapSizePlugin") {
      EXPECT_EQ(agent->GetResultText(), Text(5));
    } else {
      // The memory agent keeps what its Unix variant said.
      EXPECT_EQ(agent->GetResultText().Str().rfind(Format(33, "").substr(0, 10), 0), 0u)
          << agent->GetResultText().Str();
    }
  }
}

TEST_F(TMemorySwapPluginTest, CommandOutputLines) {
  static const struct {
    const char* output;
    std::vector<std::string> lines;
  } kCases[] = {
      {"UID PID CMD\nroot 1 init\nroot 2 kthreadd\n", {"root 1 init", "root 2 kthreadd"}},
      // An empty line ends the walk as the end of the output does.
      {"header\none\n\ntwo\n", {"one"}},
      // A last line without a line feed may be cut off: it is not read.
      {"header\none\ntwo", {"one"}},
      {"header only", {}},
      {"", {}},
      {"header\r\none\r\n", {"one\r"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    TPtrArray<TString> lines;
    THostResourcePlugin::TakeOutputLines(TString(c.output), lines);
    std::vector<std::string> taken;
    for (const TString& line : lines) taken.push_back(line.Str());
    EXPECT_EQ(taken, c.lines);
  }
}

// The memory form's own fields, the port and empty logon fields.
TPropertyRecord MemoryForm(const char* minimum, const char* user = "", const char* pass = "") {
  return UnixLogonForm({{"txtFreeSize", minimum}}, user, pass, false);
}

TEST_F(TMemorySwapPluginTest, MemoryForm) {
  static const struct {
    const char* minimum;
    const char* user;
    const char* password;
    uint32_t error;  // 0: accepted
    uint32_t stored;
    uint32_t type;  // the host type the form sets on a new object
  } kCases[] = {
      {"100", "", "", 0, 100, 1},        {" 250 ", "root", "pw", 0, 250, 2},
      {"0", "", "", 104, 0, 0},          {"12a", "", "", 104, 0, 0},
      {"", "", "", 104, 0, 0},           {"-5", "", "", 104, 0, 0},
      {"99999999999", "", "", 104, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("\"") + c.minimum + "\"");
    std::unique_ptr<TTavrixPlugin> agent = OnHost("TMemorySizePlugin", 0);
    const TPropertyRecord form = MemoryForm(c.minimum, c.user, c.password);
    TString error;
    EXPECT_EQ(agent->ParsePropertiesPage(form, error, false), c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(error, Text(c.error));
      continue;
    }
    ASSERT_TRUE(agent->ParsePropertiesPage(form, error, true));
    EXPECT_EQ(dynamic_cast<TMemorySizePlugin&>(*agent).GetMinimum(), c.stored);
    EXPECT_EQ(agent->FindStatisticsParameter(10)->GetMarkerLine1(), c.stored);
    EXPECT_EQ(m_owner->GetHostType(), c.type);
  }
  std::unique_ptr<TTavrixPlugin> agent = OnHost("TMemorySizePlugin", 0);
  TPropertyRecord missing;
  missing.AddValue("txtPortNumber", "22");
  TString error;
  EXPECT_FALSE(agent->ParsePropertiesPage(missing, error, false));
  EXPECT_EQ(error, Text(123));
  // A user name without a password is refused by the logon check.
  EXPECT_FALSE(agent->ParsePropertiesPage(MemoryForm("10", "root", ""), error, false));
  EXPECT_EQ(error, TString("Password can not be empty"));
}

TEST_F(TMemorySwapPluginTest, SwapForm) {
  static const struct {
    const char* name;
    const char* minimum;
    const char* user;
    const char* password;
    uint32_t error;  // 0: accepted
    float stored;
    uint32_t type;
  } kCases[] = {
      {"", "100", "root", "pw", 0, 100.0f, 2},
      {" _Total ", "12.5", "", "", 0, 12.5f, 1},
      {"", "100.1", "root", "pw", 97, 0, 0},
      {"", "0", "root", "pw", 97, 0, 0},
      {"", "", "root", "pw", 97, 0, 0},
      {"", "5a", "root", "pw", 97, 0, 0},
      {"_Total", "50", "root", "pw", 350, 0, 0},
      {"", "50", "", "", 96, 0, 0},
      {"  ", "50", " ", "", 96, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("\"") + c.name + "\" / \"" + c.minimum + "\"");
    std::unique_ptr<TTavrixPlugin> agent = OnHost("TSwapSizePlugin", 0);
    TPropertyRecord form = UnixLogonForm({{"txtSwapFile", c.name}, {"txtSwapSize", c.minimum}},
                                         c.user, c.password);
    form.AddValue("chkWinReport", "1");
    TString error;
    EXPECT_EQ(agent->ParsePropertiesPage(form, error, false), c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(error, Text(c.error));
      EXPECT_EQ(m_owner->GetHostType(), 0u);
      continue;
    }
    // The check alone already tells the host's type.
    EXPECT_EQ(m_owner->GetHostType(), c.type);
    ASSERT_TRUE(agent->ParsePropertiesPage(form, error, true));
    const auto& swap = dynamic_cast<const TSwapSizePlugin&>(*agent);
    TString name(c.name);
    name.Trim();
    EXPECT_EQ(swap.GetPagingFile(), name);
    EXPECT_EQ(swap.GetMinimum(), c.stored);
    EXPECT_TRUE(swap.GetProcessReport());
    EXPECT_EQ(agent->FindStatisticsParameter(8)->GetMarkerLine1(), c.stored);
  }
  std::unique_ptr<TTavrixPlugin> agent = OnHost("TSwapSizePlugin", 0);
  TPropertyRecord missing;
  missing.AddValue("txtSwapSize", "50");
  TString error;
  EXPECT_FALSE(agent->ParsePropertiesPage(missing, error, false));
  EXPECT_EQ(error, Text(123));
}

TEST_F(TMemorySwapPluginTest, FormPages) {
  std::unique_ptr<TTavrixPlugin> memory = OnHost("TMemorySizePlugin", 0);
  TPropertyPageList pages;
  memory->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 3);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(240));
  EXPECT_EQ(pages.GetPage(1).GetTitle(), Text(302));
  EXPECT_EQ(pages.GetPage(2).GetTitle(), Text(241));
  const TPropertyGroup& first = pages.GetPage(0).GetGroup(0);
  ASSERT_NE(first.FindField("txtFreeSize"), nullptr);
  EXPECT_EQ(first.FindField("txtFreeSize")->GetOption(0).GetValue(), TString("50"));
  ASSERT_NE(first.FindField("txtUser"), nullptr);
  EXPECT_EQ(first.FindField("txtUser")->GetOption(0).GetValue(), TString("admin"));
  EXPECT_EQ(first.FindField("txtPass")->GetOption(0).GetValue(), TString("******"));
  EXPECT_NE(pages.GetPage(1).GetGroup(0).FindField("chkWinReport"), nullptr);
  const TPropertyGroup& unix = pages.GetPage(2).GetGroup(0);
  ASSERT_NE(unix.FindField("txtPortNumber"), nullptr);
  EXPECT_EQ(unix.FindField("txtPortNumber")->GetName(), TString("SSH2 port"));
  EXPECT_NE(unix.FindField("chkTelnet"), nullptr);

  std::unique_ptr<TTavrixPlugin> swap = OnHost("TSwapSizePlugin", 0);
  dynamic_cast<TSwapSizePlugin&>(*swap).SetPagingFile("_Total");
  TPropertyPageList swapPages;
  swap->BuildPropertiesPage(&swapPages);
  ASSERT_EQ(swapPages.GetPageCount(), 3);
  EXPECT_EQ(swapPages.GetPage(0).GetTitle(), Text(245));
  EXPECT_EQ(swapPages.GetPage(1).GetTitle(), Text(351));
  EXPECT_EQ(swapPages.GetPage(2).GetTitle(), Text(352));
  EXPECT_EQ(swapPages.GetPage(0).GetGroup(0).FindField("txtSwapSize")->GetOption(0).GetValue(),
            TString("50.0"));
  const TPropertyGroup& windows = swapPages.GetPage(1).GetGroup(0);
  ASSERT_NE(windows.FindField("txtSwapFile"), nullptr);
  EXPECT_EQ(windows.FindField("txtSwapFile")->GetSelector(), TString("Paging File"));
  // A paging file name: the Windows credentials show, the Unix ones are blank.
  EXPECT_EQ(windows.FindField("txtWinUser")->GetOption(0).GetValue(), TString("admin"));
  EXPECT_EQ(swapPages.GetPage(2).GetGroup(0).FindField("txtUser")->GetOption(0).GetValue(),
            TString());
}

TEST_F(TMemorySwapPluginTest, SettingsSurviveARestart) {
  std::unique_ptr<TTavrixPlugin> memory = OnHost("TMemorySizePlugin", 0);
  auto& m = dynamic_cast<TMemorySizePlugin&>(*memory);
  m.SetMinimum(1234);
  m.SetProcessReport(true);
  memory->SetTelnetOption(true);
  std::unique_ptr<TTavrixPlugin> loaded =
      LoadFromFile("TMemorySizePlugin", SaveToFile(*memory, true));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(dynamic_cast<TMemorySizePlugin&>(*loaded).GetMinimum(), 1234u);
  EXPECT_TRUE(dynamic_cast<TMemorySizePlugin&>(*loaded).GetProcessReport());
  EXPECT_TRUE(loaded->GetTelnetOption());

  std::unique_ptr<TTavrixPlugin> swap = OnHost("TSwapSizePlugin", 0);
  auto& s = dynamic_cast<TSwapSizePlugin&>(*swap);
  s.SetMinimum(12.5f);
  s.SetPagingFile("_Total");
  s.SetProcessReport(true);
  loaded = LoadFromFile("TSwapSizePlugin", SaveToFile(*swap));
  ASSERT_NE(loaded, nullptr);
  const auto& back = dynamic_cast<TSwapSizePlugin&>(*loaded);
  EXPECT_EQ(back.GetMinimum(), 12.5f);
  EXPECT_EQ(back.GetPagingFile(), TString("_Total"));
  EXPECT_TRUE(back.GetProcessReport());
  EXPECT_FALSE(loaded->GetTelnetOption());

  // A working copy carries the own fields.
  std::unique_ptr<TTavrixPlugin> copy = OnHost("TSwapSizePlugin", 0);
  copy->CopyFrom(*swap);
  EXPECT_EQ(dynamic_cast<TSwapSizePlugin&>(*copy).GetMinimum(), 12.5f);
  EXPECT_EQ(dynamic_cast<TSwapSizePlugin&>(*copy).GetPagingFile(), TString("_Total"));
  // Its size counts the paging file's name.
  const uint32_t named = copy->GetSize();
  dynamic_cast<TSwapSizePlugin&>(*copy).SetPagingFile("");
  EXPECT_EQ(named - copy->GetSize(), 6u);
}

}  // namespace
}  // namespace ov
