// TOperatorGroup: a group of operators with its manager (leader), stored as the TAVRIX_OP_GR
// block of the settings file. Every object names one group, whose members are notified about
// it and may see it. The manager keeps the groups in its group list; the operator-groups lock
// guards their fields.
#pragma once

#include <cstdint>

#include "foundation/TDataFile.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class TOperatorGroup : public TRefCounted {
 public:
  static constexpr const char* kTag = "TAVRIX_OP_GR";

  TOperatorGroup() = default;
  TOperatorGroup(const TOperatorGroup&) = default;
  TOperatorGroup& operator=(const TOperatorGroup&) = default;
  ~TOperatorGroup() override = default;

  uint32_t GetId() const { return m_id; }
  void SetId(uint32_t id) { m_id = id; }
  TString GetName() const { return m_name; }
  void SetName(const char* name) { m_name = name != nullptr ? name : ""; }
  TString GetDescription() const { return m_description; }
  void SetDescription(const char* text) { m_description = text != nullptr ? text : ""; }
  uint32_t GetLeaderId() const { return m_leaderId; }
  void SetLeaderId(uint32_t id) { m_leaderId = id; }

  // The member ids in the order of adding.
  const TPtrArray<uint32_t>& GetOperatorIds() const { return m_operatorIds; }
  // Appends without a check for duplicates (callers check membership first).
  void AddOperatorId(uint32_t operatorId) { m_operatorIds.Add(operatorId); }
  // Removes the first occurrence, keeping the order of the others; false when absent.
  bool RemoveOperatorId(uint32_t operatorId);
  bool ContainsOperator(uint32_t operatorId) const;
  // No members and no leader.
  void ClearOperatorIds();

  // Reads the block; the file stands at the TAVRIX_OP_GR entry. The id raises the id counter;
  // each member entry is appended, duplicates included.
  void LoadSettings(TDataFile& file);
  // Writes the block (always true).
  bool SaveSettings(TDataFile& file) const;

 private:
  uint32_t m_id = 0;        // TAVRIX_OP_ID
  uint32_t m_leaderId = 0;  // TAVRIX_OP_LID
  TString m_description;    // TAVRIX_OP_DESC
  TString m_name;           // TAVRIX_OP_NAME
  TPtrArray<uint32_t> m_operatorIds;  // TAVRIX_OP_LIST, one entry each
};

}  // namespace ov
