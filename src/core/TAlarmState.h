// TAlarmState: an agent's alarm settings (delay, generation count, flag) and its escalation
// state (last alarm time, consecutive failures, alarm count, alarm level). Embedded in every
// agent and guarded by the agent's lock.
#pragma once

#include <cstdint>

namespace ov {

class TAlarmState {
 public:
  uint32_t GetAlarmDelay() const { return m_alarmDelay; }
  void SetAlarmDelay(uint32_t seconds) { m_alarmDelay = seconds; }
  uint32_t GetLastAlarmTime() const { return m_lastAlarmTime; }
  void SetLastAlarmTime(uint32_t time) { m_lastAlarmTime = time; }
  uint8_t GetAlarmFlag() const { return m_alarmFlag; }
  void SetAlarmFlag(uint8_t flag) { m_alarmFlag = flag; }
  uint32_t GetFailures() const { return m_failures; }
  void SetFailures(uint32_t failures) { m_failures = failures; }
  uint32_t GetAlarmGeneration() const { return m_alarmGeneration; }
  void SetAlarmGeneration(uint32_t count) { m_alarmGeneration = count; }
  uint32_t GetAlarmCount() const { return m_alarmCount; }
  void SetAlarmCount(uint32_t count) { m_alarmCount = count; }
  uint32_t GetAlarmLevel() const { return m_alarmLevel; }
  void RaiseAlarmLevel() { ++m_alarmLevel; }
  void ResetAlarmLevel() { m_alarmLevel = 1; }

  bool operator==(const TAlarmState&) const = default;

 private:
  uint32_t m_alarmDelay = 600;
  uint32_t m_lastAlarmTime = 0;
  uint8_t m_alarmFlag = 1;
  uint32_t m_failures = 0;
  uint32_t m_alarmGeneration = 5;
  uint32_t m_alarmCount = 0;
  uint32_t m_alarmLevel = 1;
};

}  // namespace ov
