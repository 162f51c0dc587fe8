// Test helper: the real file system with a counter on every write and every other change it
// makes, so a test can refuse the n-th write (as a full disk would) or run its own code at
// the n-th operation (the crash test ends the process there). Counters are atomic; the knobs
// are set before the code under test runs (failWrite may change while it runs).
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "platform/FileSystem.h"

namespace ov {

class TFailingFileSystem : public platform::FileSystem {
 public:
  // The write (1-based, counted over CheckWrite) that fails with ENOSPC; 0: none.
  std::atomic<int> failWrite{0};
  // When set, only writes to this file are counted, so a write of another thread (the tick's
  // backup copy) cannot take the failure meant for it.
  std::string failPath;
  // Called with the operation's number (1-based) before every write, sync, rename, link and
  // removal goes ahead.
  std::function<void(int)> onOperation;
  // Called with the file's path before every write of an open file reaches the disk (not for
  // a file held in memory), so a test can hold a writer there.
  std::function<void(const std::string& path)> beforeWrite;

  // The writes counted for failWrite.
  int GetWriteCount() const { return m_writes.load(); }
  int GetOperationCount() const { return m_operations.load(); }
  void ResetCounts() {
    m_writes.store(0);
    m_operations.store(0);
  }

  platform::Error CheckWrite(const std::string& path, std::size_t size) override;
  platform::Error Write(platform::File& file, const void* data, std::size_t size) override;
  platform::Error Sync(const std::string& path) override;
  platform::Error SyncDirectory(const std::string& path) override;
  platform::Error Rename(const std::string& from, const std::string& to) override;
  platform::Error Link(const std::string& from, const std::string& to) override;
  platform::Error Remove(const std::string& path) override;

 private:
  void Operation();

  std::atomic<int> m_writes{0};
  std::atomic<int> m_operations{0};
};

}  // namespace ov
