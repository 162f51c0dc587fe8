#include "core/TTavrixEventLog.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/TException.h"
#include "platform/EventStore.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

std::uint32_t WriteOther(const std::string& folder, const std::string& log, const char* source,
                         std::uint32_t eventId, const std::string& message) {
  platform::EventRecord record;
  record.timeWritten = 1700000000;
  record.eventType = 2;
  record.eventId = eventId;
  record.category = 3;
  record.source = source;
  record.computer = "host1";
  record.message = message;
  EXPECT_FALSE(platform::AppendEventRecord(folder, log, &record));
  return record.recordNumber;
}

std::string ExceptionText(const std::function<void()>& action) {
  try {
    action();
  } catch (const TException& e) {
    return e.what();
  }
  return "<no exception>";
}

TEST(TTavrixEventLogTest, WrittenReadBackNewestFirstFilteredAndCleared) {
  TTempDir dir;
  const std::string folder = dir.File("eventlog");
  TTavrixEventLog log(folder.c_str());
  log.RegisterEventSource();
  log.Open("", "Application");
  EXPECT_EQ(log.GetLastRecordNumber(), 0u);

  log.ReportSystemMessage("server started");
  const std::uint32_t first = WriteOther(folder, "Application", "Disk", 0xC0000007, "a\r\nb");
  log.ReportAgentMessage("web (10.0.0.1)", "Ping", "no answer");
  const std::uint32_t second = WriteOther(folder, "Application", "Net", 0x40000008, "up");
  const std::uint32_t third = WriteOther(folder, "Application", "Disk", 7, "c");
  EXPECT_EQ(first, 2u);
  EXPECT_EQ(third, 5u);
  EXPECT_EQ(log.GetLastRecordNumber(), 5u);

  TPtrArray<TRefPtr<TEventLogRecord>> all;
  EXPECT_TRUE(log.ReadRecords(0, all, TTavrixEventLog::kAnyEventCode, true));
  ASSERT_EQ(all.GetCount(), 3);  // the two "Orvanta" records are never returned
  EXPECT_EQ(all[0]->m_source, "Disk");
  EXPECT_EQ(all[0]->m_message, "c\n");
  EXPECT_EQ(all[1]->m_source, "Net");
  EXPECT_EQ(all[1]->m_eventCode, 8u);
  EXPECT_EQ(all[2]->m_message, "a\nb\n");
  EXPECT_EQ(all[2]->m_eventType, 2u);
  EXPECT_EQ(all[2]->m_category, 3u);
  EXPECT_EQ(all[2]->m_computer, "host1");
  EXPECT_EQ(all[2]->m_time, TTavrixEventLog::FormatEventTime(1700000000));

  TPtrArray<TRefPtr<TEventLogRecord>> coded;
  EXPECT_TRUE(log.ReadRecords(0, coded, 7, false));
  ASSERT_EQ(coded.GetCount(), 2);  // 0xC0000007 and 7 both carry code 7
  EXPECT_EQ(coded[0]->m_message, "");

  TPtrArray<TRefPtr<TEventLogRecord>> newer;
  EXPECT_TRUE(log.ReadRecords(second, newer, TTavrixEventLog::kAnyEventCode, false));
  EXPECT_EQ(newer.GetCount(), 1);
  TPtrArray<TRefPtr<TEventLogRecord>> none;
  EXPECT_TRUE(log.ReadRecords(third, none, TTavrixEventLog::kAnyEventCode, false));
  EXPECT_EQ(none.GetCount(), 0);

  log.Clear();
  EXPECT_EQ(log.GetLastRecordNumber(), 0u);
  TPtrArray<TRefPtr<TEventLogRecord>> cleared;
  EXPECT_TRUE(log.ReadRecords(0, cleared, TTavrixEventLog::kAnyEventCode, false));
  EXPECT_EQ(cleared.GetCount(), 0);
}

