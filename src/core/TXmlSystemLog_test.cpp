#include "core/TXmlSystemLog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/TSemaphoreGuard.h"
#include "platform/ChildProcess.h"
#include "testing/TFailingFileSystem.h"
#include "testing/TFakeClock.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

// 2023-11-14 22:13:20 UTC.
constexpr std::time_t kStart = 1700000000;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> XmlFilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(dir)) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// xmllint --noout accepts the file (well-formed XML).
bool XmllintAccepts(const std::string& path) {
  const platform::Error error = platform::ChildProcess::Run({"xmllint", "--noout", path});
  if (error) ADD_FAILURE() << error.Text();
  return !error;
}

TLogEntry SystemLine(const std::string& text, int32_t group = 0) {
  TLogEntry entry;
  entry.m_kind = TLogEntry::kSystemMessage;
  entry.m_message = text.c_str();
  entry.m_operatorGroupId = group;
  return entry;
}

TLogEntry AgentLine(const std::string& text, int32_t objectId, int32_t agentId) {
  TLogEntry entry;
  entry.m_kind = TLogEntry::kAgentMessage;
  entry.m_networkName = "LAN";
  entry.m_objectName = "router";
  entry.m_objectAddress = "10.0.0.1";
  entry.m_agentName = "ping";
  entry.m_message = text.c_str();
  entry.m_objectId = objectId;
  entry.m_agentId = agentId;
  return entry;
}

std::vector<std::string> Messages(const TXmlSystemLog::TEntryList& list) {
  std::vector<std::string> messages;
  for (const auto& entry : list) messages.push_back(entry->m_message.Str());
  return messages;
}

class TXmlSystemLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    ASSERT_FALSE(m_dir.Path().empty());
  }

  std::string LogDir() const { return m_dir.File("logs"); }
  std::string Current() const { return LogDir() + "/systemlog.xml"; }

  TTempDir m_dir;
  TFakeClock m_clock{kStart};
};

TEST_F(TXmlSystemLogTest, FirstFlushOnlyStartsTheInterval) {
  TXmlSystemLog log(60, TString(LogDir()), m_clock);
  log.Add(SystemLine("started"));
  log.Flush(false);
  EXPECT_FALSE(Exists(Current()));
  m_clock.Advance(60);
  log.Flush(false);  // not later than the interval
  EXPECT_FALSE(Exists(Current()));
  m_clock.Advance(1);
  log.Flush(false);
  ASSERT_TRUE(Exists(Current()));
  EXPECT_NE(ReadText(Current()).find("<MESSAGE>started</MESSAGE>"), std::string::npos);
  EXPECT_EQ(log.GetPendingCount(), 0u);
  // The interval starts again from this flush.
  log.Add(SystemLine("later"));
  m_clock.Advance(60);
  log.Flush(false);
  EXPECT_EQ(log.GetPendingCount(), 1u);
}

TEST_F(TXmlSystemLogTest, NewFileHasHeaderEntryAndClosingLine) {
  TXmlSystemLog log(60, TString(LogDir()), m_clock);
  log.Add(AgentLine("Agent failed", 12, 34));
  log.Flush(true);
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
      "<?xml-stylesheet type=\"text/xsl\" href=\"systemlog.xsl\"?>\r\n"
      "<TAVRIXLOG>\r\n"
      "\t<LOGITEM>\r\n"
      "\t\t<TIME><YEAR>2023</YEAR><MONTH>11</MONTH><DAY>14</DAY><HOUR>22</HOUR><MINUTE>13"
      "</MINUTE><SECOND>20</SECOND></TIME>\r\n"
      "\t\t<NETWORK>LAN</NETWORK>\r\n"
      "\t\t<OBJECTNAME>router</OBJECTNAME>\r\n"
      "\t\t<OBJECTID>12</OBJECTID>\r\n"
      "\t\t<OBJECTDESTINATION>10.0.0.1</OBJECTDESTINATION>\r\n"
      "\t\t<AGENTNAME>ping</AGENTNAME>\r\n"
      "\t\t<AGENTID>34</AGENTID>\r\n"
      "\t\t<MESSAGE>Agent failed</MESSAGE>\r\n"
      "\t</LOGITEM>\r\n"
      "</TAVRIXLOG>\r\n";
  EXPECT_EQ(ReadText(Current()), expected);
  EXPECT_TRUE(XmllintAccepts(Current()));
}

