// Test helpers of the web file store tests: a temporary folder that is removed with its
// contents, small file writers and a reader of a store entry's bytes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/TRefPtr.h"
#include "web/TWebFile.h"

namespace ov {

class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ov_web_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~TTempFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // The folder with a trailing "/", as the store expects its root path.
  std::string Root() const { return m_path.string() + "/"; }

 private:
  std::filesystem::path m_path;
};

inline void WriteTestFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadTestFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file's bytes as text for comparisons; "<none>" without a file, "<no data>" without bytes.
inline std::string WebFileText(const TRefPtr<TWebFile>& file) {
  if (!file) return "<none>";
  auto content = file->GetContent();
  return content ? *content : "<no data>";
}

}  // namespace ov
