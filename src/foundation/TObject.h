// TObject: the root of the classes that can be created from their class name (the agent
// classes and the scheduled tasks). Each such class has one TClassRecord, declared with
// OV_DECLARE_CLASS, and is registered by an explicit call at start-up (TClassRegistry).
// TObject holds no state of its own; thread safety is the derived class's.
#pragma once

#include <atomic>
#include <type_traits>

namespace ov {

class TObject;

// The record of a class that can be created by name. One static record per class; the
// registry holds pointers to the records.
struct TClassRecord {
  // Allocates and constructs an object of the class (null for an abstract class).
  TObject* (*create)();
  const char* className;
  const char* baseClassName;
  // The object the registry created last; not an owning reference and nothing relies on it.
  std::atomic<TObject*> instance{nullptr};
};

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;

  static TClassRecord& ClassRecord();
  virtual const char* GetClassName() const { return ClassRecord().className; }
  virtual const char* GetBaseClassName() const { return ClassRecord().baseClassName; }
  virtual TClassRecord* GetClassRecord() const { return &ClassRecord(); }
  virtual TObject* GetClassInstance() const { return ClassRecord().instance.load(); }
};

// The create function of a class record: a new object, or null for an abstract class.
template <typename T>
TObject* CreateInstance() {
  if constexpr (std::is_abstract_v<T>) {
    return nullptr;
  } else {
    return new T();
  }
}

}  // namespace ov

// Inside the body of a class derived from TObject: gives it its class record under the name
// NAME with the base class name BASE, and the overrides that answer from it.
#define OV_DECLARE_CLASS_AS(Class, NAME, BASE)                                          \
 public:                                                                                \
  static ::ov::TClassRecord& ClassRecord() {                                            \
    static ::ov::TClassRecord record{&::ov::CreateInstance<Class>, NAME, BASE};         \
    return record;                                                                      \
  }                                                                                     \
  const char* GetClassName() const override { return ClassRecord().className; }         \
  const char* GetBaseClassName() const override { return ClassRecord().baseClassName; } \
  ::ov::TClassRecord* GetClassRecord() const override { return &ClassRecord(); }        \
  ::ov::TObject* GetClassInstance() const override { return ClassRecord().instance.load(); }

// The usual form: the record carries the class's own name.
#define OV_DECLARE_CLASS(Class, BASE) OV_DECLARE_CLASS_AS(Class, #Class, BASE)
