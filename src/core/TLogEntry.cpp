#include "core/TLogEntry.h"

namespace ov {

// A copy never shares the reference count: it is a new record with the same content.
TLogEntry::TLogEntry(const TLogEntry& other)
    : TRefCounted(),
      m_year(other.m_year),
      m_month(other.m_month),
      m_day(other.m_day),
      m_hour(other.m_hour),
      m_minute(other.m_minute),
      m_second(other.m_second),
      m_networkName(other.m_networkName),
      m_objectAddress(other.m_objectAddress),
      m_objectName(other.m_objectName),
      m_agentName(other.m_agentName),
      m_message(other.m_message),
      m_lines(other.m_lines),
      m_kind(other.m_kind),
      m_operatorGroupId(other.m_operatorGroupId),
      m_objectId(other.m_objectId),
      m_agentId(other.m_agentId) {}

}  // namespace ov
