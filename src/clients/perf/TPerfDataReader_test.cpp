#include "clients/perf/TPerfDataReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "clients/perf/PerfCounterValue.h"
#include "clients/perf/PerfListInstances.h"
#include "clients/perf/TPerfObjectList.h"
#include "clients/perf/TPerfSnapshot.h"
#include "platform/ComputerName.h"
#include "platform/DiskSpace.h"
#include "platform/LocalPerfSource.h"
#include "platform/ProcessFigures.h"
#include "testing/PerfTestBlocks.h"
#include "testing/TFakeClock.h"

namespace ov {
namespace {

using namespace perf_test;

TEST(TPerfDataReaderTest, OneRecordPerExactNameAndFailedLoadsLeaveNoTrace) {
  auto source = std::make_unique<TBuiltPerfSource>();
  TBuiltPerfSource& built = *source;
  built.SetCounterNames(Names());
  built.AddHost("server");
  built.AddHost("SERVER");
  TPerfDataReader reader(std::move(source));

  TRefPtr<TPerfHost> lower = reader.GetHost("server");
  TRefPtr<TPerfHost> upper = reader.GetHost("SERVER");
  ASSERT_NE(lower, nullptr);
  ASSERT_NE(upper, nullptr);
  EXPECT_NE(lower.Get(), upper.Get());
  EXPECT_EQ(reader.GetHost("server").Get(), lower.Get());
  EXPECT_EQ(built.GetNameLoads(), 2);
  EXPECT_EQ(lower->GetHostName(), TString("server"));
  EXPECT_EQ(lower->FindIndex("PROCESS"), static_cast<uint32_t>(kProcess));

  // A host the source does not serve: null each time, and each time asked again.
  EXPECT_EQ(reader.GetHost("elsewhere"), nullptr);
  EXPECT_EQ(reader.GetHost("elsewhere"), nullptr);
  EXPECT_EQ(built.GetNameLoads(), 4);
  EXPECT_EQ(reader.GetHostCount(), 2);
}

TEST(TPerfDataReaderTest, ShareConnections) {
  auto source = std::make_unique<TBuiltPerfSource>();
  TBuiltPerfSource& built = *source;
  TPerfDataReader reader(std::move(source));
  static const struct {
    const char* user;
    const char* password;
    int32_t sourceAnswer;
    int32_t result;
    int connects;
  } kCases[] = {{"", "secret", 1326, 0, 0},
                {"admin", "", 1326, 0, 0},
                {"admin", "wrong", 1326, 1326, 1},
                {"admin", "right", 0, 0, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    const int before = built.GetConnects();
    built.SetConnectResult(c.sourceAnswer);
    EXPECT_EQ(reader.ConnectIpcShare("server", c.user, c.password), c.result);
    EXPECT_EQ(built.GetConnects() - before, c.connects);
  }
}

TEST(TPerfDataReaderTest, CounterValueAndProcessListOfABuiltHost) {
  auto source = std::make_unique<TBuiltPerfSource>();
  source->SetCounterNames(Names());
  source->QueueBlock(ProcessBlock());
  TFakeClock clock;
  TPerfDataReader reader(std::move(source), clock);
  double value = 0;
  ASSERT_TRUE(reader.GetCounterValue(value, "server", "Process", "ID Process", "svchost#1"));
  EXPECT_EQ(value, 12.0);
  EXPECT_EQ(clock.SleptMilliseconds(), 1000);
  TPtrArray<TString> names;
  ASSERT_TRUE(reader.ListProcesses(names, "server"));
  EXPECT_EQ(names.GetCount(), 4);
}

// ---- This host, through the local source ----

std::string ThisComputer() {
  std::string name;
  EXPECT_FALSE(platform::GetComputerName(name));
  return name;
}

TEST(TPerfDataReaderTest, ThisHostsProcessorLoad) {
  TPerfDataReader reader(std::make_unique<platform::LocalPerfSource>());
  TRefPtr<TPerfHost> host = reader.GetHost(TString(ThisComputer()));
  ASSERT_NE(host, nullptr);
  double value = -1;
  TString unit, typeName;
  const TString total("_Total");
  ASSERT_TRUE(PerfGetCounterValue(value, unit, "Processor", "% Processor Time", &total, typeName,
                                  host.Get(), TString(ThisComputer())));
  EXPECT_GE(value, 0.0);
  EXPECT_LE(value, 100.0);
  EXPECT_EQ(unit, TString("%"));
  EXPECT_EQ(typeName, TString("PERF_100NSEC_TIMER_INV"));
}

TEST(TPerfDataReaderTest, ThisHostsMemoryAndDisk) {
  TPerfDataReader reader(std::make_unique<platform::LocalPerfSource>());
  double megabytes = 0;
  platform::HostMemory before, after;
  ASSERT_FALSE(platform::ReadHostMemory(before));
  ASSERT_TRUE(reader.GetCounterValue(megabytes, "localhost", "Memory", "Available MBytes", ""));
  ASSERT_FALSE(platform::ReadHostMemory(after));
  const double low = std::min(before.availableBytes, after.availableBytes) / 1048576.0;
  const double high = std::max(before.availableBytes, after.availableBytes) / 1048576.0;
  EXPECT_GE(megabytes, low * 0.98);
  EXPECT_LE(megabytes, high * 1.02);

  double free = 0;
  platform::DiskSpace diskBefore, diskAfter;
  ASSERT_FALSE(platform::GetDiskSpace("/", diskBefore));
  ASSERT_TRUE(reader.GetCounterValue(free, "localhost", "LogicalDisk", "Free Megabytes", "/"));
  ASSERT_FALSE(platform::GetDiskSpace("/", diskAfter));
  // Other programs write meanwhile: within what changed, plus a little.
  const double freeLow = std::min(diskBefore.freeBytes, diskAfter.freeBytes) / 1048576.0;
  const double freeHigh = std::max(diskBefore.freeBytes, diskAfter.freeBytes) / 1048576.0;
  EXPECT_GE(free, freeLow - 64);
  EXPECT_LE(free, freeHigh + 64);
}

TEST(TPerfDataReaderTest, ThisHostsPagingFiles) {
  std::vector<platform::SwapArea> areas;
  ASSERT_FALSE(platform::ReadSwapAreas(areas));
  TPerfDataReader reader(std::make_unique<platform::LocalPerfSource>());
  TRefPtr<TPerfHost> host = reader.GetHost("localhost");
  ASSERT_NE(host, nullptr);
  TPtrArray<TString> names;
  ASSERT_TRUE(PerfListInstances("Paging File", names, host.Get(), "localhost"));
  ASSERT_EQ(names.GetCount(), static_cast<int>(areas.size()) + 1);
  for (std::size_t i = 0; i < areas.size(); ++i) {
    EXPECT_EQ(names.GetAt(static_cast<int>(i)), TString(areas[i].name));
  }
  EXPECT_EQ(names.GetAt(names.GetCount() - 1), TString("_Total"));

  double usage = -1;
  TString unit, typeName;
  const TString total("_Total");
  const bool got = PerfGetCounterValue(usage, unit, "Paging File", "% Usage", &total, typeName,
                                       host.Get(), "localhost");
  uint64_t size = 0;
  for (const auto& area : areas) size += area.sizeBytes;
  if (size / 1024 == 0) {
    EXPECT_FALSE(got);  // no swap: base 0
  } else {
    ASSERT_TRUE(got);
    EXPECT_GE(usage, 0.0);
    EXPECT_LE(usage, 100.0);
  }
}

TEST(TPerfDataReaderTest, ThisProcessIsFoundWithItsId) {
  TPerfDataReader reader(std::make_unique<platform::LocalPerfSource>());
  TRefPtr<TPerfHost> host = reader.GetHost("127.0.0.1");
  ASSERT_NE(host, nullptr);
  TPerfSnapshot snapshot;
  ASSERT_TRUE(snapshot.Take("Process", host.Get(), "127.0.0.1"));
  TPerfObjectList objects(snapshot);
  TRefPtr<TPerfObject> process = objects.GetObjectByName("Process");
  ASSERT_NE(process, nullptr);
  bool found = false;
  for (TRefPtr<TPerfInstance> instance = process->GetFirstInstance(); instance != nullptr;
       instance = process->GetNextInstance()) {
    double id = 0;
    ASSERT_TRUE(instance->GetCounterByName("ID Process")->GetValue(id));
    if (static_cast<pid_t>(id) != ::getpid()) continue;
    TString name;
    ASSERT_TRUE(instance->GetName(name, 1024));
    EXPECT_EQ(name, TString("ov_clients_test"));
    double workingSet = 0;
    ASSERT_TRUE(instance->GetCounterByName("Working Set")->GetValue(workingSet));
    EXPECT_GT(workingSet, 1048576.0);
    found = true;
  }
  EXPECT_TRUE(found);
}

TEST(TPerfDataReaderTest, OtherHostsAreNotSupported) {
  TPerfDataReader reader(std::make_unique<platform::LocalPerfSource>());
  EXPECT_EQ(reader.GetHost("192.0.2.7"), nullptr);
  double value = 0;
  EXPECT_FALSE(reader.GetCounterValue(value, "192.0.2.7", "Memory", "Available MBytes", ""));
  EXPECT_STREQ(platform::kRemotePerfDataNotSupported,
               "Performance data of remote hosts is not supported on this platform");
  EXPECT_EQ(reader.ConnectIpcShare("192.0.2.7", "user", "password"), 0);
}

}  // namespace
}  // namespace ov
