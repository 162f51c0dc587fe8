// TWebFileStore: every template, picture and document of the web interface (the web tree,
// loaded once from www.dat), plus the files the program makes while it runs: the user area
// ("usr/<operator>/...", an operator's own reports and charts) and the temporary area
// ("tmp/...", disk files published for reports). Owned by the web server, which also hands
// it to the template engine as its source of templates. Look-ups and additions come from
// many connection threads and the report thread at once. Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "web/TWebFile.h"
#include "web/THttpFileStore.h"
#include "foundation/TTemplateSource.h"
#include "web/TWebFileTree.h"

namespace ov {

class TWebFileStore : public THttpFileStore, public TTemplateSource {
 public:
  TWebFileStore();
  TWebFileStore(const TWebFileStore&) = delete;
  TWebFileStore& operator=(const TWebFileStore&) = delete;

  // The server's start: remembers the program directory (a trailing "/" is added when
  // missing), loads www.dat from it, attaches the store to the user area and makes the
  // areas' top-level directories. Never throws: a missing or damaged www.dat leaves the web
  // tree empty or partly filled.
  void Start(const TString& rootPath);
  // The web server's start: Start with its program directory. Never throws.
  void Load(const std::string& webRoot) override { Start(TString(webRoot)); }
  const TString& GetRootPath() const { return m_rootPath; }

  // The single entry point of request look-ups. path is the request path as received (not
  // yet URL-decoded; every segment is decoded once here). Paths beginning with "usr/" or
  // "/usr/" are files of the user area: only those below the folder of the operator named by
  // userQualifier are found, never another operator's, and nothing without an operator.
  // Paths beginning with "tmp/" or "/tmp/" are files of the temporary area; all others are
  // looked up in the web tree under the language. The size, the extension (from the last
  // "." on, "" without one) and whether the file came from the user area are reported
  // through the optional outputs.
  TRefPtr<TWebFile> Resolve(std::string_view path, std::string_view language,
                            std::uint32_t* size = nullptr, TString* extension = nullptr,
                            std::string_view userQualifier = {},
                            bool* fromUserArea = nullptr);

  // The template engine's source: the text of a template of the web tree (or the temporary
  // area), never a file of the user area.
  bool LoadTemplate(std::string_view path, std::string_view language, TString& text) override;

  // Makes the top-level directories "usr" and "tmp" of the two areas (owner 0), once; true
  // when they already existed.
  bool InitUserAreas();

  // Stores bytes as a file of the user area under a path such as
  // "/usr/<operator>/reports/immediate/report.htm", replacing a file of that name. False when
  // the area's lock is not had within 9000 ms, the path is not in the user area or there is
  // no memory.
  bool StoreUserFile(std::string_view path, const void* bytes, std::uint32_t size);
  // Publishes a disk file in the temporary area under a path such as "/tmp/image/x.png"; it is
  // loaded on its first request. An entry that already exists stays as it is.
  bool PublishDiskFile(std::string_view webPath, const TString& diskPath);

  // The modification time of www.dat (UTC); the epoch when it cannot be read.
  std::chrono::system_clock::time_point GetWwwDatTime() const override;
  // Bytes held by the three trees; a tree whose read lock is not had in 9000 ms is skipped.
  std::uint64_t GetMemoryUsage();

  // The documentation search over the language's "doc" folder: one entry per matching
  // document in each of the three lists. anyWord: a document matches when it holds one of
  // the words, else when it holds all; wholeWords: a word counts only between separators.
  // Occurrences inside HTML tags never count. The snippets are HTML: document text with the
  // words marked by <b>...</b>.
  void SearchDocuments(std::string_view language, std::string_view searchText, bool anyWord,
                       bool wholeWords, TPtrArray<TString>* names, TPtrArray<TString>* titles,
                       TPtrArray<TString>* snippets);

  // Where "Failed to load file data from disk" goes (the system log); nothing when unset.
  void SetLog(std::function<void(const TString&)> log) { m_log = std::move(log); }

  TWebFileTree& GetWebTree() { return m_webTree; }
  TWebFileTree& GetUserArea() { return m_userArea; }
  TWebFileTree& GetTemporaryArea() { return m_temporaryArea; }

 private:
  TRefPtr<TWebFile> ResolveUserFile(std::string_view path, std::string_view userQualifier);
  TRefPtr<TWebFile> ResolveTemporaryFile(std::string_view path);

  TString m_rootPath;
  bool m_userAreasReady = false;
  TWebFileTree m_userArea;
  TWebFileTree m_temporaryArea;
  TWebFileTree m_webTree;
  std::function<void(const TString&)> m_log;
};

}  // namespace ov