TEST_F(TXmlSystemLogTest, AppendingKeepsTheFileWellFormed) {
  TXmlSystemLog log(60, TString(LogDir()), m_clock);
  log.Add(SystemLine("one"));
  log.Flush(true);
  log.Add(SystemLine("two"));
  log.Add(SystemLine("three"));
  log.Flush(true);
  const std::string text = ReadText(Current());
  EXPECT_EQ(text.find("<TAVRIXLOG>"), text.rfind("<TAVRIXLOG>"));
  EXPECT_LT(text.find("one"), text.find("two"));
  EXPECT_LT(text.find("two"), text.find("three"));
  EXPECT_EQ(text.substr(text.size() - 14), "</TAVRIXLOG>\r\n");
  EXPECT_TRUE(XmllintAccepts(Current()));
}

TEST_F(TXmlSystemLogTest, FlushWithNothingPendingLeavesTheFileUnchanged) {
  TXmlSystemLog log(60, TString(LogDir()), m_clock);
  log.Add(SystemLine("only line"));
  log.Flush(true);
  const std::string before = ReadText(Current());
  m_clock.Advance(3600);
  log.Flush(true);
  EXPECT_EQ(ReadText(Current()), before);
}

TEST_F(TXmlSystemLogTest, RotatesJustAboveTenMiBWithTheDatedName) {
  static const struct {
    int64_t size;
    bool rotated;
  } kCases[] = {{10485760, false}, {10485761, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    std::filesystem::remove_all(LogDir());
    std::filesystem::create_directories(LogDir());
    // A valid log of exactly the given size; a flush with nothing pending keeps the size.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<TAVRIXLOG>\r\n";
    const std::string tail = "</TAVRIXLOG>\r\n";
    WriteText(
        Current(),
        head + std::string(static_cast<size_t>(c.size) - head.size() - tail.size(), ' ') + tail);
    TXmlSystemLog log(60, TString(LogDir()), m_clock);
    log.Flush(true);
    const std::string rotatedName = LogDir() + "/systemlog_20231114_221320.xml";
    EXPECT_EQ(Exists(rotatedName), c.rotated);
    EXPECT_EQ(Exists(Current()), !c.rotated);
    if (c.rotated) {
      EXPECT_EQ(std::filesystem::file_size(rotatedName), static_cast<uintmax_t>(c.size));
      // The next flush starts a new file with the header.
      log.Add(SystemLine("fresh"));
      m_clock.Advance(61);
      log.Flush(false);
      const std::string text = ReadText(Current());
      EXPECT_EQ(text.rfind("<?xml version", 0), 0u);
      EXPECT_NE(text.find("fresh"), std::string::npos);
      m_clock.Set(kStart);
    }
  }
}

TEST_F(TXmlSystemLogTest, RecentListKeepsTheLastHundredLines) {
  TXmlSystemLog log(60, TString(LogDir()), m_clock);
  for (int i = 1; i <= 101; ++i) log.Add(SystemLine("line " + std::to_string(i)));
  TSemaphoreGuard lock(log.GetLock());
  const auto& recent = log.GetRecentEntries();
  ASSERT_EQ(recent.GetCount(), 100);
  EXPECT_EQ(recent.GetAt(0)->m_message, "line 2");
  EXPECT_EQ(recent.GetAt(99)->m_message, "line 101");
}

TEST_F(TXmlSystemLogTest, PendingListIsBoundedAndTheDropIsLoggedOnce) {
  TXmlSystemLog log(60, TString(LogDir()), m_clock);
  log.SetPendingLimit(5);
  // A folder where the file should be makes every write fail.
  std::filesystem::create_directories(Current());
  for (int i = 1; i <= 8; ++i) log.Add(SystemLine("line " + std::to_string(i)));
  log.Flush(true);
  EXPECT_EQ(log.GetPendingCount(), 5u);
  std::filesystem::remove(Current());
  log.Flush(true);
  EXPECT_EQ(log.GetPendingCount(), 0u);
  TXmlSystemLog::TEntryList found;
  ASSERT_TRUE(log.Search(&found, "2023-11-14 00:00:00", "2023-11-15 00:00:00", nullptr, nullptr,
                         nullptr, nullptr));
  EXPECT_EQ(Messages(found),
            (std::vector<std::string>{
                "3 log lines were dropped because the system log could not be written", "line 4",
                "line 5", "line 6", "line 7", "line 8"}));
  log.Add(SystemLine("after"));
  log.Flush(true);
  const std::string text = ReadText(Current());
  EXPECT_EQ(text.find("dropped"), text.rfind("dropped"));
}

TEST_F(TXmlSystemLogTest, FailedWriteKeepsTheFileWellFormedAndTheLinesQueued) {
  TXmlSystemLog log(60, TString(LogDir()), m_clock);
  log.Add(SystemLine("first"));
  log.Flush(true);
  const std::string before = ReadText(Current());
  // A disk that fills in the middle of the write: the file size limit stops it part-way.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit limited = saved;
  limited.rlim_cur = before.size() + 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  for (int i = 0; i < 20; ++i) log.Add(SystemLine("queued " + std::to_string(i)));
  log.Flush(true);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(ReadText(Current()), before);
  EXPECT_EQ(log.GetPendingCount(), 20u);
  log.Flush(true);
  EXPECT_EQ(log.GetPendingCount(), 0u);
  const std::string text = ReadText(Current());
  EXPECT_EQ(text.find("queued 0<"), text.rfind("queued 0<"));
  EXPECT_NE(text.find("queued 19<"), std::string::npos);
  EXPECT_TRUE(XmllintAccepts(Current()));
}

TEST_F(TXmlSystemLogTest, AWriteTheFileSystemRefusesKeepsTheFileAndTheLinesQueued) {
  TFailingFileSystem fileSystem;
  TXmlSystemLog log(60, TString(LogDir()), m_clock);
  log.SetFileSystem(fileSystem);
  log.Add(SystemLine("first"));
  log.Flush(true);
  const std::string before = ReadText(Current());
  fileSystem.ResetCounts();
  fileSystem.failWrite = 1;
  for (int i = 0; i < 3; ++i) log.Add(SystemLine("queued " + std::to_string(i)));
  log.Flush(true);
  // The refused write, then the closing line put back.
  EXPECT_EQ(2, fileSystem.GetWriteCount());
  EXPECT_EQ(ReadText(Current()), before);
  EXPECT_EQ(log.GetPendingCount(), 3u);

  fileSystem.failWrite = 0;
  log.Flush(true);
  EXPECT_EQ(log.GetPendingCount(), 0u);
  EXPECT_NE(ReadText(Current()).find("queued 2<"), std::string::npos);
  EXPECT_TRUE(XmllintAccepts(Current()));
}

TEST_F(TXmlSystemLogTest, FileCutInsideAnEntryIsMovedAsideAndANewOneStarted) {
  TXmlSystemLog log(60, TString(LogDir()), m_clock);
  log.Add(SystemLine("before the crash"));
  log.Add(SystemLine("cut short"));
  log.Flush(true);
  std::string text = ReadText(Current());
  const size_t cut = text.find("cut sh");
  ASSERT_NE(cut, std::string::npos);
  text.resize(cut);
  WriteText(Current(), text);

  m_clock.Advance(120);
  log.Add(SystemLine("after the crash"));
  log.Flush(true);
  const std::string damaged = LogDir() + "/systemlog_20231114_221520.xml";
  ASSERT_TRUE(Exists(damaged));
  EXPECT_EQ(ReadText(damaged), text);
  EXPECT_TRUE(XmllintAccepts(Current()));
  const std::string fresh = ReadText(Current());
  EXPECT_NE(fresh.find("after the crash"), std::string::npos);
  EXPECT_EQ(fresh.find("before the crash"), std::string::npos);

  // The damaged file is still searched; its last item ends with the file.
  TXmlSystemLog::TEntryList found;
  ASSERT_TRUE(log.Search(&found, "2023-11-14 00:00:00", "2023-11-15 00:00:00", nullptr, nullptr,
                         nullptr, nullptr));
  EXPECT_EQ(Messages(found), (std::vector<std::string>{"before the crash", "", "after the crash"}));
}

TEST_F(TXmlSystemLogTest, TwoMovesInOneSecondKeepBothFiles) {
  TXmlSystemLog log(60, TString(LogDir()), m_clock);
  log.SetRotateSize(1);
  std::filesystem::create_directories(LogDir());
  WriteText(Current(), "<?xml version=\"1.0\"?>\r\n<TAVRIXLOG>\r\n\t<LOGITEM>\r\n");
  log.Add(SystemLine("new"));
  log.Flush(true);  // moves the damaged file, writes, then rotates the new one
  EXPECT_EQ(XmlFilesIn(LogDir()), (std::vector<std::string>{"systemlog_20231114_221320.xml",
                                                            "systemlog_20231114_221320_2.xml"}));
  EXPECT_NE(ReadText(LogDir() + "/systemlog_20231114_221320_2.xml").find("new"), std::string::npos);
}

TEST_F(TXmlSystemLogTest, SearchesReadRotatedFilesInTimeOrder) {
  TXmlSystemLog log(60, TString(LogDir()), m_clock);
  // Three files, each rotated at its own time; a day apart so the names sort by date.
  static const struct {
    std::time_t at;
    const char* message;
    bool rotate;
  } kWrites[] = {
      {kStart - 2 * 86400, "oldest file", true},
      {kStart - 86400, "middle file", true},
      {kStart, "current file", false},
  };
  for (const auto& w : kWrites) {
    m_clock.Set(w.at);
    log.SetRotateSize(w.rotate ? 1 : TXmlSystemLog::kRotateSize);
    log.Add(SystemLine(w.message));
    log.Add(AgentLine(std::string("agent ") + w.message, 7, 8));
    log.Flush(true);
  }
  EXPECT_EQ(XmlFilesIn(LogDir()),
            (std::vector<std::string>{"systemlog.xml", "systemlog_20231112_221320.xml",
                                      "systemlog_20231113_221320.xml"}));

  TXmlSystemLog searcher(60, TString(LogDir()), m_clock);
  TXmlSystemLog::TEntryList all;
  ASSERT_TRUE(searcher.Search(&all, "2023-11-01 00:00:00", "2023-11-30 00:00:00", nullptr, nullptr,
                              nullptr, nullptr));
  EXPECT_EQ(Messages(all),
            (std::vector<std::string>{"oldest file", "agent oldest file", "middle file",
                                      "agent middle file", "current file", "agent current file"}));

  TXmlSystemLog::TEntryList byText;
  ASSERT_TRUE(searcher.Search(&byText, "2023-11-01 00:00:00", "2023-11-30 00:00:00", "file", "pi",
                              "rout", "LA"));
  EXPECT_EQ(byText.GetCount(), 6);  // system lines pass through their empty fields
  TXmlSystemLog::TEntryList byAgent;
  ASSERT_TRUE(searcher.Search(&byAgent, "2023-11-01 00:00:00", "2023-11-30 00:00:00", "agent m",
                              nullptr, nullptr, nullptr));
  EXPECT_EQ(Messages(byAgent), (std::vector<std::string>{"agent middle file"}));

  TXmlSystemLog::TEntryList byObject;
  ASSERT_TRUE(
      searcher.SearchByObject(&byObject, "2023-11-01 00:00:00", "2023-11-30 00:00:00", "", 8, 7));
  EXPECT_EQ(Messages(byObject), (std::vector<std::string>{"agent oldest file", "agent middle file",
                                                          "agent current file"}));
  TXmlSystemLog::TEntryList byObjectText;
  ASSERT_TRUE(searcher.SearchByObject(&byObjectText, "2023-11-13 00:00:00", "2023-11-30 00:00:00",
                                      "10.0.0", 0, 7));
  EXPECT_EQ(Messages(byObjectText),
            (std::vector<std::string>{"agent middle file", "agent current file"}));
  TXmlSystemLog::TEntryList everything;
  ASSERT_TRUE(
      searcher.SearchByObject(&everything, "2023-11-13 00:00:00", "2023-11-30 00:00:00", "", 0, 0));
  EXPECT_EQ(everything.GetCount(), 4);
}

TEST_F(TXmlSystemLogTest, SearchComparesDateAndHourOnly) {
  m_clock.Set(kStart - 22 * 3600 - 13 * 60 - 20 + 8 * 3600 + 45 * 60);  // 2023-11-14 08:45:00
  TXmlSystemLog log(60, TString(LogDir()), m_clock);
  log.Add(SystemLine("at quarter to nine"));
  log.Flush(true);
  static const struct {
    const char* from;
    const char* to;
    bool ok;
    int found;
  } kCases[] = {
      {"2023-11-14 08:30:00", "2023-11-14 23:00:00", true, 0},
      {"2023-11-14 08:00:00", "2023-11-14 08:00:00", true, 1},
      {"2023-11-14 07:00:00", "2023-11-14 07:59:59", true, 0},
      {"2023-11-14 08:00", "2023-11-14 09:00:00", false, 0},
      {"2023-11-14 08:00:00", "x", false, 0},
      {"2023:11:14-08 00 00", "2023-11-14 09:00:00", true, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.from) + " / " + c.to);
    TXmlSystemLog::TEntryList found;
    EXPECT_EQ(log.Search(&found, c.from, c.to, nullptr, nullptr, nullptr, nullptr), c.ok);
    EXPECT_EQ(found.GetCount(), c.found);
  }
}

