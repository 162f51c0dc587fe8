#include "clients/perf/TPerfObjectList.h"

#include "clients/perf/TPerfSnapshot.h"
#include "core/TPerfHost.h"

namespace ov {

TRefPtr<TPerfObject> TPerfObjectList::GetFirstObject() {
  m_position = 0;
  m_current = nullptr;
  if (m_snapshot.GetObjectCount() == 0) return nullptr;
  m_current = TPerfObject::At(m_snapshot, m_snapshot.GetFirstObjectOffset(), m_snapshot.Size());
  return m_current;
}

TRefPtr<TPerfObject> TPerfObjectList::GetNextObject() {
  if (m_current == nullptr) return nullptr;
  ++m_position;
  if (m_position >= m_snapshot.GetObjectCount()) {
    m_current = nullptr;
    return nullptr;
  }
  m_current = TPerfObject::At(m_snapshot, m_current->GetOffset() + m_current->GetTotalByteLength(),
                              m_snapshot.Size());
  return m_current;
}

TRefPtr<TPerfObject> TPerfObjectList::GetObjectByIndex(uint32_t index) const {
  TPerfObjectList walk(m_snapshot);
  for (TRefPtr<TPerfObject> object = walk.GetFirstObject(); object != nullptr;
       object = walk.GetNextObject()) {
    if (object->GetNameIndex() == index) return object;
  }
  return nullptr;
}

TRefPtr<TPerfObject> TPerfObjectList::GetObjectByName(const TString& name) const {
  TPerfHost* host = m_snapshot.GetHost();
  if (host == nullptr) return nullptr;
  const uint32_t index = host->FindIndex(name);
  if (index == 0 || m_snapshot.GetObjectCount() == 0) return nullptr;
  return GetObjectByIndex(index);
}

}  // namespace ov
