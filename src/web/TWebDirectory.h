// TWebDirectory: one directory node of a web file tree, owned by its tree. Holds its files
// (shared references, in the order they were added) and its sub-directories (owned by the
// tree, in the order they were read or made). Look-ups compare names ignoring case unless
// the tree asks for exact names (the user area). Not thread-safe by itself: the tree's lock
// guards its directories.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "web/TWebFile.h"

namespace ov {

class TWebDirectory {
 public:
  TWebDirectory(const TString& name, std::uint32_t owner, bool exactNames = false);
  TWebDirectory(const TWebDirectory&) = delete;
  TWebDirectory& operator=(const TWebDirectory&) = delete;

  const TString& GetName() const { return m_name; }
  void SetName(const TString& name) { m_name = name; }
  std::uint32_t GetOwner() const { return m_owner; }
  void SetOwner(std::uint32_t owner) { m_owner = owner; }

  // A directory whose files are looked up before this directory's own.
  TWebDirectory* GetFallback() const { return m_fallback; }
  void SetFallback(TWebDirectory* fallback) { m_fallback = fallback; }

  // The first file whose name equals the name (ignoring case); null when none.
  TRefPtr<TWebFile> FindFile(std::string_view name) const;
  // The first sub-directory whose name equals the name (ignoring case); null when none.
  TWebDirectory* FindSubDir(std::string_view name) const;
  void AddFile(const TRefPtr<TWebFile>& file);
  void AddSubDir(TWebDirectory* directory);

  // Null when the index is past the end.
  TRefPtr<TWebFile> GetFileAt(int index) const;
  int GetFileCount() const { return m_files.GetCount(); }
  TWebDirectory* GetSubDirAt(int index) const;
  int GetSubDirCount() const { return static_cast<int>(m_subDirs.size()); }

  // The sum of the sizes of its files; 0 when its lock is not had within 9000 ms.
  std::uint64_t GetTotalSize();

  bool NameEquals(std::string_view a, std::string_view b) const;

 private:
  TString m_name;
  std::uint32_t m_owner;
  bool m_exactNames;
  TWebDirectory* m_fallback = nullptr;
  std::vector<TWebDirectory*> m_subDirs;
  TPtrArray<TRefPtr<TWebFile>> m_files;
  std::timed_mutex m_lock;
};

}  // namespace ov