// One LOGITEM in the file's own format, stamped at (UTC) with the object's id.
std::string FixtureItem(std::time_t at, const std::string& message, int32_t objectId) {
  std::tm t{};
  gmtime_r(&at, &t);
  char stamp[160];
  std::snprintf(stamp, sizeof(stamp),
                "<YEAR>%d</YEAR><MONTH>%02d</MONTH><DAY>%02d</DAY><HOUR>%02d</HOUR>"
                "<MINUTE>%02d</MINUTE><SECOND>%02d</SECOND>",
                t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  const std::string id = objectId != 0 ? std::to_string(objectId) : std::string();
  return std::string("\t<LOGITEM>\r\n\t\t<TIME>") + stamp + "</TIME>\r\n\t\t<NETWORK>LAN</NETWORK>" +
         "\r\n\t\t<OBJECTNAME>host</OBJECTNAME>\r\n\t\t<OBJECTID>" + id +
         "</OBJECTID>\r\n\t\t<OBJECTDESTINATION>10.0.0.1</OBJECTDESTINATION>\r\n\t\t"
         "<AGENTNAME>ping</AGENTNAME>\r\n\t\t<AGENTID></AGENTID>\r\n\t\t<MESSAGE>" +
         message + "</MESSAGE>\r\n\t</LOGITEM>\r\n";
}

std::string FixtureFile(const std::vector<std::string>& items) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<?xml-stylesheet type=\"text/xsl\" "
      "href=\"systemlog.xsl\"?>\r\n<TAVRIXLOG>\r\n";
  for (const std::string& item : items) text += item;
  return text + std::string(TXmlSystemLog::kClosingLine);
}

