// An open file of a FileSystem: the descriptor and the path its errors name. Made by
// FileSystem::Open and used through that file system's calls, so a test's file system sees
// every read and write. Move-only; closes on destruction (FileSystem::Close reports the
// close's error). Not thread-safe: a file belongs to one thread at a time.
#pragma once

#include <string>
#include <utility>

namespace ov::platform {

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept
      : m_descriptor(std::exchange(other.m_descriptor, -1)), m_path(std::move(other.m_path)) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return m_descriptor >= 0; }
  const std::string& GetPath() const { return m_path; }
  int GetDescriptor() const { return m_descriptor; }

 private:
  friend class FileSystem;
  File(int descriptor, std::string path) : m_descriptor(descriptor), m_path(std::move(path)) {}
  // Gives up the descriptor without closing it.
  int Release() { return std::exchange(m_descriptor, -1); }

  int m_descriptor = -1;
  std::string m_path;
};

}  // namespace ov::platform
