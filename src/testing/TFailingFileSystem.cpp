#include "testing/TFailingFileSystem.h"

#include <cerrno>

namespace ov {

void TFailingFileSystem::Operation() {
  const int number = m_operations.fetch_add(1) + 1;
  if (onOperation) onOperation(number);
}

platform::Error TFailingFileSystem::CheckWrite(const std::string& path, std::size_t size) {
  Operation();
  if (!failPath.empty() && path != failPath) return FileSystem::CheckWrite(path, size);
  const int number = m_writes.fetch_add(1) + 1;
  if (failWrite.load() != 0 && number == failWrite.load()) {
    return platform::Error::FromErrno("write", path, ENOSPC);
  }
  return FileSystem::CheckWrite(path, size);
}

platform::Error TFailingFileSystem::Write(platform::File& file, const void* data,
                                          std::size_t size) {
  if (beforeWrite) beforeWrite(file.GetPath());
  return FileSystem::Write(file, data, size);
}

platform::Error TFailingFileSystem::Sync(const std::string& path) {
  Operation();
  return FileSystem::Sync(path);
}

platform::Error TFailingFileSystem::SyncDirectory(const std::string& path) {
  Operation();
  return FileSystem::SyncDirectory(path);
}

platform::Error TFailingFileSystem::Rename(const std::string& from, const std::string& to) {
  Operation();
  return FileSystem::Rename(from, to);
}

platform::Error TFailingFileSystem::Link(const std::string& from, const std::string& to) {
  Operation();
  return FileSystem::Link(from, to);
}

platform::Error TFailingFileSystem::Remove(const std::string& path) {
  Operation();
  return FileSystem::Remove(path);
}

}  // namespace ov
