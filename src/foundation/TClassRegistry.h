// TClassRegistry: the list of class records through which objects are created by class name.
// It is filled by explicit Register calls at start-up, in a fixed order, then frozen; after
// Freeze it is only read, so lookups from any thread need no lock. Registration is not
// thread-safe and belongs to the starting thread.
#pragma once

#include <atomic>

#include "foundation/TObject.h"
#include "foundation/TStaticList.h"
#include "foundation/TString.h"

namespace ov {

class TClassRegistry {
 public:
  TClassRegistry() = default;
  TClassRegistry(const TClassRegistry&) = delete;
  TClassRegistry& operator=(const TClassRegistry&) = delete;

  // Appends the record (no check for duplicates: lookups find the earlier one). False, adding
  // nothing, once the registry is frozen or for a null record.
  bool Register(TClassRecord* record);
  bool Register(TClassRecord& record) { return Register(&record); }
  // Ends registration; from now on the registry is read-only.
  void Freeze() { m_frozen.store(true, std::memory_order_release); }
  bool IsFrozen() const { return m_frozen.load(std::memory_order_acquire); }

  // The first record, in registration order, whose class name equals name exactly
  // (case-sensitive); null when none does.
  TClassRecord* FindClass(const char* name) const;
  // A new object of the named class, owned by the caller; null for an unknown name.
  TObject* CreateObject(const char* name) const;
  TObject* CreateObject(const TString& name) const { return CreateObject(name.CStr()); }

  // Enumeration in registration order.
  int GetCount() const { return m_records.GetCount(); }
  TClassRecord* GetAt(int index) const { return m_records.GetAt(index); }
  int GetCapacity() const { return m_records.GetCapacity(); }

 private:
  TStaticList<TClassRecord*> m_records;
  std::atomic<bool> m_frozen{false};
};

// The process-wide registry that the program fills at start-up.
TClassRegistry& GetClassRegistry();

}  // namespace ov
