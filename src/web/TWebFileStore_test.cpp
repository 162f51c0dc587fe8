#include "web/TWebFileStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/TDataFile.h"
#include "foundation/TFile.h"
#include "testing/WebStoreTestFiles.h"
#include "web/TWwwPacker.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

// Writers for hand-made www.dat files, for layouts the packer never makes.
void BeginDirectory(TDataFile* data, const char* entry, const char* name) {
  data->BeginEntry(entry);
  data->GetFile()->WriteString(name);
  data->EndEntry(0, 0);
  data->BeginSubDir();
}

void WriteName(TDataFile* data, const char* name) {
  data->BeginEntry("name");
  data->GetFile()->WriteString(name);
  data->EndEntry(0, 0);
}

void WriteData(TDataFile* data, const std::string& bytes) {
  data->BeginEntry("data");
  if (!bytes.empty()) data->GetFile()->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  data->EndEntry(static_cast<std::uint32_t>(bytes.size()), 0);
}

class TWebFileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(m_dir.Path().empty()); }

  // A www.dat with the usual layout plus the odd corners of the format.
  void WriteHandMadeStore() {
    TDataFile data;
    data.Create(TString((m_dir.Path() / "www.dat").string()), 2);
    data.BeginEntry("version");  // unknown entries are skipped
    data.EndEntry(0, 0);
    BeginDirectory(&data, "directory", "/");
    BeginDirectory(&data, "Directory", "ENG");
    WriteData(&data, "before any name");  // a file with an empty name
    WriteName(&data, "login.htm");
    WriteData(&data, "login page");
    WriteName(&data, "two.dots.xsi");
    WriteData(&data, "template");
    BeginDirectory(&data, "ldirectory", "img");
    WriteName(&data, "a b.gif");
    WriteData(&data, "blank in name");
    WriteName(&data, "logo_top.gif");
    WriteData(&data, "language logo");
    data.EndSubDir();
    BeginDirectory(&data, "directory", "my dir");
    WriteName(&data, "x+y.htm");
    WriteData(&data, "plus in name");
    data.EndSubDir();
    data.EndSubDir();
    BeginDirectory(&data, "directory", "DEU");
    WriteName(&data, "nur.htm");
    WriteData(&data, "deutsch");
    data.EndSubDir();
    BeginDirectory(&data, "directory", "baseimg");
    WriteName(&data, "logo_top.gif");
    WriteData(&data, "shared logo");
    data.EndSubDir();
    data.EndSubDir();
    data.Close();
  }

  void Start() { m_store.Start(TString(m_dir.Root().c_str())); }

  TTempFolder m_dir;
  TWebFileStore m_store;
};