TEST(TTavrixEventLogTest, ClearSavesABackupBesideTheLogOnlyIntoANewFile) {
  TTempDir dir;
  const std::string folder = dir.File("eventlog");
  TTavrixEventLog log(folder.c_str());
  log.RegisterEventSource();
  log.Open("", "System");
  WriteOther(folder, "System", "Disk", 7, "one");
  WriteOther(folder, "System", "Disk", 7, "two");
  // Only the name's last part counts: the backup stays in the store's folder.
  log.Clear("../../saved");
  EXPECT_EQ(log.GetLastRecordNumber(), 0u);
  std::vector<platform::EventRecord> saved;
  ASSERT_FALSE(platform::ReadEventRecords(folder, "saved", &saved));
  EXPECT_EQ(saved.size(), 0u);  // "saved" without ".evt" is no log of the store...
  std::ifstream backup(folder + "/saved", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(backup)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("two"), std::string::npos);  // ...but holds the records

  // An existing file is never overwritten, and then nothing is cleared.
  WriteOther(folder, "System", "Disk", 7, "three");
  EXPECT_EQ(ExceptionText([&] { log.Clear("saved"); }),
            "Cannot clear eventlog, open " + folder + "/saved: File exists");
  EXPECT_EQ(log.GetLastRecordNumber(), 1u);
  EXPECT_EQ(ExceptionText([&] { log.Clear(".."); }),
            "Cannot clear eventlog, invalid backup file name ..");
  EXPECT_EQ(log.GetLastRecordNumber(), 1u);
}

TEST(TTavrixEventLogTest, LogIsBoundedAndOverwritesTheOldestRecords) {
  TTempDir dir;
  const std::string folder = dir.File("eventlog");
  const std::string text(100000, 'm');
  std::uint32_t last = 0;
  for (int i = 0; i < 15; ++i) {
    last = WriteOther(folder, "System", "Disk", 1, text);
  }
  struct stat info {};
  ASSERT_EQ(::stat((folder + "/System.evt").c_str(), &info), 0);
  EXPECT_LE(static_cast<std::uint64_t>(info.st_size), platform::kMaxLogBytes);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::uint32_t oldest = 0;
  std::uint32_t count = 0;
  EXPECT_FALSE(platform::GetEventLogRange(folder, "System", &oldest, &count));
  EXPECT_EQ(last, 15u);
  EXPECT_GT(oldest, 1u);
  EXPECT_EQ(oldest + count - 1, 15u);
}

TEST(TTavrixEventLogTest, DamagedStoreIsReadUpToTheFirstIncompleteRecord) {
  TTempDir dir;
  const std::string folder = dir.File("eventlog");
  WriteOther(folder, "System", "Disk", 1, "one");
  WriteOther(folder, "System", "Disk", 1, "two");
  {
    std::ofstream out(folder + "/System.evt", std::ios::binary | std::ios::app);
    out << "\x03\x00\x00";  // a third record cut short
  }
  TTavrixEventLog log(folder.c_str());
  log.Open("\\\\localhost", "System");
  EXPECT_EQ(log.GetLastRecordNumber(), 2u);
  EXPECT_EQ(WriteOther(folder, "System", "Disk", 1, "three"), 3u);
}

TEST(TTavrixEventLogTest, OtherMachinesAndBadLogNamesAreRefused) {
  TTempDir dir;
  TTavrixEventLog log(dir.File("eventlog").c_str());
  EXPECT_EQ(ExceptionText([&] { log.Open("\\\\server7", "System"); }),
            "failed to open eventlog System, the event log of another machine is not supported "
            "on this platform");
  EXPECT_EQ(ExceptionText([&] { log.Open("", "../etc"); }), "failed to open eventlog ../etc");
  EXPECT_EQ(ExceptionText([&] { log.Clear(); }), "Cannot clear eventlog, no event log is open");
}

}  // namespace
}  // namespace ov

namespace ov {
namespace {

TEST(TTavrixEventLogTest, StandardLogsAlwaysOpenOthersOnlyOnceWritten) {
  TTempDir dir;
  const std::string folder = dir.File("eventlog");
  TTavrixEventLog log(folder.c_str());
  static const struct {
    const char* log;
    bool opens;
  } kCases[] = {{"Application", true}, {"System", true}, {"Security", true},
                {"DNS Server", false}, {"system", false}, {"Custom", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.log);
    EXPECT_EQ(ExceptionText([&] { log.Open("", c.log); }),
              c.opens ? "<no exception>" : std::string("failed to open eventlog ") + c.log);
  }
  WriteOther(folder, "Custom", "Mine", 1, "hello");
  EXPECT_EQ(ExceptionText([&] { log.Open("", "Custom"); }), "<no exception>");
  EXPECT_EQ(log.GetLastRecordNumber(), 1u);
}

}  // namespace
}  // namespace ov
