#include "web/TWebFileStore.h"

#include <ctime>
#include <string>
#include <vector>

#include "foundation/Escaping.h"
#include "foundation/FileNames.h"
#include "platform/FileSystem.h"

namespace ov {

namespace {

constexpr std::string_view kUserPrefixes[] = {"usr/", "/usr/"};
constexpr std::string_view kTemporaryPrefixes[] = {"tmp/", "/tmp/"};

// The rest of the path behind the area prefix it begins with; false when it has none.
// The prefix test is case-sensitive: "USR/x" is a path of the web tree.
bool StripAreaPrefix(std::string_view path, const std::string_view (&prefixes)[2],
                     std::string_view* rest) {
  for (std::string_view prefix : prefixes) {
    if (path.substr(0, prefix.size()) == prefix) {
      *rest = path.substr(prefix.size());
      return true;
    }
  }
  return false;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsWordStartBoundary(char c) {
  return IsBlank(c) || c == ';' || c == ',' || c == '.' || c == '>';
}

bool IsWordEndBoundary(char c) {
  return IsBlank(c) || c == ';' || c == ',' || c == '.' || c == '<';
}

// Whether position lies inside an HTML tag: after a "<" whose ">" has not come yet.
bool IsInsideTag(std::string_view text, size_t position) {
  if (position == 0) return false;
  const size_t open = text.rfind('<', position - 1);
  if (open == std::string_view::npos) return false;
  const size_t close = text.find('>', open);
  return close == std::string_view::npos || close >= position;
}

// The first occurrence of word that counts (outside tags and, for whole words, bounded);
// npos when there is none.
size_t FindCountingOccurrence(std::string_view text, std::string_view word, bool wholeWords) {
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (IsInsideTag(text, at)) continue;
    if (wholeWords) {
      const bool startOk = at == 0 || IsWordStartBoundary(text[at - 1]);
      const size_t end = at + word.size();
      const bool endOk = end == text.size() || IsWordEndBoundary(text[end]);
      if (!startOk || !endOk) continue;
    }
    return at;
  }
  return std::string_view::npos;
}

// A short piece of plain text around the position, with every word marked bold.
TString MakeSnippet(std::string_view text, size_t position,
                    const std::vector<std::string_view>& words) {
  size_t start = position;
  while (start > 0) {
    const char c = text[start - 1];
    if (c == '>') break;
    if (position - start >= 10 && (c == ' ' || c == '<')) break;
    --start;
  }
  size_t end = start;
  while (end < text.size()) {
    const char c = text[end];
    if (c == '<') break;
    if (end - start >= 50 && (c == ' ' || c == '>')) break;
    ++end;
  }
  const std::string_view piece = text.substr(start, end - start);
  // Mark first and insert afterwards, so that one word never matches inside the markup
  // added for another.
  std::vector<bool> bold(piece.size(), false);
  for (std::string_view word : words) {
    for (size_t at = piece.find(word); at != std::string_view::npos;
         at = piece.find(word, at + word.size())) {
      for (size_t i = at; i < at + word.size(); ++i) bold[i] = true;
    }
  }
  std::string snippet = "...";
  for (size_t i = 0; i < piece.size(); ++i) {
    if (bold[i] && (i == 0 || !bold[i - 1])) snippet += "<b>";
    snippet += piece[i];
    if (bold[i] && (i + 1 == piece.size() || !bold[i + 1])) snippet += "</b>";
  }
  snippet += "...";
  return TString(std::move(snippet));
}

TString GetTitle(std::string_view text) {
  const size_t open = text.find("<title>");
  if (open == std::string_view::npos) return TString();
  const size_t start = open + 7;
  const size_t close = text.find("</title>", start);
  if (close == std::string_view::npos) return TString();
  return TString(text.substr(start, close - start));
}

}  // namespace

TWebFileStore::TWebFileStore() : m_userArea(/*exactNames=*/true) {}

void TWebFileStore::Start(const TString& rootPath) {
  m_rootPath = rootPath;
  if (m_rootPath.IsEmpty() || m_rootPath.View().back() != '/') m_rootPath += "/";
  m_webTree.Load(m_rootPath, this);
  m_userArea.Attach(this);
  m_temporaryArea.Attach(this);
  InitUserAreas();
}

bool TWebFileStore::InitUserAreas() {
  if (m_userAreasReady) return true;
  if (m_userArea.WriteLock()) {
    if (m_userArea.FindTopDirectory("usr") == nullptr) m_userArea.AddTopDirectory("usr", 0);
    m_userArea.WriteUnlock();
  }
  if (m_temporaryArea.WriteLock()) {
    if (m_temporaryArea.FindTopDirectory("tmp") == nullptr) {
      m_temporaryArea.AddTopDirectory("tmp", 0);
    }
    m_temporaryArea.WriteUnlock();
  }
  m_userAreasReady = true;
  return false;
}

TRefPtr<TWebFile> TWebFileStore::Resolve(std::string_view path, std::string_view language,
                                         std::uint32_t* size, TString* extension,
                                         std::string_view userQualifier, bool* fromUserArea) {
  if (fromUserArea != nullptr) *fromUserArea = false;
  if (size != nullptr) *size = 0;
  if (extension != nullptr) {
    const size_t dot = path.rfind('.');
    *extension = dot == std::string_view::npos ? TString() : TString(TrimBlanks(path.substr(dot)));
  }
  std::string_view rest;
  TRefPtr<TWebFile> file;
  if (StripAreaPrefix(path, kUserPrefixes, &rest)) {
    file = ResolveUserFile(rest, userQualifier);
    if (fromUserArea != nullptr) *fromUserArea = true;
  } else if (StripAreaPrefix(path, kTemporaryPrefixes, &rest)) {
    file = ResolveTemporaryFile(rest);
  } else {
    file = m_webTree.FindFile(language, path);
  }
  if (file && size != nullptr) *size = file->GetSize();
  return file;
}

TRefPtr<TWebFile> TWebFileStore::ResolveUserFile(std::string_view path,
                                                 std::string_view userQualifier) {
  // A request without a session has no operator and gets nothing of the user area.
  if (userQualifier.empty()) return nullptr;
  const TWebPathParts parts = SplitWebPath(path);
  // The first folder is the operator's own; another operator's files are never served.
  if (parts.directories.empty() || UrlDecode(parts.directories.front()).View() != userQualifier) {
    return nullptr;
  }
  if (!m_userArea.ReadLock()) return nullptr;
  TRefPtr<TWebFile> file = m_userArea.FindBelow(m_userArea.FindTopDirectory("usr"), parts);
  m_userArea.ReadUnlock();
  return file;
}

TRefPtr<TWebFile> TWebFileStore::ResolveTemporaryFile(std::string_view path) {
  // The write lock, because the look-up may load the file's data.
  if (!m_temporaryArea.WriteLock()) return nullptr;
  TRefPtr<TWebFile> file =
      m_temporaryArea.FindBelow(m_temporaryArea.FindTopDirectory("tmp"), SplitWebPath(path));
  if (!file) {
    m_temporaryArea.WriteUnlock();
    return nullptr;
  }
  const bool locked = (file->GetFlags() & TWebFile::kFlagLocked) != 0;
  if (locked && !file->Lock(TWebFileTree::kLockTimeout)) {
    m_temporaryArea.WriteUnlock();
    return nullptr;
  }
  if ((file->GetFlags() & TWebFile::kFlagOnDisk) != 0) {
    file->Touch();
    if (!file->HasData() && !file->LoadFromDisk() && m_log) {
      m_log(TString("Failed to load file data from disk"));
    }
  }
  if (locked) file->Unlock();
  m_temporaryArea.WriteUnlock();
  return file;
}

bool TWebFileStore::LoadTemplate(std::string_view path, std::string_view language,
                                 TString& text) {
  TRefPtr<TWebFile> file = Resolve(path, language);
  if (!file) return false;
  TWebFile::TScopedUse use(file.Get());
  const std::shared_ptr<const std::string> content = file->GetContent();
  if (!content) return false;
  text = TString(std::string_view(*content));
  return true;
}

bool TWebFileStore::StoreUserFile(std::string_view path, const void* bytes, std::uint32_t size) {
  std::string_view rest;
  if (!StripAreaPrefix(path, kUserPrefixes, &rest)) return false;
  const TWebPathParts parts = SplitWebPath(path);
  if (parts.fileName.empty()) return false;
  if (!m_userArea.WriteLock()) return false;
  bool stored = false;
  TWebDirectory* directory = m_userArea.MakePath(nullptr, path, false);
  if (directory != nullptr) {
    TRefPtr<TWebFile> file = directory->FindFile(parts.fileName);
    if (!file) {
      file = MakeRef<TWebFile>(TString(parts.fileName), 0, 0, TWebFile::kFlagLocked);
      directory->AddFile(file);
    }
    TWebFile::TScopedUse use(file.Get());
    stored = file->SetData(bytes, size);
  }
  m_userArea.WriteUnlock();
  return stored;
}

bool TWebFileStore::PublishDiskFile(std::string_view webPath, const TString& diskPath) {
  const TWebPathParts parts = SplitWebPath(webPath);
  if (parts.fileName.empty()) return false;
  if (!m_temporaryArea.WriteLock()) return false;
  TWebDirectory* directory = m_temporaryArea.MakePath(nullptr, webPath, false);
  if (directory != nullptr && !directory->FindFile(parts.fileName)) {
    TRefPtr<TWebFile> file = MakeRef<TWebFile>(
        TString(parts.fileName), 0, 0, TWebFile::kFlagLocked | TWebFile::kFlagOnDisk);
    file->SetDiskPath(diskPath);
    directory->AddFile(file);
  }
  m_temporaryArea.WriteUnlock();
  return directory != nullptr;
}

std::chrono::system_clock::time_point TWebFileStore::GetWwwDatTime() const {
  platform::FileInfo info;
  const TString path = m_rootPath + "www.dat";
  if (platform::FileSystem::Real().GetInfo(path.Str(), info)) {
    return std::chrono::system_clock::time_point();
  }
  return std::chrono::system_clock::from_time_t(static_cast<std::time_t>(info.modified));
}

std::uint64_t TWebFileStore::GetMemoryUsage() {
  std::uint64_t total = 0;
  for (TWebFileTree* tree : {&m_userArea, &m_temporaryArea, &m_webTree}) {
    if (!tree->ReadLock()) continue;
    total += tree->GetTotalSize();
    tree->ReadUnlock();
  }
  return total;
}

void TWebFileStore::SearchDocuments(std::string_view language, std::string_view searchText,
                                    bool anyWord, bool wholeWords, TPtrArray<TString>* names,
                                    TPtrArray<TString>* titles, TPtrArray<TString>* snippets) {
  std::vector<std::string_view> words;
  size_t start = 0;
  for (size_t i = 0; i <= searchText.size(); ++i) {
    if (i < searchText.size() && searchText[i] != ' ') continue;
    const std::string_view word = TrimBlanks(searchText.substr(start, i - start));
    if (!word.empty()) words.push_back(word);
    start = i + 1;
  }
  if (words.empty()) return;

  TWebDirectory* root = m_webTree.FindTopDirectory("/");
  TWebDirectory* languageDir = root != nullptr ? root->FindSubDir(language) : nullptr;
  TWebDirectory* docs = languageDir != nullptr ? languageDir->FindSubDir("doc") : nullptr;
  if (docs == nullptr) return;

  for (int i = 0; i < docs->GetFileCount(); ++i) {
    TRefPtr<TWebFile> document = docs->GetFileAt(i);
    document->Touch();
    const std::string_view name = document->GetName().View();
    if (name.find(".htm") == std::string_view::npos || name.find("toc") != std::string_view::npos ||
        name.find("tab") != std::string_view::npos) {
      continue;
    }
    const std::shared_ptr<const std::string> content = document->GetContent();
    if (!content) continue;
    std::string_view text(*content);
    text = text.substr(0, text.find('\0'));

    bool found = false;
    bool failed = false;
    size_t position = std::string_view::npos;
    for (std::string_view word : words) {
      const size_t at = FindCountingOccurrence(text, word, wholeWords);
      if (at == std::string_view::npos) {
        if (!anyWord) {
          failed = true;
          break;
        }
        continue;
      }
      found = true;
      position = at;
    }
    if (!found || failed) continue;
    names->Add(document->GetName());
    titles->Add(GetTitle(text));
    snippets->Add(MakeSnippet(text, position, words));
  }
}

}  // namespace ov
