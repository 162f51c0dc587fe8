#include "web/TWebFileTree.h"

#include <exception>

#include "foundation/AsciiCase.h"
#include "foundation/Escaping.h"
#include "foundation/FileNames.h"
#include "foundation/TDataFile.h"
#include "foundation/TFile.h"

namespace ov {

TWebFileTree::TWebFileTree(bool exactNames) : m_exactNames(exactNames) {}

TWebFileTree::~TWebFileTree() = default;

TWebDirectory* TWebFileTree::NewDirectory(const TString& name, std::uint32_t owner) {
  m_allDirs.push_back(std::make_unique<TWebDirectory>(name, owner, m_exactNames));
  return m_allDirs.back().get();
}

bool TWebFileTree::Load(const TString& rootPath, TWebFileStore* store) {
  m_context = store;
  if (m_loaded) return true;
  const TString path = rootPath + "www.dat";
  try {
    // www.dat ships with the program, so it is always read with the built-in key.
    TDataFile data;
    data.Open(path);
    for (;;) {
      const TString name = data.GetNext();
      if (name.IsEmpty()) break;
      if (FoldCase(name.View()) != "directory") continue;
      TWebDirectory* directory = NewDirectory(TString(), 0);
      m_topDirs.push_back(directory);
      ReadDirectory(&data, directory, 1);
    }
  } catch (const std::exception&) {
    // A damaged file: keep what was read so far.
  }
  if (!m_topDirs.empty()) {
    ReadAllFileData(path);
    TWebDirectory* root = m_topDirs.front();
    TWebDirectory* baseImages = root->FindSubDir("baseimg");
    if (baseImages != nullptr) {
      for (int i = 0; i < root->GetSubDirCount(); ++i) {
        TWebDirectory* language = root->GetSubDirAt(i);
        if (language->GetName() == baseImages->GetName()) continue;
        TWebDirectory* images = language->FindSubDir("img");
        if (images != nullptr) images->SetFallback(baseImages);
      }
    }
  }
  m_loaded = true;
  ReplaceBrandLogo(rootPath);
  return false;
}

// The data file stands at the directory's entry; its data is the directory's name and its
// sub-directory the contents.
bool TWebFileTree::ReadDirectory(TDataFile* data, TWebDirectory* directory, int depth) {
  TString name;
  data->GetFile()->ReadString(&name);
  if (!data->GetSubDir()) return false;
  directory->SetName(name);
  TString pendingName;
  for (;;) {
    const TString entry = data->GetNext();
    if (entry.IsEmpty()) break;
    const std::string kind = FoldCase(entry.View());
    if (kind == "directory" || kind == "ldirectory") {
      if (depth >= kMaxDepth) continue;
      TWebDirectory* child = NewDirectory(TString(), 0);
      directory->AddSubDir(child);
      ReadDirectory(data, child, depth + 1);
    } else if (kind == "name") {
      data->GetFile()->ReadString(&pendingName);
    } else if (kind == "data") {
      const std::int64_t offset = data->GetFile()->Tell();
      if (offset < 0 || offset > UINT32_MAX) continue;
      directory->AddFile(MakeRef<TWebFile>(pendingName, static_cast<std::uint32_t>(offset),
                                           data->GetUserA()));
    }
  }
  return data->GetParent();
}

void TWebFileTree::ReadAllFileData(const TString& path) {
  // Depth first, the files of a directory before its sub-directories.
  auto forEachFile = [this](auto&& visit) {
    std::vector<TWebDirectory*> pending{m_topDirs.front()};
    while (!pending.empty()) {
      TWebDirectory* directory = pending.back();
      pending.pop_back();
      for (int i = 0; i < directory->GetFileCount(); ++i) visit(directory->GetFileAt(i).Get());
      for (int i = directory->GetSubDirCount() - 1; i >= 0; --i) {
        pending.push_back(directory->GetSubDirAt(i));
      }
    }
  };
  try {
    TFile file;
    file.Open(path, "rb");
    const std::int64_t length = file.GetLength();
    // Honest entries never share bytes, so together they hold at most the file's length; a
    // damaged file whose records all claim the whole file must not multiply its size in
    // memory.
    std::int64_t budget = length;
    forEachFile([&](TWebFile* entry) {
      const std::int64_t size = entry->GetSize();
      // An entry that cannot be read keeps no data and no size (so that nobody announces
      // bytes it cannot send); the others are still loaded.
      if (size <= budget && entry->ReadFileData(&file, length)) {
        budget -= size;
      } else {
        entry->FreeData();
      }
    });
  } catch (const std::exception&) {
    // Unreadable www.dat: the entries that were not read keep no data and no size.
    forEachFile([](TWebFile* entry) {
      if (!entry->HasData()) entry->FreeData();
    });
  }
}

void TWebFileTree::ReplaceBrandLogo(const TString& rootPath) {
  TWebDirectory* root = FindTopDirectory("/");
  TWebDirectory* baseImages = root != nullptr ? root->FindSubDir("baseimg") : nullptr;
  TRefPtr<TWebFile> logo = baseImages != nullptr ? baseImages->FindFile("logo_top.gif") : nullptr;
  if (!logo) return;
  const TString diskPath = rootPath + "/brand/logo_top.gif";
  if (!TFile::Exists(diskPath)) return;
  try {
    TFile file;
    file.DisableEncryption();
    file.Open(diskPath, "rb");
    const std::int64_t length = file.GetLength();
    if (length > kMaxBrandLogoSize) return;
    std::string bytes(static_cast<size_t>(length), '\0');
    if (length > 0 && file.Read(bytes.data(), static_cast<std::uint32_t>(length)) != 1) return;
    logo->SetData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  } catch (const std::exception&) {
    // An unreadable brand logo leaves the shipped one.
  }
}

TRefPtr<TWebFile> TWebFileTree::FindFile(std::string_view language, std::string_view path) const {
  if (m_topDirs.empty() || m_context == nullptr) return nullptr;
  return FindBelow(m_topDirs.front()->FindSubDir(language), SplitWebPath(path));
}

TRefPtr<TWebFile> TWebFileTree::FindBelow(TWebDirectory* start, const TWebPathParts& parts) const {
  TWebDirectory* directory = WalkPath(start, parts.directories);
  if (directory == nullptr) return nullptr;
  const TString name = UrlDecode(parts.fileName);
  if (!IsSafeWebName(name.View())) return nullptr;
  if (directory->GetFallback() != nullptr) {
    TRefPtr<TWebFile> shared = directory->GetFallback()->FindFile(name.View());
    if (shared) return shared;
  }
  return directory->FindFile(name.View());
}

TWebDirectory* TWebFileTree::WalkPath(TWebDirectory* start,
                                      const std::vector<std::string_view>& directories) const {
  TWebDirectory* current = start;
  for (std::string_view segment : directories) {
    if (current == nullptr) return nullptr;
    // Each segment is decoded exactly once, here; the decoded name is only ever compared
    // with the names in the tree, and names that could climb out of it are refused.
    const TString name = UrlDecode(segment);
    if (!IsSafeWebName(name.View())) return nullptr;
    current = current->FindSubDir(name.View());
  }
  return current;
}

TWebDirectory* TWebFileTree::FindTopDirectory(std::string_view name) const {
  for (TWebDirectory* directory : m_topDirs) {
    if (directory->GetName().View() == name) return directory;
  }
  return nullptr;
}

TWebDirectory* TWebFileTree::AddTopDirectory(const TString& name, std::uint32_t owner) {
  TWebDirectory* directory = NewDirectory(name, owner);
  m_topDirs.insert(m_topDirs.begin(), directory);
  return directory;
}

TWebDirectory* TWebFileTree::MakePath(TWebDirectory* start, std::string_view path,
                                      bool inheritOwner) {
  const std::uint32_t owner = start != nullptr ? start->GetOwner() : 0;
  TWebDirectory* current = start;
  for (std::string_view segment : SplitWebPath(path).directories) {
    TWebDirectory* next =
        current != nullptr ? current->FindSubDir(segment) : FindTopDirectory(segment);
    if (next == nullptr) {
      if (current == nullptr) return nullptr;
      next = NewDirectory(TString(segment), inheritOwner ? owner : 0);
      current->AddSubDir(next);
    }
    current = next;
  }
  return current;
}

std::uint64_t TWebFileTree::GetTotalSize() const {
  std::uint64_t total = 0;
  for (const auto& directory : m_allDirs) total += directory->GetTotalSize();
  return total;
}

TWebDirectory* TWebFileTree::GetTopDirectoryAt(int index) const {
  if (index < 0 || index >= GetTopDirectoryCount()) return nullptr;
  return m_topDirs[static_cast<size_t>(index)];
}

}  // namespace ov
