// TRefPtr: holds one reference to a TRefCounted object (or nothing). Releasing the holder
// always clears its pointer, so a released holder can never release twice. A holder is not
// itself thread-safe; the object it points to may be shared freely.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "foundation/TRefCounted.h"

namespace ov {

template <typename T>
class TRefPtr {
 public:
  TRefPtr() = default;
  TRefPtr(std::nullptr_t) {}                // NOLINT(google-explicit-constructor)
  TRefPtr(T* object) : m_pObject(object) {  // NOLINT(google-explicit-constructor)
    if (m_pObject != nullptr) m_pObject->AddRef();
  }
  TRefPtr(const TRefPtr& other) : TRefPtr(other.m_pObject) {}
  TRefPtr(TRefPtr&& other) noexcept : m_pObject(std::exchange(other.m_pObject, nullptr)) {}
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TRefPtr(const TRefPtr<U>& other) : TRefPtr(other.Get()) {}  // NOLINT
  ~TRefPtr() { Release(); }

  // A reference is taken on the new object before the old one is released, so assigning a
  // holder to itself (or to another holder of the same object) is safe.
  TRefPtr& operator=(const TRefPtr& other) {
    Reset(other.m_pObject);
    return *this;
  }
  TRefPtr& operator=(TRefPtr&& other) noexcept {
    if (this != &other) {
      T* old = std::exchange(m_pObject, std::exchange(other.m_pObject, nullptr));
      if (old != nullptr) old->Release();
    }
    return *this;
  }
  TRefPtr& operator=(T* object) {
    Reset(object);
    return *this;
  }
  TRefPtr& operator=(std::nullptr_t) {
    Release();
    return *this;
  }

  // Gives back the reference and clears the pointer.
  void Release() {
    T* old = std::exchange(m_pObject, nullptr);
    if (old != nullptr) old->Release();
  }
  void Reset(T* object = nullptr) {
    if (object != nullptr) object->AddRef();
    T* old = std::exchange(m_pObject, object);
    if (old != nullptr) old->Release();
  }

  T* Get() const { return m_pObject; }
  T* operator->() const { return m_pObject; }
  T& operator*() const { return *m_pObject; }
  explicit operator bool() const { return m_pObject != nullptr; }
  bool operator==(const TRefPtr& other) const { return m_pObject == other.m_pObject; }
  bool operator==(const T* other) const { return m_pObject == other; }
  bool operator==(std::nullptr_t) const { return m_pObject == nullptr; }

 private:
  T* m_pObject = nullptr;
};

// A new object held from its first reference: MakeRef<TNetwork>(args...).
template <typename T, typename... Args>
TRefPtr<T> MakeRef(Args&&... args) {
  return TRefPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace ov