TEST_F(TWebFileStoreTest, WebTreeLookUps) {
  WriteHandMadeStore();
  Start();
  static const struct {
    const char* path;
    const char* language;
    const char* text;
  } kCases[] = {
      {"login.htm", "ENG", "login page"},
      {"/login.htm", "ENG", "login page"},
      {"LOGIN.HTM", "eng", "login page"},
      {"img/a%20b.gif", "ENG", "blank in name"},
      {"img/a+b.gif", "ENG", "blank in name"},
      {"%69mg/a%20b.gif", "ENG", "blank in name"},
      {"my%20dir/x%2By.htm", "ENG", "plus in name"},
      {"my+dir/x%2by.htm", "ENG", "plus in name"},
      {"my dir/x+y.htm", "ENG", "<none>"},  // "+" is a blank
      {"img/logo_top.gif", "ENG", "shared logo"},
      {"nur.htm", "ENG", "<none>"},  // only under another language
      {"nur.htm", "DEU", "deutsch"},
      {"login.htm", "FRA", "<none>"},
      {"USR/login.htm", "ENG", "<none>"},  // the user area's prefix is case-sensitive
      {"usr/login.htm", "ENG", "<none>"},
      {"img/../login.htm", "ENG", "<none>"},
      {"img/%2e%2e/login.htm", "ENG", "<none>"},
      {"../ENG/login.htm", "ENG", "<none>"},
      {"img%2f..%2flogin.htm", "ENG", "<none>"},
      {"img/", "ENG", "<none>"},  // the entry without a name is never served
      {"", "ENG", "<none>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WebFileText(m_store.Resolve(c.path, c.language)), c.text);
  }
  // The nameless entry was loaded all the same.
  TWebDirectory* eng = m_store.GetWebTree().FindTopDirectory("/")->FindSubDir("ENG");
  ASSERT_NE(eng, nullptr);
  EXPECT_EQ(eng->GetFileAt(0)->GetName(), "");
  EXPECT_EQ(WebFileText(eng->GetFileAt(0)), "before any name");
}

TEST_F(TWebFileStoreTest, ResolveReportsExtensionSizeAndArea) {
  WriteHandMadeStore();
  Start();
  static const struct {
    const char* path;
    const char* extension;
  } kCases[] = {
      {"login.htm", ".htm"}, {"two.dots.xsi", ".xsi"}, {"noext", ""}, {"a.b .gif ", ".gif"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    TString extension("stale");
    m_store.Resolve(c.path, "ENG", nullptr, &extension);
    EXPECT_EQ(extension, c.extension);
  }
  std::uint32_t size = 99;
  bool fromUser = true;
  EXPECT_TRUE(m_store.Resolve("login.htm", "ENG", &size, nullptr, "alice", &fromUser));
  EXPECT_EQ(size, 10u);
  EXPECT_FALSE(fromUser);
  EXPECT_FALSE(m_store.Resolve("missing.htm", "ENG", &size));
  EXPECT_EQ(size, 0u);
}

TEST_F(TWebFileStoreTest, UserAreaPathsWithAndWithoutLeadingSlashNameOneEntry) {
  Start();  // no www.dat: the areas work all the same
  ASSERT_TRUE(m_store.StoreUserFile("/usr/alice/reports/immediate/x.htm", "report", 6));
  TRefPtr<TWebFile> a = m_store.Resolve("usr/alice/reports/immediate/x.htm", "ENG", nullptr,
                                        nullptr, "alice");
  TRefPtr<TWebFile> b = m_store.Resolve("/usr/alice/reports/immediate/x.htm", "ENG", nullptr,
                                        nullptr, "alice");
  ASSERT_TRUE(a);
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(WebFileText(a), "report");
  EXPECT_EQ(a->GetFlags(), TWebFile::kFlagLocked);

  fs::path disk = m_dir.Path() / "reports" / "images" / "x.png";
  WriteTestFile(disk, "png bytes");
  ASSERT_TRUE(m_store.PublishDiskFile("/tmp/image/x.png", TString(disk.string().c_str())));
  TRefPtr<TWebFile> c = m_store.Resolve("tmp/image/x.png", "ENG");
  TRefPtr<TWebFile> d = m_store.Resolve("/tmp/image/x.png", "ENG");
  ASSERT_TRUE(c);
  EXPECT_EQ(c.Get(), d.Get());
  EXPECT_EQ(WebFileText(c), "png bytes");
  EXPECT_EQ(c->GetFlags(), TWebFile::kFlagLocked | TWebFile::kFlagOnDisk);
}

TEST_F(TWebFileStoreTest, UserAreaDecodesSegmentsOnce) {
  Start();
  ASSERT_TRUE(m_store.StoreUserFile("/usr/Jo Smith/my dir/r 1%.htm", "x", 1));
  static const struct {
    const char* path;
    bool found;
  } kCases[] = {
      {"usr/Jo%20Smith/my%20dir/r%201%25.htm", true},
      {"usr/Jo+Smith/my+dir/r+1%25.htm", true},
      {"usr/Jo%20Smith/my%2520dir/r%201%25.htm", false},  // decoded once, not twice
      {"usr/Jo%20Smith/MY%20DIR/r%201%25.htm", false},    // the user area compares exactly
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(bool(m_store.Resolve(c.path, "ENG", nullptr, nullptr, "Jo Smith")), c.found);
  }
}

TEST_F(TWebFileStoreTest, OperatorGetsNothingOfAnotherOperatorsFiles) {
  Start();
  ASSERT_TRUE(m_store.StoreUserFile("/usr/alice/graph1.png", "alice's chart", 13));
  ASSERT_TRUE(m_store.StoreUserFile("/usr/bob/graph1.png", "bob's chart", 11));
  static const struct {
    const char* path;
    const char* operatorName;
    const char* text;
  } kCases[] = {
      {"usr/alice/graph1.png", "alice", "alice's chart"},
      {"usr/bob/graph1.png", "bob", "bob's chart"},
      {"usr/alice/graph1.png", "bob", "<none>"},
      {"usr/alice/graph1.png", "Alice", "<none>"},
      {"usr/alice/graph1.png", "", "<none>"},  // no session
      {"usr/bob/../alice/graph1.png", "bob", "<none>"},
      {"usr/bob/%2e%2e/alice/graph1.png", "bob", "<none>"},
      {"usr/bob%2f..%2falice/graph1.png", "bob", "<none>"},
      {"usr/bob/..\\alice\\graph1.png", "bob", "<none>"},
      {"usr//alice/graph1.png", "bob", "<none>"},
      {"usr/graph1.png", "bob", "<none>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.path) + " as " + c.operatorName);
    bool fromUser = false;
    EXPECT_EQ(WebFileText(m_store.Resolve(c.path, "ENG", nullptr, nullptr, c.operatorName, &fromUser)),
              c.text);
    EXPECT_TRUE(fromUser);
  }
}

TEST_F(TWebFileStoreTest, BrandLogoReplacesTheShippedOneUpToItsLimit) {
  static const struct {
    std::int64_t size;
    bool replaced;
  } kCases[] = {
      {TWebFileTree::kMaxBrandLogoSize - 1, true},
      {TWebFileTree::kMaxBrandLogoSize, true},
      {TWebFileTree::kMaxBrandLogoSize + 1, false},
  };
  WriteHandMadeStore();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    WriteTestFile(m_dir.Path() / "brand" / "logo_top.gif", std::string(static_cast<size_t>(c.size), 'L'));
    TWebFileStore store;
    store.Start(TString(m_dir.Root().c_str()));
    std::uint32_t size = 0;
    TRefPtr<TWebFile> logo = store.Resolve("img/logo_top.gif", "ENG", &size);
    ASSERT_TRUE(logo);
    EXPECT_EQ(size, c.replaced ? static_cast<std::uint32_t>(c.size) : 11u);
    EXPECT_EQ(WebFileText(logo) == "shared logo", !c.replaced);
  }
}

TEST_F(TWebFileStoreTest, TemporaryDiskFilesAreLoadedBelowTheirLimit) {
  Start();
  std::vector<std::string> logged;
  m_store.SetLog([&logged](const TString& text) { logged.push_back(text.Str()); });
  static const struct {
    const char* name;
    std::int64_t size;
    bool loaded;
  } kCases[] = {
      {"under.png", TWebFile::kMaxDiskFileSize - 1, true},
      {"at.png", TWebFile::kMaxDiskFileSize, false},
      {"over.png", TWebFile::kMaxDiskFileSize + 1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::path disk = m_dir.Path() / c.name;
    WriteTestFile(disk, std::string(static_cast<size_t>(c.size), 'D'));
    ASSERT_TRUE(m_store.PublishDiskFile(std::string("/tmp/image/") + c.name,
                                        TString(disk.string().c_str())));
    std::uint32_t size = 7;
    TRefPtr<TWebFile> file = m_store.Resolve(std::string("tmp/image/") + c.name, "ENG", &size);
    ASSERT_TRUE(file);  // returned in either case
    EXPECT_EQ(file->HasData(), c.loaded);
    EXPECT_EQ(size, c.loaded ? static_cast<std::uint32_t>(c.size) : 0u);
  }
  EXPECT_TRUE(logged.empty());

  // A published file that has gone is logged and still returned, without data.
  ASSERT_TRUE(m_store.PublishDiskFile("/tmp/logo/gone.gif",
                                      TString((m_dir.Path() / "gone.gif").string().c_str())));
  TRefPtr<TWebFile> gone = m_store.Resolve("tmp/logo/gone.gif", "ENG");
  ASSERT_TRUE(gone);
  EXPECT_FALSE(gone->HasData());
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "Failed to load file data from disk");
}

TEST_F(TWebFileStoreTest, AreasAreMadeOnceAndCountedInMemoryUsage) {
  WriteHandMadeStore();
  Start();
  EXPECT_TRUE(m_store.InitUserAreas());
  EXPECT_NE(m_store.GetUserArea().FindTopDirectory("usr"), nullptr);
  EXPECT_NE(m_store.GetTemporaryArea().FindTopDirectory("tmp"), nullptr);
  const std::uint64_t before = m_store.GetMemoryUsage();
  EXPECT_EQ(before, 15u + 10 + 8 + 13 + 13 + 12 + 7 + 11);
  ASSERT_TRUE(m_store.StoreUserFile("/usr/alice/a.bin", "12345", 5));
  EXPECT_EQ(m_store.GetMemoryUsage(), before + 5);
}

TEST_F(TWebFileStoreTest, WwwDatTimeIsTheFilesModificationTime) {
  WriteHandMadeStore();
  Start();
  const auto expected = std::chrono::system_clock::now() - std::chrono::hours(3);
  const auto stamp = std::chrono::time_point_cast<std::chrono::seconds>(expected);
  fs::last_write_time(m_dir.Path() / "www.dat",
                      std::chrono::file_clock::from_sys(stamp));
  EXPECT_EQ(std::chrono::time_point_cast<std::chrono::seconds>(m_store.GetWwwDatTime()), stamp);
}

TEST_F(TWebFileStoreTest, WebServerStartLoadsTheStore) {
  WriteHandMadeStore();
  THttpFileStore* server = &m_store;
  server->Load(m_dir.Path().string());  // without the trailing separator
  EXPECT_EQ(m_store.GetRootPath(), m_dir.Root().c_str());
  EXPECT_EQ(WebFileText(m_store.Resolve("login.htm", "ENG")), "login page");
  EXPECT_GT(server->GetWwwDatTime(), std::chrono::system_clock::time_point());
}

TEST_F(TWebFileStoreTest, MissingWwwDatLeavesAnEmptyWebTree) {
  Start();
  EXPECT_TRUE(m_store.GetWebTree().IsLoaded());
  EXPECT_FALSE(m_store.Resolve("login.htm", "ENG"));
  EXPECT_EQ(m_store.GetWwwDatTime(), std::chrono::system_clock::time_point());
}

// A damaged www.dat loads what it can and never crashes (the suite runs under the
// address and undefined-behaviour sanitizers).
TEST_F(TWebFileStoreTest, DamagedWwwDatNeverCrashes) {
  // A small tree of the shapes the shipped one has (nested folders, a page, a template, an
  // image, a document): every byte of its records and blocks is within the flips' reach,
  // and each of the ~800 loads stays cheap. The wwwdat fuzz target covers arbitrary bytes.
  const fs::path www = m_dir.Path() / "packed";
  WriteTestFile(www / "login.htm", "<html><body><form>login</form></body></html>\n");
  WriteTestFile(www / "message_ok.xsi", "<p><!--#VALUE message--></p>\n");
  WriteTestFile(www / "img" / "sym_on.gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00", 12) +
                                               std::string(200, '\x7f'));
  WriteTestFile(www / "doc" / "x.htm",
                "<html><head><title>Alarms</title></head><body><p>An agent in alarm state "
                "escalates through its action list.</p></body></html>\n");
  WriteTestFile(www / "shared" / "ov.css", std::string(3000, 'a') + "\n");
  std::string error;
  ASSERT_TRUE(TWwwPacker::Pack(www, m_dir.Path() / "good.dat", &error)) << error;
  const std::string good = ReadTestFile(m_dir.Path() / "good.dat");
  ASSERT_GT(good.size(), 1000u);

  auto load = [this](const std::string& bytes) {
    WriteTestFile(m_dir.Path() / "www.dat", bytes);
    TWebFileStore store;
    store.Start(TString(m_dir.Root().c_str()));
    for (const char* path : {"login.htm", "img/sym_on.gif", "message_ok.xsi", "doc/x.htm"}) {
      TRefPtr<TWebFile> file = store.Resolve(path, "ENG");
      if (file && file->HasData()) {
        EXPECT_LE(file->GetSize(), bytes.size());
      }
    }
    TPtrArray<TString> names, titles, snippets;
    store.SearchDocuments("ENG", "alarm", true, false, &names, &titles, &snippets);
    return store.GetMemoryUsage();
  };

  EXPECT_GT(load(good), 0u);
  // Truncated: at record and block boundaries and between them.
  for (size_t length : {size_t{0}, size_t{7}, size_t{32}, size_t{47}, size_t{48}, size_t{49},
                        good.size() / 3, good.size() / 2, good.size() - 48, good.size() - 1}) {
    SCOPED_TRACE("truncated to " + std::to_string(length));
    load(good.substr(0, length));
  }
  // One bit flipped, across the data and the record tree at the end.
  for (size_t at = 0; at < good.size(); at += 1 + good.size() / 400) {
    for (int bit : {0, 7}) {
      SCOPED_TRACE("bit " + std::to_string(bit) + " at " + std::to_string(at));
      std::string damaged = good;
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
      // No load may hold more than the file itself.
      EXPECT_LE(load(damaged), damaged.size());
    }
  }
}

TEST_F(TWebFileStoreTest, DocumentSearchAllWordsAndAnyWord) {
  const fs::path www = m_dir.Path() / "www";
  WriteTestFile(www / "doc" / "alarms.htm",
                "<html><head><title>Alarms</title></head><body>\n"
                "<p>When an agent fails twice, it enters alarm state and the action list "
                "escalates.</p></body></html>");
  WriteTestFile(www / "doc" / "reports.htm",
                "<html><head><title>Reports</title></head><body>\n"
                "<p>Reports draw charts of every agent.</p><img alt=\"alarm\" src=\"x.gif\">"
                "</body></html>");
  WriteTestFile(www / "doc" / "toc.htm", "<title>Contents</title><p>agent alarm charts</p>");
  WriteTestFile(www / "doc" / "tabs.htm", "<p>agent alarm charts</p>");
  WriteTestFile(www / "doc" / "notes.txt", "agent alarm charts");
  std::string error;
  ASSERT_TRUE(TWwwPacker::Pack(www, m_dir.Path() / "www.dat", &error)) << error;
  Start();

  static const struct {
    const char* words;
    bool anyWord;
    bool wholeWords;
    const char* names;
  } kCases[] = {
      {"agent alarm", false, false, "alarms.htm;"},           // alarm in reports.htm is in a tag
      {"agent alarm", true, false, "alarms.htm;reports.htm;"},
      {"charts", true, false, "reports.htm;"},
      {"alarm charts", false, false, ""},
      {"alarm charts", true, false, "alarms.htm;reports.htm;"},
      {"escalate", false, false, "alarms.htm;"},
      {"escalate", false, true, ""},                          // only part of a word
      {"escalates", false, true, "alarms.htm;"},
      {"Agent", true, false, ""},                             // case-sensitive
      {"title", true, false, ""},                             // inside tags only
      {"  ", true, false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.words) + (c.anyWord ? " any" : " all") +
                 (c.wholeWords ? " whole" : ""));
    TPtrArray<TString> names, titles, snippets;
    m_store.SearchDocuments("ENG", c.words, c.anyWord, c.wholeWords, &names, &titles, &snippets);
    std::string joined;
    for (int i = 0; i < names.GetCount(); ++i) joined += names[i].Str() + ";";
    EXPECT_EQ(joined, c.names);
    EXPECT_EQ(titles.GetCount(), names.GetCount());
    EXPECT_EQ(snippets.GetCount(), names.GetCount());
  }

  TPtrArray<TString> names, titles, snippets;
  m_store.SearchDocuments("ENG", "agent charts", false, true, &names, &titles, &snippets);
  ASSERT_EQ(names.GetCount(), 1);
  EXPECT_EQ(titles[0], "Reports");
  EXPECT_EQ(snippets[0], "...Reports draw <b>charts</b> of every <b>agent</b>....");

  m_store.SearchDocuments("DEU", "agent", true, false, &names, &titles, &snippets);
  EXPECT_EQ(names.GetCount(), 1);  // nothing added for a language without documents
}

TEST_F(TWebFileStoreTest, ConcurrentLookUpsAndStores) {
  WriteHandMadeStore();
  Start();
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t, &failed] {
      const std::string op = "op" + std::to_string(t);
      for (int i = 0; i < 200; ++i) {
        const std::string body = "chart " + std::to_string(i);
        if (!m_store.StoreUserFile("/usr/" + op + "/graph.png", body.data(),
                                   static_cast<std::uint32_t>(body.size()))) {
          failed = true;
        }
        TRefPtr<TWebFile> mine = m_store.Resolve("usr/" + op + "/graph.png", "ENG", nullptr,
                                                 nullptr, op);
        auto content = mine ? mine->GetContent() : nullptr;
        if (!content || content->rfind("chart ", 0) != 0) failed = true;
        if (WebFileText(m_store.Resolve("login.htm", "ENG")) != "login page") failed = true;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(failed);
}

}  // namespace
}  // namespace ov
