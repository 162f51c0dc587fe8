#include "clients/ssh/ResolveHostNameParams.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/Resolver.h"
#include "testing/TNetworkLab.h"

namespace ov {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::string Text(uint32_t networkOrder) {
  in_addr address{};
  address.s_addr = networkOrder;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof(text));
  return text;
}

// A look-up that stands for a silent name server: it blocks until the test opens the latch.
struct Latch {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  bool entered = false;

  ResolveHostNameParams::Lookup Lookup() {
    return [this](const std::string&, std::vector<uint32_t>& addresses) {
      std::unique_lock<std::mutex> lock(mutex);
      entered = true;
      opened.notify_all();
      opened.wait(lock, [this] { return open; });
      addresses.push_back(htonl(0x0a000001));
      return 0;
    };
  }
  void WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex);
    opened.wait(lock, [this] { return entered; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    opened.notify_all();
  }
};

TEST(ResolveHostNameParamsTest, PickChoosesAmongGetaddrinfosOwnOrder) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  ASSERT_TRUE(lab.SetHostsFile("127.0.0.1 localhost\n"
                               "10.9.0.1 three.test\n10.9.0.2 three.test\n10.9.0.3 three.test\n"))
      << lab.Error();
  std::vector<uint32_t> order;
  ASSERT_EQ(platform::ResolveIPv4Addresses("three.test", order), 0);
  ASSERT_EQ(order.size(), 3u);
  static const struct {
    uint8_t pick;
    std::size_t entry;
  } kCases[] = {{0, 0}, {1, 1}, {7, 1}, {255, 0}, {5, 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.pick));
    auto record = ResolveHostNameParams::Create();
    record->hostName = "three.test";
    record->pick = c.pick;
    ASSERT_TRUE(ResolveHostNameParams::Start(record));
    ASSERT_TRUE(record->Done().Wait(seconds(30)));
    EXPECT_EQ(record->Error(), 0);
    EXPECT_EQ(Text(record->Address()), Text(order[c.entry]));
  }
}

TEST(ResolveHostNameParamsTest, UnknownNameLeavesItsGetaddrinfoCode) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  ASSERT_TRUE(lab.SetHostsFile("127.0.0.1 localhost\n")) << lab.Error();
  auto record = ResolveHostNameParams::Create();
  record->hostName = "no-such-host.invalid";
  ASSERT_TRUE(ResolveHostNameParams::Start(record));
  ASSERT_TRUE(record->Done().Wait(seconds(60)));
  EXPECT_NE(record->Error(), 0);
  EXPECT_TRUE(record->Error() == EAI_NONAME || record->Error() == EAI_AGAIN ||
              record->Error() == EAI_NODATA)
      << gai_strerror(record->Error());
  EXPECT_EQ(record->Address(), 0u);
}

TEST(ResolveHostNameParamsTest, AWaiterThatGivesUpFreesNothingTheWorkerUses) {
  Latch latch;
  TThreadRegistry registry;
  {
    auto record = ResolveHostNameParams::Create();
    record->hostName = "silent.test";
    ASSERT_TRUE(ResolveHostNameParams::Start(record, latch.Lookup(), registry.Enter()));
    latch.WaitEntered();
    EXPECT_FALSE(record->Done().IsSet());
    // The waiter leaves here, dropping its reference while the worker still blocks.
  }
  latch.Open();
  // The worker finishes on its own and frees the record; ASan and LSan check the rest.
  EXPECT_TRUE(registry.WaitUntilEmpty(seconds(30)));
}

TEST(ResolveHostNameParamsTest, AStopWaitsUntilTheWorkerLetGo) {
  Latch latch;
  TThreadRegistry registry;
  auto record = ResolveHostNameParams::Create();
  record->hostName = "silent.test";
  ASSERT_TRUE(ResolveHostNameParams::Start(record, latch.Lookup(), registry.Enter()));
  latch.WaitEntered();
  registry.Close();
  EXPECT_EQ(registry.GetCount(), 1);
  EXPECT_FALSE(registry.WaitUntilEmpty(milliseconds(50)));
  latch.Open();
  EXPECT_TRUE(registry.WaitUntilEmpty(seconds(30)));
  ASSERT_TRUE(record->Done().IsSet());
  EXPECT_EQ(record->Error(), 0);
  EXPECT_EQ(Text(record->Address()), "10.0.0.1");

  // Once the stop has begun, a look-up fails without a thread.
  auto late = ResolveHostNameParams::Create();
  late->hostName = "late.test";
  EXPECT_FALSE(ResolveHostNameParams::Start(late, latch.Lookup(), registry.Enter()));
  EXPECT_TRUE(late->Done().IsSet());
  EXPECT_EQ(late->Error(), EAI_SYSTEM);
  EXPECT_EQ(registry.GetCount(), 0);
}

}  // namespace
}  // namespace ov
