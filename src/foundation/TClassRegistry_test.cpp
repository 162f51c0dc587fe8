#include "foundation/TClassRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ov {
namespace {

class TProbeBase : public TObject {
  OV_DECLARE_CLASS_AS(TProbeBase, "TObject", "TProbeBase")

 public:
  virtual int Kind() const = 0;
};

class TPingProbe : public TProbeBase {
  OV_DECLARE_CLASS(TPingProbe, "TProbeBase")

 public:
  int Kind() const override { return 1; }
};

class THttpProbe : public TProbeBase {
  OV_DECLARE_CLASS(THttpProbe, "TProbeBase")

 public:
  int Kind() const override { return 2; }
};

class TTask : public TObject {
  OV_DECLARE_CLASS(TTask, "TObject")
};

// The order the program uses: the kinds, the base record (names swapped), the tasks, TObject.
void RegisterAll(TClassRegistry& registry) {
  registry.Register(TPingProbe::ClassRecord());
  registry.Register(THttpProbe::ClassRecord());
  registry.Register(TProbeBase::ClassRecord());
  registry.Register(TTask::ClassRecord());
  registry.Register(TObject::ClassRecord());
  registry.Freeze();
}

TEST(TClassRegistryTest, CreatesByExactName) {
  TClassRegistry registry;
  RegisterAll(registry);
  static const struct {
    const char* name;
    const char* className;  // null: nothing is created
    int kind;
  } kCases[] = {
      {"TPingProbe", "TPingProbe", 1},
      {"THttpProbe", "THttpProbe", 2},
      {"tpingprobe", nullptr, 0},
      {"TPingProbe ", nullptr, 0},
      {"", nullptr, 0},
      {"TTask", "TTask", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TObject> object(registry.CreateObject(TString(c.name)));
    if (c.className == nullptr) {
      EXPECT_EQ(object, nullptr);
      EXPECT_EQ(registry.FindClass(c.name), nullptr);
      continue;
    }
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetClassName(), c.className);
    EXPECT_EQ(object->GetClassInstance(), object.get());
    if (c.kind != 0) {
      auto* probe = dynamic_cast<TProbeBase*>(object.get());
      ASSERT_NE(probe, nullptr);
      EXPECT_EQ(probe->Kind(), c.kind);
      EXPECT_STREQ(probe->GetBaseClassName(), "TProbeBase");
    }
  }
  EXPECT_EQ(registry.CreateObject(static_cast<const char*>(nullptr)), nullptr);
}

TEST(TClassRegistryTest, DuplicateNameFindsEarlierRecord) {
  TClassRegistry registry;
  RegisterAll(registry);
  // "TObject" is carried by the base record (registered first) and by TObject's own record.
  TClassRecord* found = registry.FindClass("TObject");
  EXPECT_EQ(found, &TProbeBase::ClassRecord());
  EXPECT_STREQ(found->baseClassName, "TProbeBase");
  // The base record's class is abstract: creating it gives nothing.
  EXPECT_EQ(registry.CreateObject("TObject"), nullptr);

  TClassRegistry twice;
  EXPECT_TRUE(twice.Register(TTask::ClassRecord()));
  EXPECT_TRUE(twice.Register(TObject::ClassRecord()));
  EXPECT_TRUE(twice.Register(TTask::ClassRecord()));
  EXPECT_EQ(twice.GetCount(), 3);
  EXPECT_EQ(twice.FindClass("TTask"), twice.GetAt(0));
}

TEST(TClassRegistryTest, EnumerationKeepsOrderAndFilterByBase) {
  TClassRegistry registry;
  RegisterAll(registry);
  std::vector<std::string> kinds;
  for (int i = 0; i < registry.GetCount(); ++i) {
    const TClassRecord* record = registry.GetAt(i);
    if (TString(record->baseClassName).Find("TProbeBase") >= 0 &&
        std::string(record->className) != "TObject") {
      kinds.emplace_back(record->className);
    }
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"TPingProbe", "THttpProbe"}));
}

TEST(TClassRegistryTest, FrozenRegistryRefusesRecords) {
  TClassRegistry registry;
  EXPECT_FALSE(registry.IsFrozen());
  EXPECT_TRUE(registry.Register(TTask::ClassRecord()));
  EXPECT_FALSE(registry.Register(static_cast<TClassRecord*>(nullptr)));
  registry.Freeze();
  EXPECT_TRUE(registry.IsFrozen());
  EXPECT_FALSE(registry.Register(TPingProbe::ClassRecord()));
  EXPECT_EQ(registry.GetCount(), 1);
  EXPECT_EQ(registry.FindClass("TPingProbe"), nullptr);
}

TEST(TClassRegistryTest, GrowsLikeTheStaticList) {
  TClassRegistry registry;
  EXPECT_EQ(registry.GetCapacity(), 55);
  for (int i = 0; i < 55; ++i) registry.Register(TTask::ClassRecord());
  EXPECT_EQ(registry.GetCapacity(), 55);
  registry.Register(TTask::ClassRecord());
  EXPECT_EQ(registry.GetCapacity(), 105);
}

TEST(TClassRegistryTest, ProcessRegistryIsOne) {
  EXPECT_EQ(&GetClassRegistry(), &GetClassRegistry());
  std::unique_ptr<TObject> root(TObject::ClassRecord().create());
  EXPECT_STREQ(root->GetClassName(), "TObject");
  EXPECT_STREQ(root->GetBaseClassName(), "TObject");
  EXPECT_EQ(root->GetClassRecord(), &TObject::ClassRecord());
}

}  // namespace
}  // namespace ov
