#include "foundation/TRefPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/TPtrArray.h"

namespace ov {
namespace {

class TCounted : public TRefCounted {
 public:
  explicit TCounted(std::atomic<int>* deleted) : m_deleted(deleted) {}
  ~TCounted() override { m_deleted->fetch_add(1); }

 private:
  std::atomic<int>* m_deleted;
};

class TDerived : public TCounted {
 public:
  using TCounted::TCounted;
};

TEST(TRefPtrTest, HoldAndRelease) {
  std::atomic<int> deleted{0};
  auto* object = new TCounted(&deleted);
  EXPECT_EQ(object->GetRefCount(), 0);
  {
    TRefPtr<TCounted> a(object);
    EXPECT_EQ(object->GetRefCount(), 1);
    TRefPtr<TCounted> b(a);
    EXPECT_EQ(object->GetRefCount(), 2);
    TRefPtr<TCounted> c(std::move(b));
    EXPECT_EQ(object->GetRefCount(), 2);
    EXPECT_FALSE(b);
    a.Release();
    EXPECT_EQ(a.Get(), nullptr);
    a.Release();  // a released holder releases nothing
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(deleted.load(), 0);
  }
  EXPECT_EQ(deleted.load(), 1);
}

TEST(TRefPtrTest, AssignmentTakesNewBeforeReleasingOld) {
  std::atomic<int> deleted{0};
  TRefPtr<TCounted> a(new TCounted(&deleted));
  const TRefPtr<TCounted>& self = a;  // a = a written out draws clang's self-assignment warning
  a = self;
  EXPECT_EQ(a->GetRefCount(), 1);
  TRefPtr<TCounted> b(new TCounted(&deleted));
  a = b;
  EXPECT_EQ(deleted.load(), 1);
  EXPECT_EQ(b->GetRefCount(), 2);
  a = nullptr;
  EXPECT_EQ(b->GetRefCount(), 1);
  TRefPtr<TDerived> d = MakeRef<TDerived>(&deleted);
  TRefPtr<TCounted> base(d);
  EXPECT_EQ(d->GetRefCount(), 2);
  EXPECT_TRUE(base == d.Get());
}

TEST(TRefPtrTest, HoldersInArray) {
  std::atomic<int> deleted{0};
  TRefPtr<TCounted> holder(new TCounted(&deleted));
  {
    TPtrArray<TRefPtr<TCounted>> array;
    {
      TRefPtr<TCounted> copy(holder);
      array.Add(copy);
    }
    EXPECT_EQ(holder->GetRefCount(), 2);
    for (int i = 0; i < 30; ++i) array.Add(holder);  // growth moves the holders
    EXPECT_EQ(holder->GetRefCount(), 32);
    TRefPtr<TCounted> head = array.RemoveHead();
    EXPECT_EQ(holder->GetRefCount(), 32);
    array.RemoveAt(-1);
    EXPECT_EQ(holder->GetRefCount(), 31);
  }
  EXPECT_EQ(holder->GetRefCount(), 1);
  EXPECT_EQ(deleted.load(), 0);
}

TEST(TRefPtrTest, CopyOfRecordStartsWithoutReferences) {
  std::atomic<int> deleted{0};
  TRefPtr<TCounted> a(new TCounted(&deleted));
  TCounted copy(*a);
  EXPECT_EQ(copy.GetRefCount(), 0);
}

TEST(TRefPtrTest, CountingAcrossThreads) {
  std::atomic<int> deleted{0};
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  TRefPtr<TCounted> shared(new TCounted(&deleted));
  std::vector<std::thread> threads;
  std::atomic<bool> go{false};
  for (int t = 0; t < kThreads; ++t) {
    // Each thread holds its own holder; only the object is shared.
    threads.emplace_back([holder = shared, &go] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kRounds; ++i) {
        TRefPtr<TCounted> local(holder);
        TRefPtr<TCounted> other = local;
        other = nullptr;
      }
    });
  }
  EXPECT_EQ(shared->GetRefCount(), kThreads + 1);
  shared = nullptr;  // the threads now hold the last references
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(deleted.load(), 1);
}

}  // namespace
}  // namespace ov
