#include "clients/perf/PerfQueries.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clients/perf/PerfListInstances.h"
#include "clients/perf/TPerfDataReader.h"
#include "platform/ComputerName.h"
#include "platform/LocalPerfSource.h"
#include "testing/PerfTestBlocks.h"
#include "testing/TFakeClock.h"

namespace ov {
namespace {

using namespace perf_test;
using platform::PerfBlockBuilder;

std::vector<std::string> Lines(const TPtrArray<TString>& lines) {
  std::vector<std::string> out;
  for (const TString& line : lines) out.push_back(line.Str());
  return out;
}

// "Processor" with the instances "0" and "_Total", whose idle counters hold these values.
std::vector<uint8_t> ProcessorBlock(int64_t time100ns, uint64_t idle0, uint64_t idleTotal) {
  PerfBlockBuilder builder(1000, 100, time100ns);
  builder.AddObject(kProcessor, {{kProcessorTime, platform::kPerf100nsecTimerInv, 8}}, true);
  builder.AddInstance("0", {idle0});
  builder.AddInstance("_Total", {idleTotal});
  return builder.Finish();
}

TEST(PerfQueriesTest, ProcessorLoadIsKeptWithin0And100) {
  static const struct {
    const char* label;
    int64_t elapsed;  // 100 ns
    int64_t idle;     // idle time passed meanwhile
    bool result;
    double load;
  } kCases[] = {
      {"a quarter busy", 1000, 750, true, 25.0},
      {"computed 103 becomes 100", 1000, -30, true, 100.0},
      {"computed -2 becomes 0", 1000, 1020, true, 0.0},
      {"no time passed", 0, 0, false, 0.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const uint64_t start = 1000000;
    TSourceAndHost fixture({ProcessorBlock(5000000, 0, start),
                            ProcessorBlock(5000000 + c.elapsed, 0, start + c.idle)});
    TFakeClock clock;
    double load = -1;
    EXPECT_EQ(c.result, PerfGetProcessorLoad(load, fixture.host.Get(), nullptr, "server", clock));
    if (c.result) {
      EXPECT_DOUBLE_EQ(load, c.load);
    }
    // The two samples are a second apart, on the clock handed in.
    EXPECT_EQ(clock.SleptMilliseconds(), 1000);
  }
}

TEST(PerfQueriesTest, InstancesByNameNullMeaningTotal) {
  static const struct {
    const char* instance;  // null: none named
    bool result;
    double load;
  } kCases[] = {{nullptr, true, 50.0}, {"_Total", true, 50.0}, {"0", true, 10.0},
                {"7", false, 0.0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.instance != nullptr ? c.instance : "(null)");
    TSourceAndHost fixture(
        {ProcessorBlock(1000, 0, 0), ProcessorBlock(2000, 900, 500)});
    TFakeClock clock;
    const TString name(c.instance != nullptr ? c.instance : "");
    double load = -1;
    EXPECT_EQ(c.result, PerfGetProcessorLoad(load, fixture.host.Get(),
                                             c.instance != nullptr ? &name : nullptr, "server",
                                             clock));
    EXPECT_DOUBLE_EQ(load, c.load);  // 0 after a failure too: written first
  }
}

// "Network Interface" with "lo" at the time (in units of a 1000 Hz clock) and byte count.
std::vector<uint8_t> InterfaceBlock(int64_t time, uint64_t bytes) {
  PerfBlockBuilder builder(time, 1000, time * 10000);
  builder.AddObject(kNetworkInterface, {{kBytesTotal, platform::kPerfCounterBulkCount, 8}}, true);
  builder.AddInstance("lo", {bytes});
  return builder.Finish();
}

TEST(PerfQueriesTest, NetworkBytesPerSecond) {
  static const struct {
    const char* label;
    int64_t elapsed;
    uint64_t bytes;
    bool result;
    double rate;
  } kCases[] = {
      {"3,000,000 in a second", 1000, 3000000, true, 3000000.0},
      {"1,000 in half a second", 500, 1000, true, 2000.0},
      {"no time passed", 0, 1000, false, 0.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    TSourceAndHost fixture({InterfaceBlock(10000, 1000000), InterfaceBlock(10000 + c.elapsed,
                                                                           1000000 + c.bytes)});
    TFakeClock clock;
    const TString lo("lo");
    double rate = -1;
    EXPECT_EQ(c.result, PerfGetNetworkBytes(rate, fixture.host.Get(), &lo, "server", clock));
    if (c.result) {
      EXPECT_DOUBLE_EQ(rate, c.rate);
    }
    EXPECT_EQ(clock.SleptMilliseconds(), 1000);
  }
  // An interface the host does not have; none named reads "_Total", which it has not either.
  TSourceAndHost fixture({InterfaceBlock(1000, 0), InterfaceBlock(2000, 10)});
  TFakeClock clock;
  double rate = -1;
  const TString eth("eth7");
  EXPECT_FALSE(PerfGetNetworkBytes(rate, fixture.host.Get(), &eth, "server", clock));
  EXPECT_FALSE(PerfGetNetworkBytes(rate, fixture.host.Get(), nullptr, "server", clock));
}

TEST(PerfQueriesTest, PagingFileUsageWithAndWithoutItsBase) {
  static const struct {
    const char* label;
    bool withBase;
    uint64_t usage;
    uint64_t base;
    bool result;
    double percent;
    bool noSwapSpace = false;
  } kCases[] = {
      {"a base after the fraction", true, 50, 200, true, 25.0},
      {"a base of 0: no swap", true, 50, 0, false, 0.0, true},
      {"usage the last counter", false, 3, 0, true, 300.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    PerfBlockBuilder builder(1000, 100, 5000);
    if (c.withBase) {
      builder.AddObject(kPagingFile,
                        {{kUsage, platform::kPerfRawFraction, 4},
                         {kUsageBase, platform::kPerfRawBase, 4}},
                        true);
      builder.AddInstance("_Total", {c.usage, c.base});
    } else {
      builder.AddObject(kPagingFile, {{kUsage, platform::kPerfRawFraction, 4}}, true);
      builder.AddInstance("_Total", {c.usage});
    }
    TSourceAndHost fixture({builder.Finish()});
    double percent = -1;
    bool noSwapSpace = !c.noSwapSpace;
    EXPECT_EQ(c.result, PerfGetPagingFileUsage(percent, fixture.host.Get(), nullptr, "server",
                                               &noSwapSpace));
    EXPECT_EQ(noSwapSpace, c.noSwapSpace);
    if (c.result) {
      EXPECT_DOUBLE_EQ(percent, c.percent);
    }
  }
}

TEST(PerfQueriesTest, DiskAndMemoryValues) {
  PerfBlockBuilder builder(1000, 100, 5000);
  builder.AddObject(kLogicalDisk, {{kFreeMegabytes, platform::kPerfCounterRawcount, 4}}, true);
  builder.AddInstance("/", {1234});
  builder.AddInstance("_Total", {5678});
  builder.AddObject(kMemory,
                    {{kAvailableBytes, platform::kPerfCounterLargeRawcount, 8},
                     {kAvailableMBytes, platform::kPerfCounterRawcount, 4}},
                    false);
  builder.SetValues({3u << 20, 3});
  TSourceAndHost fixture({builder.Finish()});
  TPerfHost* host = fixture.host.Get();
  double value = -1;
  const TString root("/");
  const TString missing("/nowhere");
  EXPECT_TRUE(PerfGetFreeDiskSpace(value, host, &root, "server"));
  EXPECT_EQ(value, 1234.0);
  EXPECT_TRUE(PerfGetFreeDiskSpace(value, host, nullptr, "server"));
  EXPECT_EQ(value, 5678.0);
  EXPECT_FALSE(PerfGetFreeDiskSpace(value, host, &missing, "server"));
  EXPECT_TRUE(PerfGetAvailableMBytes(value, host, "server"));
  EXPECT_EQ(value, 3.0);
  EXPECT_TRUE(PerfGetAvailableBytes(value, host, "server"));
  EXPECT_EQ(value, 3.0 * 1048576);
  // An object with instances has no single counter block.
  TSourceAndHost withInstances;
  EXPECT_FALSE(PerfGetAvailableMBytes(value, withInstances.host.Get(), "server"));
}

TEST(PerfQueriesTest, MemoryReportLines) {
  TSourceAndHost fixture;  // svchost 1 MiB, svchost 2 MiB, SVCHOST 3 MiB, init 4 MiB
  TPtrArray<TString> lines;
  lines.Add(TString("kept\r\n"));
  ASSERT_TRUE(PerfGetProcessMemoryReport(lines, fixture.host.Get(), "server"));
  EXPECT_EQ(Lines(lines), (std::vector<std::string>{
                              "kept\r\n",
                              "svchost              1.00(Mb)\r\n",
                              "svchost#1            2.00(Mb)\r\n",
                              "SVCHOST              3.00(Mb)\r\n",
                              "init                 4.00(Mb)\r\n",
                          }));
  TSourceAndHost empty({InterfaceBlock(1, 1)});
  EXPECT_FALSE(PerfGetProcessMemoryReport(lines, empty.host.Get(), "server"));
}

// "Process" at the time with (name, processor time) pairs.
std::vector<uint8_t> ProcessTimes(int64_t time100ns,
                                  const std::vector<std::pair<std::string, uint64_t>>& processes) {
  PerfBlockBuilder builder(1000, 100, time100ns);
  builder.AddObject(kProcess, {{kProcessorTime, platform::kPerf100nsecTimer, 8}}, true);
  for (const auto& [name, time] : processes) builder.AddInstance(name, {time});
  return builder.Finish();
}

std::vector<uint8_t> Processors(const std::vector<std::string>& names) {
  PerfBlockBuilder builder(1000, 100, 1000);
  builder.AddObject(kProcessor, {{kProcessorTime, platform::kPerf100nsecTimerInv, 8}}, true);
  for (const std::string& name : names) builder.AddInstance(name, {0});
  return builder.Finish();
}

TEST(PerfQueriesTest, ProcessCpuReportPairsProcessesByName) {
  static const struct {
    const char* label;
    std::vector<std::string> processors;
    std::vector<std::string> lines;
  } kCases[] = {
      {"two processors and _Total",
       {"0", "1", "_Total"},
       {"svchost              5.00% \r\n", "svchost#1            10.00% \r\n",
        "init                 50.00% \r\n"}},
      {"only _Total counts as one",
       {"_Total"},
       {"svchost              10.00% \r\n", "svchost#1            20.00% \r\n",
        "init                 100.00% \r\n"}},
      {"no processor at all counts as one",
       {},
       {"svchost              10.00% \r\n", "svchost#1            20.00% \r\n",
        "init                 100.00% \r\n"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // "ended" is gone in the second sample: the processes after it keep their own pairs.
    TSourceAndHost fixture({Processors(c.processors),
                            ProcessTimes(1000000, {{"svchost", 0},
                                                   {"ended", 0},
                                                   {"svchost", 0},
                                                   {"init", 0}}),
                            ProcessTimes(1001000, {{"svchost", 100},
                                                   {"svchost", 200},
                                                   {"init", 1000},
                                                   {"started", 1000}})});
    TFakeClock clock;
    TPtrArray<TString> lines;
    ASSERT_TRUE(PerfGetProcessCpuReport(lines, fixture.host.Get(), "server", clock));
    EXPECT_EQ(Lines(lines), c.lines);
    EXPECT_EQ(clock.SleptMilliseconds(), 500);
  }
}

TEST(PerfQueriesTest, FindProcessByItsUniqueNameCaseCounting) {
  static const struct {
    const char* name;
    bool found;
    uint32_t id;
  } kCases[] = {{"svchost", true, 11}, {"svchost#1", true, 12}, {"SVCHOST", true, 13},
                {"Svchost", false, 0}, {"SVCHOST#1", false, 0}, {"init", true, 1},
                {"svchost#2", false, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TSourceAndHost fixture;
    uint32_t id = 77;
    EXPECT_EQ(c.found, PerfFindProcess(c.name, id, fixture.host.Get(), "server"));
    if (c.found) {
      EXPECT_EQ(id, c.id);
    }
  }
}

TEST(PerfQueriesTest, ListFormsAppendCountedNames) {
  TSourceAndHost fixture;
  TPtrArray<TString> names;
  names.Add(TString("svchost"));
  ASSERT_TRUE(PerfListProcesses(names, fixture.host.Get(), "server"));
  EXPECT_EQ(Lines(names), (std::vector<std::string>{"svchost", "svchost#1", "svchost#2",
                                                    "SVCHOST", "init"}));
  TPtrArray<TString> none;
  EXPECT_FALSE(PerfListNetworkInterfaces(none, fixture.host.Get(), "server"));
  EXPECT_FALSE(PerfListLogicalDisks(none, fixture.host.Get(), "server"));
  EXPECT_FALSE(PerfListPagingFiles(none, fixture.host.Get(), "server"));
  EXPECT_EQ(none.GetCount(), 0);
}

// Object name, instance names and counter names, as "object[instance(counter,...),...]".
std::string Describe(const TPerfNode& object) {
  std::string text = object.GetName().Str() + "[";
  for (int i = 0; i < object.GetChildCount(); ++i) {
    const TPerfNode& instance = *object.GetChild(i);
    text += (i > 0 ? "," : "") + instance.GetName().Str() + "(";
    for (int j = 0; j < instance.GetChildCount(); ++j) {
      text += (j > 0 ? "," : "") + instance.GetChild(j)->GetName().Str();
    }
    text += ")";
  }
  return text + "]";
}

TEST(PerfQueriesTest, CounterTreeWithoutHiddenCounters) {
  PerfBlockBuilder builder(1000, 100, 5000);
  builder.AddObject(kPagingFile,
                    {{kUsage, platform::kPerfRawFraction, 4},
                     {kUsageBase, platform::kPerfRawBase, 4},
                     {kHidden, platform::kPerfCounterRawcount | 0x40000000, 4}},
                    true);
  builder.AddInstance("swap", {1, 2});
  builder.AddInstance("swap", {1, 2});
  builder.AddInstance("_Total", {2, 4});
  builder.AddObject(kMemory,
                    {{kAvailableBytes, platform::kPerfCounterLargeRawcount, 8},
                     {kHidden, platform::kPerfRawBase, 4}},
                    false);
  builder.AddObject(kEmpty, {{kSmall, platform::kPerfCounterRawcount, 4}}, true);
  builder.AddObject(99, {{kSmall, platform::kPerfCounterRawcount, 4}}, true);  // no name
  builder.AddInstance("x", {1});
  builder.AddObject(kThread, {{kSmall, platform::kPerfCounterRawcount, 4}}, true);
  builder.AddInstance("0", {5}, kPagingFile, 2);  // of _Total
  TSourceAndHost fixture({builder.Finish()});

  TPtrArray<TRefPtr<TPerfNode>> tree;
  ASSERT_TRUE(PerfBrowseCounters(tree, fixture.host.Get(), "server"));
  std::vector<std::string> described;
  for (const TRefPtr<TPerfNode>& object : tree) described.push_back(Describe(*object));
  EXPECT_EQ(described, (std::vector<std::string>{
                           "Paging File[swap(% Usage),swap#1(% Usage),_Total(% Usage)]",
                           "Memory[(Available Bytes)]",
                           "Empty[(Small)]",
                           "[x(Small)]",
                           "Thread[_Total/0(Small)]",
                       }));
  EXPECT_EQ(fixture.source->GetLastItems(), "Global ");
}

std::string ThisComputer() {
  std::string name;
  EXPECT_FALSE(platform::GetComputerName(name));
  return name;
}

// The queries against this machine's own figures.
class PerfQueriesThisHostTest : public ::testing::Test {
 protected:
  PerfQueriesThisHostTest()
      : m_reader(std::make_unique<platform::LocalPerfSource>()),
        m_name(ThisComputer()),
        m_host(m_reader.GetHost(m_name)) {}

  TPerfDataReader m_reader;
  TString m_name;
  TRefPtr<TPerfHost> m_host;
};

TEST_F(PerfQueriesThisHostTest, LoadRateAndValues) {
  ASSERT_NE(m_host, nullptr);
  double value = -1;
  ASSERT_TRUE(PerfGetProcessorLoad(value, m_host.Get(), nullptr, m_name));
  EXPECT_GE(value, 0.0);
  EXPECT_LE(value, 100.0);
  const TString first("0");
  EXPECT_TRUE(PerfGetProcessorLoad(value, m_host.Get(), &first, m_name));
  const TString lo("lo");
  ASSERT_TRUE(PerfGetNetworkBytes(value, m_host.Get(), &lo, m_name));
  EXPECT_GE(value, 0.0);
  const TString root("/");
  ASSERT_TRUE(PerfGetFreeDiskSpace(value, m_host.Get(), &root, m_name));
  EXPECT_GT(value, 0.0);
  ASSERT_TRUE(PerfGetAvailableMBytes(value, m_host.Get(), m_name));
  EXPECT_GT(value, 0.0);
  ASSERT_TRUE(PerfGetAvailableBytes(value, m_host.Get(), m_name));
  EXPECT_GT(value, 1048576.0);
}

TEST_F(PerfQueriesThisHostTest, ProcessesReportsAndTree) {
  ASSERT_NE(m_host, nullptr);
  uint32_t id = 0;
  ASSERT_TRUE(PerfFindProcess("ov_clients_test", id, m_host.Get(), m_name));
  // Another copy of the tests may run beside this one: the first of the name is found.
  EXPECT_GT(id, 0u);
  TPtrArray<TString> memory;
  ASSERT_TRUE(PerfGetProcessMemoryReport(memory, m_host.Get(), m_name));
  bool ownLine = false;
  for (const TString& line : memory) ownLine = ownLine || line.Str().starts_with("ov_clients_test");
  EXPECT_TRUE(ownLine);
  TPtrArray<TString> cpu;
  ASSERT_TRUE(PerfGetProcessCpuReport(cpu, m_host.Get(), m_name));
  EXPECT_GT(cpu.GetCount(), 0);
  TPtrArray<TString> processors;
  ASSERT_TRUE(PerfListProcessors(processors, m_host.Get(), m_name));
  EXPECT_EQ(processors.GetAt(processors.GetCount() - 1), TString("_Total"));
  TPtrArray<TString> interfaces;
  ASSERT_TRUE(PerfListNetworkInterfaces(interfaces, m_host.Get(), m_name));
  bool lo = false;
  for (const TString& name : interfaces) lo = lo || name == TString("lo");
  EXPECT_TRUE(lo);
  TPtrArray<TRefPtr<TPerfNode>> tree;
  ASSERT_TRUE(PerfBrowseCounters(tree, m_host.Get(), m_name));
  std::vector<std::string> objects;
  for (const TRefPtr<TPerfNode>& object : tree) objects.push_back(object->GetName().Str());
  for (const char* wanted : {"Processor", "Memory", "Network Interface", "Process"}) {
    EXPECT_NE(std::find(objects.begin(), objects.end(), wanted), objects.end()) << wanted;
  }
}

}  // namespace
}  // namespace ov
