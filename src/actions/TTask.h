// TTask: one task of an operators' task list: what is to be done and, once done, who did it,
// a note and when. Shared by reference inside its list; no lock of its own: callers hold the
// task manager's lock.
#pragma once

#include <cstdint>

#include "foundation/TDataFileField.h"
#include "foundation/TRefCounted.h"
#include "foundation/TString.h"
#include "foundation/TTime.h"

namespace ov {

class TDataFile;

class TTask : public TRefCounted {
 public:
  // A new id from the id counter; open (completed by 0).
  TTask();

  // The file stands on the task's TAVRIX_TASKI entry; a loaded id raises the id counter.
  void Load(TDataFile& file);
  // Writes the TAVRIX_TASKI entry and its keys; always true (file errors throw).
  bool Save(TDataFile& file) const;

  bool IsCompleted() const { return m_completedBy != 0; }

  std::uint32_t GetId() const { return m_id; }
  const TString& GetText() const { return m_text; }
  void SetText(const TString& text) { m_text = text; }
  // 0 while open, else the id of whoever completed it.
  std::uint32_t GetCompletedBy() const { return m_completedBy; }
  const TString& GetCompletionText() const { return m_completionText; }
  const TTime& GetCompletionTime() const { return m_completionTime; }
  void Complete(std::uint32_t by, const TString& text, const TTime& when) {
    m_completedBy = by;
    m_completionText = text;
    m_completionTime = when;
  }

 private:
  std::uint32_t m_id;
  TString m_text;
  std::uint32_t m_completedBy = 0;
  TString m_completionText;
  TTime m_completionTime{0};

  static const TDataFileField<TTask> kFields[5];
};

}  // namespace ov
