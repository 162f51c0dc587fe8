#include "testing/TTempDir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace ov {

TTempDir::TTempDir(bool enter) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ovtest.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
  if (enter) {
    m_previousDir = std::filesystem::current_path().string();
    std::filesystem::current_path(m_path);
  }
}

TTempDir::~TTempDir() {
  std::error_code error;
  if (!m_previousDir.empty()) std::filesystem::current_path(m_previousDir, error);
  std::filesystem::remove_all(m_path, error);
}

std::string TTempDir::File(const std::string& name) const { return m_path + "/" + name; }

}  // namespace ov
