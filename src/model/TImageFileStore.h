// TImageFileStore: the picture files of one folder whose extension is in a list (report
// images and template logos: "jpg;jpeg;png;gif;"), loaded into memory with their names, or
// only listed. A report page makes one per request. Thread-safe: the files are guarded by a
// one-slot semaphore (9000 ms wait).
#pragma once

#include <cstdint>

#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "model/TImageFile.h"
#include "platform/FileSystem.h"
#include "platform/Semaphore.h"

namespace ov {

class TImageFileStore {
 public:
  static constexpr int kLockTimeoutMs = 9000;

  // Every file access goes through `fileSystem`, which must outlive the store.
  explicit TImageFileStore(platform::FileSystem& fileSystem = platform::FileSystem::Real())
      : m_fileSystem(fileSystem) {}
  TImageFileStore(const TImageFileStore&) = delete;
  TImageFileStore& operator=(const TImageFileStore&) = delete;

  // The folder ("/" paths) and the extensions separated by ";" (null keeps the former list).
  // Without extensions the folder text is a pattern: folder, "/", file pattern ("*.png").
  void SetSource(const TString& directory, const char* extensions, bool namesOnly);

  // Replaces the held files by the folder's matches: extension by extension in the list's
  // order (without regard to case), within one in name order; only regular files whose
  // resolved path lies inside the folder. False, the files unchanged, when the lock is not
  // had in time. A file that cannot be opened throws TFile's exception (the lock released).
  bool Load();
  // Appends the name of every held file in order; false when the lock is not had in time.
  bool GetFileNames(TPtrArray<TString>& names);
  // Reads one file (unless only names are loaded) and appends it. False, appending nothing,
  // for an empty file or a path that is no regular file inside `directory`. Throws TFile's
  // exception when the file cannot be opened.
  bool LoadFile(const TString& path, const TString& name, const TString& directory);

  // REQUIRES: no Load running (the page that made the store reads it after loading).
  int GetFileCount() const { return m_files.GetCount(); }
  TRefPtr<TImageFile> GetFile(int index) const { return m_files.GetAt(index); }

 private:
  // The matches of one extension (or of the folder text's pattern), in name order.
  void LoadMatches(const TString& folder, const TString& pattern);

  platform::FileSystem& m_fileSystem;
  TString m_directory;
  TString m_extensions;
  platform::Semaphore m_lock{1, 1};
  bool m_namesOnly = false;
  TPtrArray<TRefPtr<TImageFile>> m_files;
};

}  // namespace ov