TEST_F(TXmlSystemLogTest, ReaderFindsPendingLinesAndKeepsTheNewestMatches) {
  // 2023-11-09 00:00:00 UTC; one item a minute. "seven" lines 0-1499 of object 7 span two
  // rotated files and the current one, which then holds 1000 newer "nine" lines of object 9
  // and a system line; a line of object 7 is still queued in the live log.
  constexpr std::time_t kBase = 1699488000;
  const auto at = [&](int minute) { return kBase + std::time_t{minute} * 60; };
  std::vector<std::string> oldest, middle, current;
  for (int i = 0; i < 1500; ++i) {
    char message[32];
    std::snprintf(message, sizeof(message), "seven line %04d", i);
    (i < 500 ? oldest : i < 1000 ? middle : current).push_back(FixtureItem(at(i), message, 7));
  }
  for (int i = 1500; i < 2500; ++i) {
    current.push_back(FixtureItem(at(i), "nine line " + std::to_string(i), 9));
  }
  current.push_back(FixtureItem(at(2500), "system line", 0));
  std::filesystem::create_directories(LogDir());
  // Written newest first, so the folder's own order is no help.
  WriteText(Current(), FixtureFile(current));
  WriteText(LogDir() + "/systemlog_20231109_170000.xml", FixtureFile(middle));
  WriteText(LogDir() + "/systemlog_20231109_090000.xml", FixtureFile(oldest));
  m_clock.Set(at(2600));
  TXmlSystemLog live(60, TString(LogDir()), m_clock);
  live.Add(AgentLine("pending line", 7, 1));

  const std::set<int32_t> own{7};
  static const struct {
    const char* text;
    bool ownOnly;
    size_t matches;
    std::vector<std::string> firstAndLast;
  } kCases[] = {
      {"pending", false, 1, {"pending line", "pending line"}},
      {"seven", false, 1500, {"seven line 0500", "seven line 1499"}},
      // The filter comes before the cap: the 1000 newer lines of object 9 take no room.
      {"line", true, 1501, {"seven line 0501", "pending line"}},
      {"system", false, 1, {"system line", "system line"}},
      {"system", true, 0, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + (c.ownOnly ? " own" : ""));
    TXmlSystemLog::TSearchScope scope;
    if (c.ownOnly) scope.objectIds = &own;
    TXmlSystemLog::TEntryList found;
    ASSERT_TRUE(live.MakeReader()->Search(&found, "2023-11-01 00:00:00", "2023-11-30 23:59:59",
                                          c.text, nullptr, nullptr, nullptr, &scope));
    EXPECT_EQ(scope.matchCount, c.matches);
    ASSERT_EQ(static_cast<size_t>(found.GetCount()), std::min<size_t>(c.matches, 1000));
    if (c.matches == 0) continue;
    const std::vector<std::string> messages = Messages(found);
    EXPECT_EQ((std::vector<std::string>{messages.front(), messages.back()}), c.firstAndLast);
    // Oldest first, in time order across the files.
    for (size_t i = 1; i < messages.size(); ++i) {
      const TLogEntry& a = *found.GetAt(static_cast<int>(i - 1));
      const TLogEntry& b = *found.GetAt(static_cast<int>(i));
      ASSERT_LE(a.m_day.Str() + a.m_hour.Str() + a.m_minute.Str(),
                b.m_day.Str() + b.m_hour.Str() + b.m_minute.Str());
    }
  }
  // The reader wrote the queued line; the live log keeps nothing queued.
  EXPECT_EQ(live.GetPendingCount(), 0u);
  // The settings page's search goes the same road.
  TXmlSystemLog::TSearchScope own7;
  own7.objectIds = &own;
  TXmlSystemLog::TEntryList byObject;
  ASSERT_TRUE(live.MakeReader()->SearchByObject(&byObject, "2023-11-01 00:00:00",
                                                "2023-11-30 23:59:59", "line", 0, 0, &own7));
  EXPECT_EQ(own7.matchCount, 1501u);
  EXPECT_EQ(byObject.GetCount(), 1000);
}

