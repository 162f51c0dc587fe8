// TWaitingTests: tests waiting for something scarce (a worker thread, a socket for a connect
// made ahead), in two lanes. Tests of agents whose last test failed (their hosts may be
// silent, so the test may wait out its time-outs) wait in the second lane and may hold at most
// half of the scarce things; the tests of answering hosts are taken first and always find the
// other half, so an outage delays the live agents' tests by no more than the work ahead of
// them. Not thread-safe: its owner's lock guards it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>

namespace ov {

class CTestThread;

class TWaitingTests {
 public:
  // The second lane's share of `limit` scarce things.
  static int FailedShare(int limit) { return std::max(1, limit / 2); }

  // To the tail of the test's lane.
  void Push(CTestThread* test) { Lane(test).push_back(test); }
  // Back to the head of the test's lane (a test taken that could not be started).
  void PushFront(CTestThread* test) { Lane(test).push_front(test); }

  // The answering lane's head, else the second lane's while `failedHeld` is below `share`;
  // null when neither may go. `any` takes from either lane regardless of the share (a stop:
  // every test must reach the place where the stop ends it).
  CTestThread* Take(int failedHeld, int share, bool any = false) {
    std::deque<CTestThread*>* lane = nullptr;
    if (!m_lanes[0].empty()) {
      lane = &m_lanes[0];
    } else if (!m_lanes[1].empty() && (any || failedHeld < share)) {
      lane = &m_lanes[1];
    }
    if (lane == nullptr) return nullptr;
    CTestThread* test = lane->front();
    lane->pop_front();
    return test;
  }

  bool Empty() const { return m_lanes[0].empty() && m_lanes[1].empty(); }
  size_t Size() const { return m_lanes[0].size() + m_lanes[1].size(); }

 private:
  std::deque<CTestThread*>& Lane(const CTestThread* test);

  std::array<std::deque<CTestThread*>, 2> m_lanes;
};

}  // namespace ov
