// TLogEntry: one line of the system log as the system keeps it in memory and writes it to the
// XML system log. Shared through TRefPtr between the XML log's lists and the pages that show
// recent lines; an entry is not changed once it was handed out, so readers need no lock.
#pragma once

#include <cstdint>

#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class TLogEntry : public TRefCounted {
 public:
  static constexpr int32_t kAnyKind = 0;
  static constexpr int32_t kSystemMessage = 1;
  static constexpr int32_t kAgentMessage = 2;

  TLogEntry() = default;
  TLogEntry(const TLogEntry& other);
  TLogEntry& operator=(const TLogEntry&) = delete;

  // Time texts, filled by the XML log when the line is added: the year as a decimal number,
  // the others as two digits.
  TString m_year;
  TString m_month;
  TString m_day;
  TString m_hour;
  TString m_minute;
  TString m_second;

  TString m_networkName;
  TString m_objectAddress;
  TString m_objectName;
  TString m_agentName;
  TString m_message;

  // Only used while an entry is read back from a file: the item's lines.
  TPtrArray<TString> m_lines;

  int32_t m_kind = kSystemMessage;
  int32_t m_operatorGroupId = 0;
  int32_t m_objectId = 0;
  int32_t m_agentId = 0;
};

}  // namespace ov
