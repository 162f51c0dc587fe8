#include "web/TWebDirectory.h"

#include "foundation/AsciiCase.h"

namespace ov {

namespace {

constexpr std::chrono::milliseconds kLockTimeout{9000};

}  // namespace

TWebDirectory::TWebDirectory(const TString& name, std::uint32_t owner, bool exactNames)
    : m_name(name), m_owner(owner), m_exactNames(exactNames) {}

bool TWebDirectory::NameEquals(std::string_view a, std::string_view b) const {
  return m_exactNames ? a == b : EqualsIgnoreCase(a, b);
}

TRefPtr<TWebFile> TWebDirectory::FindFile(std::string_view name) const {
  for (int i = 0; i < m_files.GetCount(); ++i) {
    const TRefPtr<TWebFile>& file = m_files.GetAt(i);
    if (NameEquals(file->GetName().View(), name)) return file;
  }
  return nullptr;
}

TWebDirectory* TWebDirectory::FindSubDir(std::string_view name) const {
  for (TWebDirectory* directory : m_subDirs) {
    if (NameEquals(directory->GetName().View(), name)) return directory;
  }
  return nullptr;
}

void TWebDirectory::AddFile(const TRefPtr<TWebFile>& file) { m_files.Add(file); }

void TWebDirectory::AddSubDir(TWebDirectory* directory) { m_subDirs.push_back(directory); }

TRefPtr<TWebFile> TWebDirectory::GetFileAt(int index) const {
  if (index < 0 || index >= m_files.GetCount()) return nullptr;
  return m_files.GetAt(index);
}

TWebDirectory* TWebDirectory::GetSubDirAt(int index) const {
  if (index < 0 || index >= GetSubDirCount()) return nullptr;
  return m_subDirs[static_cast<size_t>(index)];
}

std::uint64_t TWebDirectory::GetTotalSize() {
  std::unique_lock<std::timed_mutex> guard(m_lock, kLockTimeout);
  if (!guard.owns_lock()) return 0;
  std::uint64_t total = 0;
  for (int i = 0; i < m_files.GetCount(); ++i) total += m_files.GetAt(i)->GetSize();
  return total;
}

}  // namespace ov
