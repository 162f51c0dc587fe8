// TTraceHopArray: the hops of one trace route, in the order of their time-to-live, each a
// TTraceHop {reply time in ms, replying address as dotted text ("*" when none answered), its
// host name}. Owned by the caller of TIcmpApi::Traceroute; a plain value, one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/TString.h"

namespace ov {

struct TTraceHop {
  uint32_t replyTime = 0;
  TString address;
  TString hostName;
};

class TTraceHopArray {
 public:
  // Room for `capacity` hops at first, growing by `step` (the growth is the vector's own; the
  // figures only size the first block).
  explicit TTraceHopArray(uint32_t capacity = 20, uint32_t step = 10) : m_step(step) {
    m_hops.reserve(capacity);
  }

  void Add(const TTraceHop& hop) { m_hops.push_back(hop); }
  uint32_t GetCount() const { return static_cast<uint32_t>(m_hops.size()); }
  // REQUIRES: index < GetCount().
  const TTraceHop& Get(uint32_t index) const { return m_hops[index]; }
  uint32_t GetStep() const { return m_step; }

 private:
  std::vector<TTraceHop> m_hops;
  uint32_t m_step;
};

}  // namespace ov
