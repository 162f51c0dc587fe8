#include "foundation/TClassRegistry.h"

#include <cstring>

namespace ov {

bool TClassRegistry::Register(TClassRecord* record) {
  if (record == nullptr || IsFrozen()) return false;
  m_records.Add(record);
  return true;
}

TClassRecord* TClassRegistry::FindClass(const char* name) const {
  if (name == nullptr) return nullptr;
  for (TClassRecord* record : m_records) {
    if (record->className != nullptr && std::strcmp(record->className, name) == 0) return record;
  }
  return nullptr;
}

TObject* TClassRegistry::CreateObject(const char* name) const {
  TClassRecord* record = FindClass(name);
  if (record == nullptr || record->create == nullptr) return nullptr;
  TObject* object = record->create();
  record->instance.store(object);
  return object;
}

TClassRegistry& GetClassRegistry() {
  static TClassRegistry registry;
  return registry;
}

}  // namespace ov
