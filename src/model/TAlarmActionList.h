// TAlarmActionList: a named list of alarm actions kept in ascending order of position (actions
// of equal position in the order they were added), with its settings block. Objects and agents
// name it by id. No lock of its own: readers and writers hold the manager's action-list lock.
#pragma once

#include <cstdint>

#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "model/TAlarmAction.h"

namespace ov {

class TDataFile;

class TAlarmActionList : public TRefCounted {
 public:
  // The block's entry name at the top level of the settings file.
  static constexpr const char* kBlockName = "TAVRIX_AA_LIST";

  TAlarmActionList() = default;

  // Inserts behind every action whose position is lower or equal (positions unsigned).
  void AddAction(const TRefPtr<TAlarmAction>& action);
  // Moves an action already in the list to the place its (changed) position gives: behind
  // every other action of lower or equal position. Nothing when the action is not in the list.
  void RepositionAction(const TRefPtr<TAlarmAction>& action);
  // Nothing when the index is out of range.
  void RemoveAction(int index);
  int GetActionCount() const { return m_actions.GetCount(); }
  // Borrowed (valid while the caller holds the action-list lock); null out of range.
  TAlarmAction* GetActionAt(int index) const;
  // The first action with the id, or of the type, in list order; null when none.
  TAlarmAction* FindAction(uint32_t id) const;
  TAlarmAction* FindActionByType(uint32_t type) const;

  uint32_t GetId() const { return m_id; }
  void SetId(uint32_t id) { m_id = id; }
  TString GetName() const { return m_name; }
  void SetName(const TString& name) { m_name = name; }
  TString GetDescription() const { return m_description; }
  void SetDescription(const TString& description) { m_description = description; }

  // Writes the entry TAVRIX_AA_LIST and its sub-directory: name, description, id, then one
  // TAVRIX_AA block per action in list order.
  void Save(TDataFile& file) const;
  // The file stands at the TAVRIX_AA_LIST entry: reads name, description and id (raising the
  // id counter) and adds every TAVRIX_AA block as an action by its position; other entries are
  // skipped.
  void Load(TDataFile& file);

 private:
  // Rebuilds the array with `action` placed behind every other action whose position is lower
  // or equal to its own; `action` itself is left out wherever it stood before.
  void PlaceByPosition(const TRefPtr<TAlarmAction>& action);

  // Name, description and id in the order the block is written.
  static const TDataFileField<TAlarmActionList> kFields[3];

  uint32_t m_id = 0;       // TAVRIX_LIST_ID
  TString m_name;          // TAVRIX_LIST_NM
  TString m_description;   // TAVRIX_LIST_DS
  TPtrArray<TRefPtr<TAlarmAction>> m_actions;
};

}  // namespace ov
