// TOutageMemory: when the heap's free memory goes back to the system after an outage. The
// test of a silent host waits out its time-out, and meanwhile its test, its connect and (for
// a web agent) its transfer's handles and buffers are held: an outage of many hosts takes tens
// of MiB, which the allocator keeps once they are freed. The tick gives the rule the tests
// still under way as it begins (an answering host's test is over long before the next
// tick); once their count has fallen to a quarter of its peak, after a peak of at least
// kOutageTests, the free memory goes back, and the peak is counted again from there.
// One caller at a time (the tick).
#pragma once

namespace ov {

class TOutageMemory {
 public:
  // Fewer tests left over from earlier ticks took too little memory to be worth a return.
  static constexpr int kOutageTests = 1000;

  // The tests under way as a tick begins; true when the free memory should go back now.
  bool Look(int underWay);

 private:
  int m_peak = 0;
};

}  // namespace ov
