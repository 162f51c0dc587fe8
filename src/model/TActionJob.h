// TActionJob: the unit of work of the action thread. Producers (the alarm road, the scheduler,
// the acknowledgement notices ...) build one job of a derived kind holding its own copies of
// every text, and hand it to the manager's queue, which owns it from then on. Not shared
// between threads once queued.
#pragma once

#include <cstdint>

namespace ov {

class TActionJob {
 public:
  // `type` is the action type that selects the executor; `logGroupId` the operator-group id
  // every log message of the job carries (0: no object's group).
  TActionJob(int32_t type, uint32_t logGroupId) : m_type(type), m_logGroupId(logGroupId) {}
  virtual ~TActionJob() = default;
  TActionJob(const TActionJob&) = delete;
  TActionJob& operator=(const TActionJob&) = delete;

  int32_t GetType() const { return m_type; }
  uint32_t GetLogGroupId() const { return m_logGroupId; }

 private:
  int32_t m_type;
  uint32_t m_logGroupId;
};

}  // namespace ov
