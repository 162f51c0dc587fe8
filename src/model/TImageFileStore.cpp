#include "model/TImageFileStore.h"

#include <fnmatch.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "foundation/TFile.h"
#include "foundation/TFileKey.h"

namespace ov {

namespace {

// Holds the store's one slot for a scope; a throw on the way out gives it back.
class THeldSlot {
 public:
  explicit THeldSlot(platform::Semaphore& lock)
      : m_lock(lock),
        m_held(lock.Acquire(std::chrono::milliseconds(TImageFileStore::kLockTimeoutMs))) {}
  ~THeldSlot() {
    if (m_held) m_lock.Release();
  }
  THeldSlot(const THeldSlot&) = delete;
  THeldSlot& operator=(const THeldSlot&) = delete;
  bool IsHeld() const { return m_held; }

 private:
  platform::Semaphore& m_lock;
  bool m_held;
};

}  // namespace

void TImageFileStore::SetSource(const TString& directory, const char* extensions,
                                bool namesOnly) {
  m_directory = directory;
  if (extensions != nullptr) m_extensions = extensions;
  m_namesOnly = namesOnly;
}

bool TImageFileStore::Load() {
  THeldSlot hold(m_lock);
  if (!hold.IsHeld()) return false;
  m_files.DeleteData();
  if (!m_extensions.IsEmpty()) {
    TPtrArray<TString> extensions;
    m_extensions.MakeTokenList(&extensions, ";");
    for (const TString& extension : extensions) {
      if (extension.IsEmpty()) continue;
      LoadMatches(m_directory, "*." + extension);
    }
  } else {
    const std::string text = m_directory.Str();
    const size_t slash = text.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : text.substr(0, slash);
    const std::string pattern = slash == std::string::npos ? text : text.substr(slash + 1);
    LoadMatches(TString(folder), TString(pattern));
  }
  return true;
}

void TImageFileStore::LoadMatches(const TString& folder, const TString& pattern) {
  std::vector<std::string> names;
  // A folder that cannot be read holds no match.
  if (m_fileSystem.ListDirectory(folder.IsEmpty() ? "." : folder.Str(), names)) return;
  // readdir's order is arbitrary; the pages show the names sorted.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // As the Windows search did: the extension matches without regard to case.
    if (::fnmatch(pattern.CStr(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    const TString path((folder.IsEmpty() ? std::string() : folder.Str() + "/") + name);
    (void)LoadFile(path, TString(name), folder);
  }
}

bool TImageFileStore::GetFileNames(TPtrArray<TString>& names) {
  THeldSlot hold(m_lock);
  if (!hold.IsHeld()) return false;
  for (const TRefPtr<TImageFile>& file : m_files) names.Add(file->GetName());
  return true;
}

bool TImageFileStore::LoadFile(const TString& path, const TString& name,
                               const TString& directory) {
  // A link or a name with ".." must not bring a file from elsewhere into a page.
  std::string folder;
  std::string resolved;
  if (m_fileSystem.ResolvePath(directory.IsEmpty() ? "." : directory.Str(), folder) ||
      m_fileSystem.ResolvePath(path.Str(), resolved)) {
    return false;
  }
  if (folder != "/") folder += '/';
  if (resolved.compare(0, folder.size(), folder) != 0) return false;
  platform::FileInfo info;
  if (m_fileSystem.GetInfo(resolved, info) || !info.regular) return false;

  TRefPtr<TImageFile> file = MakeRef<TImageFile>(name, directory);
  if (!m_namesOnly) {
    // Pictures lie on disk as they are, not enciphered.
    TFile in(TFileKey::BuiltIn(), m_fileSystem);
    in.DisableEncryption();
    in.Open(TString(resolved), "rb");
    const std::int64_t length = in.GetLength();
    if (length <= 0) {
      in.Close();
      return false;
    }
    std::vector<std::uint8_t> data(static_cast<size_t>(length));
    const std::uint32_t got = in.Read(data.data(), static_cast<std::uint32_t>(data.size()));
    in.Close();
    if (got != 1) return false;
    file->SetData(std::move(data));
  }
  m_files.Add(file);
  return true;
}

}  // namespace ov
