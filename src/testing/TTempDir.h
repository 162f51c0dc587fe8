// Test helper: a fresh folder under the system's temporary folder, removed with everything in
// it when the object goes. Optionally made the current directory for its lifetime (the
// server's root folder is the current directory). One thread.
#pragma once

#include <string>

namespace ov {

class TTempDir {
 public:
  // REQUIRES: when enter is true, no other thread of the test depends on the current
  // directory.
  explicit TTempDir(bool enter = false);
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  // The folder, without a trailing "/".
  const std::string& Path() const { return m_path; }
  // Path() + "/" + name.
  std::string File(const std::string& name) const;

 private:
  std::string m_path;
  std::string m_previousDir;
};

}  // namespace ov
