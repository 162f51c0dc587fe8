// Ping runs and trace routes over a scripted echo socket on a fake clock; the runs against
// real hosts in network namespaces are in TIcmpApiPeer_test.cpp.
#include "clients/TIcmpApi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/TFakeClock.h"
#include "testing/TScriptedIcmpSocket.h"

namespace ov {
namespace {

using TEcho = TScriptedIcmpSocket::TEcho;
using TPlanned = TScriptedIcmpSocket::TPlanned;

constexpr uint32_t kTarget = 0x0A4D0009;  // 10.77.0.9
constexpr uint32_t kOther = 0x0A4D0063;   // 10.77.0.99

class TIcmpApiTest : public ::testing::Test {
 protected:
  TIcmpApiTest() : m_script(std::make_shared<TScriptedIcmpSocket::TScript>()) {}

  std::unique_ptr<TIcmpApi> MakeApi() {
    return std::make_unique<TIcmpApi>(std::make_unique<TScriptedIcmpSocket>(m_script, m_clock),
                                      m_clock,
                                      [](const TString& address) { return "name-" + address; });
  }
  int64_t Elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.SteadyNow() - m_start)
        .count();
  }

  TFakeClock m_clock;
  platform::Clock::SteadyTime m_start = m_clock.SteadyNow();
  std::shared_ptr<TScriptedIcmpSocket::TScript> m_script;
};

TEST_F(TIcmpApiTest, PingRuns) {
  static const struct {
    const char* name;
    uint32_t count;
    std::vector<int64_t> delays;  // per echo in order; -1: no answer
    uint32_t sent;
    uint32_t average;
    float loss;
  } kCases[] = {
      {"all answered", 3, {10, 11, 13}, 3, 11, 0.0f},
      // A lost echo is a partial loss: the rest are still sent, the answered ones averaged.
      {"second of five unanswered", 5, {4, -1, 6, 4, 4}, 5, 4, 20.0f},
      {"first of three unanswered", 3, {-1, 1, 2}, 3, 1, 100.0f / 3},
      {"two of three unanswered", 3, {-1, 9, -1}, 3, 9, 200.0f / 3},
      {"none of three answered", 3, {-1, -1, -1}, 3, TIcmpApi::kNoAverage, 100.0f},
      {"answer one ms after the time-out", 1, {6001}, 1, TIcmpApi::kNoAverage, 100.0f},
      {"answer at the time-out's last ms", 1, {5999}, 1, 5999, 0.0f},
      {"count 0 sends one", 0, {7}, 1, 7, 0.0f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_script->sent.clear();
    std::size_t next = 0;
    m_script->responder = [&](const TEcho& echo) {
      const int64_t delay = next < c.delays.size() ? c.delays[next] : -1;
      ++next;
      if (delay < 0) return std::vector<TPlanned>{};
      return std::vector<TPlanned>{TScriptedIcmpSocket::Reply(echo, delay)};
    };
    uint32_t average = 1;
    float loss = -1.0f;
    ASSERT_TRUE(MakeApi()->Ping("10.77.0.9", c.count, average, loss));
    EXPECT_EQ(m_script->sent.size(), c.sent);
    EXPECT_EQ(average, c.average);
    EXPECT_FLOAT_EQ(loss, c.loss);
    for (const TEcho& echo : m_script->sent) {
      EXPECT_EQ(echo.destination, kTarget);
      EXPECT_EQ(echo.timeToLive, TIcmpApi::kPingTimeToLive);
    }
  }
}

TEST_F(TIcmpApiTest, AnUnansweredEchoWaitsItsSixSecondsAndTheAnsweredOnesPause) {
  int echoes = 0;
  m_script->responder = [&](const TEcho& echo) {
    if (++echoes == 3) return std::vector<TPlanned>{};
    return std::vector<TPlanned>{TScriptedIcmpSocket::Reply(echo, 10)};
  };
  uint32_t average = 0;
  float loss = 0;
  ASSERT_TRUE(MakeApi()->Ping("10.77.0.9", 5, average, loss));
  // Two replies of 10 ms, each followed by the 5 ms pause, the full wait, then two more.
  EXPECT_EQ(Elapsed(), 10 + 5 + 10 + 5 + 6000 + 10 + 5 + 10 + 5);
  EXPECT_EQ(average, 10u);
  EXPECT_FLOAT_EQ(loss, 20.0f);

  // A shortened echo time-out bounds the wait of the lost one.
  echoes = 0;
  const platform::Clock::SteadyTime before = m_clock.SteadyNow();
  std::unique_ptr<TIcmpApi> api = MakeApi();
  api->SetEchoTimeout(std::chrono::milliseconds(300));
  ASSERT_TRUE(api->Ping("10.77.0.9", 3, average, loss));
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.SteadyNow() - before)
                .count(),
            10 + 5 + 10 + 5 + 300);
}