TEST_F(TXmlSystemLogTest, ReadBackGivesThePlainText) {
  TXmlSystemLog log(60, TString(LogDir()), m_clock);
  static const struct {
    const char* written;
    const char* readBack;
  } kCases[] = {
      {"a <b> & \"c\" 'd'", "a <b> & \"c\" 'd'"},
      {"Gy\xC5\x91r", "Gy\xC5\x91r"},
      {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"},
      {"caf\xE9", "caf\xC3\xA9"},  // a lone Windows-1252 byte comes back as UTF-8
      {"\x91quoted\x92", "\xE2\x80\x98quoted\xE2\x80\x99"},
      {"bell\x07 nul-free\x1B", "bell nul-free"},  // control bytes are dropped
      {"&amp; stays literal", "&amp; stays literal"},
      {"two\nlines", "two\nlines"},
  };
  for (const auto& c : kCases) log.Add(SystemLine(c.written));
  TLogEntry agent = AgentLine("x", 1, 2);
  agent.m_networkName = "Gy\xC5\x91r <net>";
  agent.m_objectName = "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 & co";
  log.Add(agent);
  log.Flush(true);
  EXPECT_TRUE(XmllintAccepts(Current()));

  TXmlSystemLog::TEntryList found;
  ASSERT_TRUE(log.Search(&found, "2023-11-14 00:00:00", "2023-11-15 00:00:00", nullptr, nullptr,
                         nullptr, nullptr));
  ASSERT_EQ(found.GetCount(), static_cast<int>(std::size(kCases)) + 1);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(i);
    const TLogEntry& e = *found.GetAt(static_cast<int>(i));
    EXPECT_EQ(e.m_message.Str(), kCases[i].readBack);
    // A system line read back: empty fields, ids 0, kind 1, group 0.
    EXPECT_TRUE(e.m_networkName.IsEmpty());
    EXPECT_TRUE(e.m_objectName.IsEmpty());
    EXPECT_TRUE(e.m_objectAddress.IsEmpty());
    EXPECT_TRUE(e.m_agentName.IsEmpty());
    EXPECT_EQ(e.m_objectId, 0);
    EXPECT_EQ(e.m_agentId, 0);
    EXPECT_EQ(e.m_kind, TLogEntry::kSystemMessage);
    EXPECT_EQ(e.m_year, "2023");
    EXPECT_EQ(e.m_second, "20");
  }
  const TLogEntry& e = *found.GetAt(static_cast<int>(std::size(kCases)));
  EXPECT_EQ(e.m_networkName.Str(), agent.m_networkName.Str());
  EXPECT_EQ(e.m_objectName.Str(), agent.m_objectName.Str());
  EXPECT_EQ(e.m_objectId, 1);
  EXPECT_EQ(e.m_agentId, 2);
}

