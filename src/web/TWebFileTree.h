// TWebFileTree: one tree of web directories and files with its own readers-writer lock: the
// contents of www.dat (loaded once at start, read without a lock afterwards), the user area
// ("usr") or the temporary area ("tmp"). The tree owns its directories; files are shared.
// Callers of the area operations (FindTopDirectory, AddTopDirectory, MakePath) hold the
// tree's lock themselves: ReadLock for look-ups, WriteLock for changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/TReadWriteLock.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "web/TWebDirectory.h"
#include "web/TWebFile.h"
#include "foundation/FileNames.h"

namespace ov {

class TDataFile;
class TWebFileStore;

class TWebFileTree {
 public:
  // Brand logo of an installation: replaces the shipped "logo_top.gif" when at most this big.
  static constexpr std::int64_t kMaxBrandLogoSize = 524288;
  // Directories nest at most this deep in www.dat; deeper ones are skipped (a damaged file).
  static constexpr int kMaxDepth = 16;
  static constexpr std::chrono::milliseconds kLockTimeout{9000};

  // exactNames: names are compared exactly instead of ignoring case (the user area, where
  // a directory is an operator's own and operators "Bob" and "bob" must never share one).
  explicit TWebFileTree(bool exactNames = false);
  ~TWebFileTree();
  TWebFileTree(const TWebFileTree&) = delete;
  TWebFileTree& operator=(const TWebFileTree&) = delete;

  // Loads rootPath + "www.dat" into this tree; true at once when it is already loaded, false
  // after loading. A missing or damaged file leaves the tree empty or holding what could be
  // read; it never throws.
  bool Load(const TString& rootPath, TWebFileStore* store);
  bool IsLoaded() const { return m_loaded; }
  // Sets the store as the tree's context; look-ups in a tree without one find nothing.
  void Attach(TWebFileStore* store) { m_context = store; }

  // Look-up in the web tree: the language directory of the first top-level directory, the
  // path's directories below it, then the file (a directory's fallback first).
  TRefPtr<TWebFile> FindFile(std::string_view language, std::string_view path) const;

  // The first top-level directory of exactly that name; null when none.
  TWebDirectory* FindTopDirectory(std::string_view name) const;
  // Makes a directory and puts it at the front of the top-level directories.
  TWebDirectory* AddTopDirectory(const TString& name, std::uint32_t owner);
  // Walks the directories of the path (segments as written) from the start directory or
  // from the top-level directories, making every missing one; returns the last one, the
  // start directory when the path has no directory, null when the first segment names no
  // top-level directory and there is no start directory.
  TWebDirectory* MakePath(TWebDirectory* start, std::string_view path, bool inheritOwner);
  // Look-up below a directory (in an area: its top-level directory, the caller holding the
  // area's lock): the URL-decoded directories of the path, then the decoded file name,
  // looked up in the directory's fallback first. Null when anything is missing.
  TRefPtr<TWebFile> FindBelow(TWebDirectory* start, const TWebPathParts& parts) const;
  // Walks the URL-decoded directories of the path from a directory; null when one is
  // missing or names something that cannot lie inside the tree ("..", a separator).
  TWebDirectory* WalkPath(TWebDirectory* start,
                          const std::vector<std::string_view>& directories) const;

  // The sum of the sizes of all files of all directories.
  std::uint64_t GetTotalSize() const;

  int GetTopDirectoryCount() const { return static_cast<int>(m_topDirs.size()); }
  TWebDirectory* GetTopDirectoryAt(int index) const;

  bool ReadLock(std::chrono::milliseconds timeout = kLockTimeout) {
    return m_lock.ReadLock(static_cast<std::uint32_t>(timeout.count()));
  }
  void ReadUnlock() { m_lock.ReadUnlock(); }
  bool WriteLock(std::chrono::milliseconds timeout = kLockTimeout) {
    return m_lock.WriteLock(static_cast<std::uint32_t>(timeout.count()));
  }
  void WriteUnlock() { m_lock.WriteUnlock(); }

 private:
  TWebDirectory* NewDirectory(const TString& name, std::uint32_t owner);
  bool ReadDirectory(TDataFile* data, TWebDirectory* directory, int depth);
  void ReadAllFileData(const TString& path);
  void ReplaceBrandLogo(const TString& rootPath);

  bool m_exactNames;
  bool m_loaded = false;
  std::vector<TWebDirectory*> m_topDirs;
  std::vector<std::unique_ptr<TWebDirectory>> m_allDirs;
  TWebFileStore* m_context = nullptr;
  TReadWriteLock m_lock;
};

}  // namespace ov