TEST_F(TIcmpApiTest, OnlyTheEchosOwnReplyCounts) {
  struct TCase {
    const char* name;
    std::function<std::vector<TPlanned>(const TEcho&)> answers;
  };
  const std::vector<TCase> cases = {
      {"another identifier",
       [](const TEcho& echo) {
         TPlanned planned = TScriptedIcmpSocket::Reply(echo, 3);
         planned.answer.identifier = static_cast<uint16_t>(echo.identifier + 1);
         return std::vector<TPlanned>{planned};
       }},
      {"another source",
       [](const TEcho& echo) {
         TPlanned planned = TScriptedIcmpSocket::Reply(echo, 3);
         planned.answer.from = kOther;
         planned.answer.destination = kOther;
         return std::vector<TPlanned>{planned};
       }},
      {"another sequence number",
       [](const TEcho& echo) {
         TPlanned planned = TScriptedIcmpSocket::Reply(echo, 3);
         planned.answer.sequence = static_cast<uint16_t>(echo.sequence + 7);
         return std::vector<TPlanned>{planned};
       }},
      {"an unreachable answer",
       [](const TEcho& echo) {
         return std::vector<TPlanned>{
             TScriptedIcmpSocket::ErrorFrom(echo, kOther, platform::IcmpAnswer::kUnreachable, 3),
             TScriptedIcmpSocket::Reply(echo, 4)};
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_script->sent.clear();
    m_script->responder = c.answers;
    const platform::Clock::SteadyTime before = m_clock.SteadyNow();
    uint32_t average = 0;
    float loss = 0;
    ASSERT_TRUE(MakeApi()->Ping("10.77.0.9", 3, average, loss));
    EXPECT_EQ(m_script->sent.size(), 3u);
    EXPECT_EQ(average, TIcmpApi::kNoAverage);
    EXPECT_EQ(loss, 100.0f);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        m_clock.SteadyNow() - before);
    // An error ends each echo at once; the others leave each to its time-out.
    if (std::string(c.name) == "an unreachable answer") {
      EXPECT_EQ(waited.count(), 3 * 3);
    } else {
      EXPECT_EQ(waited.count(), 3 * 6000);
    }
  }
}

TEST_F(TIcmpApiTest, AReplyLeftFromAnEarlierEchoDoesNotAnswerTheNext) {
  int echoes = 0;
  m_script->responder = [&](const TEcho& echo) {
    // The first echo is answered twice (a duplicate 20 ms later); the second not at all.
    if (++echoes == 1) {
      return std::vector<TPlanned>{TScriptedIcmpSocket::Reply(echo, 5),
                                   TScriptedIcmpSocket::Reply(echo, 20)};
    }
    return std::vector<TPlanned>{};
  };
  uint32_t average = 0;
  float loss = 0;
  ASSERT_TRUE(MakeApi()->Ping("10.77.0.9", 2, average, loss));
  EXPECT_EQ(m_script->sent.size(), 2u);
  EXPECT_EQ(average, 5u);
  EXPECT_EQ(loss, 50.0f);
}

TEST_F(TIcmpApiTest, NothingLeavesForATextThatIsNoAddress) {
  m_script->responder = [](const TEcho& echo) {
    return std::vector<TPlanned>{TScriptedIcmpSocket::Reply(echo, 1)};
  };
  for (const char* address : {"", "host.example", "10.77.0", "255.255.255.255x"}) {
    SCOPED_TRACE(address);
    uint32_t average = 0;
    float loss = 0;
    ASSERT_TRUE(MakeApi()->Ping(address, 3, average, loss));
    EXPECT_EQ(average, TIcmpApi::kNoAverage);
    EXPECT_EQ(loss, 100.0f);
    TTraceHopArray hops;
    ASSERT_TRUE(MakeApi()->Traceroute(address, hops));
    EXPECT_EQ(hops.GetCount(), 0u);
  }
  EXPECT_TRUE(m_script->sent.empty());
}

TEST_F(TIcmpApiTest, ARefusedSocketFailsBothAndWritesNothing) {
  m_script->refuseOpen = true;
  uint32_t average = 77;
  float loss = 7.0f;
  std::unique_ptr<TIcmpApi> api = MakeApi();
  EXPECT_FALSE(api->Ping("10.77.0.9", 3, average, loss));
  EXPECT_EQ(average, 77u);
  EXPECT_EQ(loss, 7.0f);
  EXPECT_NE(api->GetErrorText().Find("Operation not permitted"), -1) << api->GetErrorText().CStr();
  TTraceHopArray hops;
  EXPECT_FALSE(api->Traceroute("10.77.0.9", hops));
  EXPECT_EQ(hops.GetCount(), 0u);
  EXPECT_TRUE(m_script->sent.empty());
}

// A chain of routers 10.77.1.1, 10.77.1.2, ... in front of the target: the echo with
// time-to-live n dies at router n, or reaches the target when n passes the chain.
std::vector<TPlanned> Routers(const TEcho& echo, int routers, bool routersAnswer,
                              bool targetAnswers) {
  if (echo.timeToLive <= routers) {
    if (!routersAnswer) return {};
    return {TScriptedIcmpSocket::ErrorFrom(echo, 0x0A4D0100 + static_cast<uint32_t>(echo.timeToLive),
                                           platform::IcmpAnswer::kTimeExceeded, echo.timeToLive)};
  }
  if (!targetAnswers) return {};
  return {TScriptedIcmpSocket::Reply(echo, 9)};
}

TEST_F(TIcmpApiTest, TraceRoutes) {
  static const struct {
    const char* name;
    int routers;
    bool routersAnswer;
    bool targetAnswers;
    uint32_t hops;
    uint32_t unansweredHops;
  } kCases[] = {
      {"two routers", 2, true, true, 3, 0},
      {"nobody answers", 30, false, false, 11, 11},
      {"255 answering routers", 300, true, true, 255, 0},
      {"silent routers, answering target", 4, false, true, 5, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_script->sent.clear();
    m_script->responder = [&](const TEcho& echo) {
      return Routers(echo, c.routers, c.routersAnswer, c.targetAnswers);
    };
    TTraceHopArray hops(20, 10);
    ASSERT_TRUE(MakeApi()->Traceroute("10.77.0.9", hops));
    ASSERT_EQ(hops.GetCount(), c.hops);
    // The first echo goes all the way; then one per time-to-live from 1.
    ASSERT_EQ(m_script->sent.size(), c.hops + 1);
    EXPECT_EQ(m_script->sent[0].timeToLive, TIcmpApi::kPingTimeToLive);
    uint32_t unanswered = 0;
    for (uint32_t i = 0; i < hops.GetCount(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(m_script->sent[i + 1].timeToLive, static_cast<int>(i + 1));
      const TTraceHop& hop = hops.Get(i);
      if (hop.address == "*") {
        ++unanswered;
        EXPECT_EQ(hop.replyTime, 0u);
        EXPECT_TRUE(hop.hostName.IsEmpty());
        continue;
      }
      const bool last = static_cast<int>(i) >= c.routers;
      const std::string address =
          last ? "10.77.0.9" : "10.77.1." + std::to_string(i + 1);
      EXPECT_EQ(hop.address, address.c_str());
      EXPECT_EQ(hop.hostName, ("name-" + address).c_str());
      EXPECT_EQ(hop.replyTime, last ? 9u : i + 1);
    }
    EXPECT_EQ(unanswered, c.unansweredHops);
  }
}

TEST_F(TIcmpApiTest, AnUnansweredTraceTakesTwoSecondsAHop) {
  m_script->responder = [](const TEcho&) { return std::vector<TPlanned>{}; };
  TTraceHopArray hops;
  ASSERT_TRUE(MakeApi()->Traceroute("10.77.0.9", hops));
  // The first echo and the 11 hops wait 2000 ms each; 10 pauses of 1 ms between the hops.
  EXPECT_EQ(Elapsed(), 12 * 2000 + 10);
}

}  // namespace
}  // namespace ov