TEST_F(TXmlSystemLogTest, MultiLineMessagesKeepTheirBlanks) {
  TXmlSystemLog log(60, TString(LogDir()), m_clock);
  static const struct {
    const char* message;
    const char* searchText;  // a piece that only matches with the blanks kept
  } kCases[] = {
      {"command output:  \n    indented line  \n  last line   ", "line  \n  last line   "},
      {"  leading blanks\n\x20", "blanks\n "},
      {"a\r\n    b  ", "\n    b  "},  // a written CR LF reads back as one line break
      {"   ", "   "},
      {"x <y>  \n  & z  ", "  \n  & z  "},
  };
  for (const auto& c : kCases) log.Add(SystemLine(c.message));
  log.Flush(true);
  EXPECT_TRUE(XmllintAccepts(Current()));

  TXmlSystemLog::TEntryList found;
  ASSERT_TRUE(log.Search(&found, "2023-11-14 00:00:00", "2023-11-15 00:00:00", nullptr, nullptr,
                         nullptr, nullptr));
  ASSERT_EQ(found.GetCount(), static_cast<int>(std::size(kCases)));
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(i);
    std::string expected = kCases[i].message;
    if (i == 2) expected = "a\n    b  ";
    EXPECT_EQ(found.GetAt(static_cast<int>(i))->m_message.Str(), expected);

    TXmlSystemLog::TEntryList matched;  // the search text only matches with the blanks kept
    ASSERT_TRUE(log.Search(&matched, "2023-11-14 00:00:00", "2023-11-15 00:00:00",
                           kCases[i].searchText, nullptr, nullptr, nullptr));
    bool found = false;
    for (int m = 0; m < matched.GetCount(); ++m) {
      found = found || matched.GetAt(m)->m_message.Str() == expected;
    }
    EXPECT_TRUE(found);
  }
}

TEST(TXmlSystemLogParseTest, ElementNamesMatchWithBlanksAround) {
  const std::string text =
      "<TAVRIXLOG>\r\n  <LOGITEM>\r\n    <TIME><YEAR>2004</YEAR></TIME>  \r\n"
      "    <AGENTNAME>ping</AGENTNAME>\r\n    <MESSAGE>  first  \r\n  second  </MESSAGE>  \r\n"
      "  </LOGITEM>\r\n</TAVRIXLOG>\r\n";
  std::vector<TRefPtr<TLogEntry>> items;
  TXmlSystemLog::ParseLogText(text, nullptr, nullptr, &items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->m_year, "2004");
  EXPECT_EQ(items[0]->m_agentName, "ping");
  EXPECT_EQ(items[0]->m_message.Str(), "  first  \n  second  ");
}

TEST(TXmlSystemLogParseTest, ReadsItemsOfForeignAndBrokenFiles) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"ASCII\" ?>\r\n<TAVRIXLOG>\r\n"
      "junk between items\r\n"
      "\t<LOGITEM>\r\n\t\t<TIME><YEAR>2004</YEAR><MONTH>01</MONTH><DAY>01</DAY><HOUR>10</HOUR>"
      "<MINUTE>00</MINUTE><SECOND>00</SECOND></TIME>\r\n"
      "\t\t<NETWORK></NETWORK>\r\n\t\t<OBJECTID>abc</OBJECTID>\r\n"
      "\t\t<MESSAGE>a&lsquo;b\r\n\tsecond line</MESSAGE>\r\n\t</LOGITEM>\r\n"
      "\t<LOGITEM>\r\n\t\t<AGENTNAME>YEAR</AGENTNAME>\r\n\t\t<MESSAGE>";
  std::vector<TRefPtr<TLogEntry>> items;
  TXmlSystemLog::ParseLogText(text, nullptr, nullptr, &items);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->m_year, "2004");
  EXPECT_EQ(items[0]->m_objectId, 0);
  EXPECT_EQ(items[0]->m_message.Str(),
            "a\xE2\x80\x98"
            "b\nsecond line");
  EXPECT_EQ(items[1]->m_agentName, "YEAR");
  EXPECT_TRUE(items[1]->m_year.IsEmpty());
  EXPECT_TRUE(items[1]->m_message.IsEmpty());
}

}  // namespace
}  // namespace ov
