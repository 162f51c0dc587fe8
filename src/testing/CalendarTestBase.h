// Test helper of the scheduler's records: a fixture that runs each case once in a zone with
// daylight saving time and once in UTC, on a fake clock, in a fresh folder, with writers of
// hand-made settings blocks. One test thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"
#include "foundation/TPtrArray.h"
#include "foundation/TTime.h"
#include "testing/TFakeClock.h"
#include "testing/TTempDir.h"
#include "testing/TTimeZoneGuard.h"
#include "testing/TestDataFile.h"

namespace ov {

class TCalendarTestBase : public testing::TestWithParam<const char*> {
 protected:
  TCalendarTestBase() : m_zone(GetParam()) {}

  // A local date and time in the case's zone.
  static TTime Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    TTime time(0);
    EXPECT_TRUE(time.SetDateTime(year, month, day, hour, minute, second));
    return time;
  }
  // Moves the fake clock there and returns its "now", as the manager's clock would give it.
  TTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    m_clock.Set(static_cast<std::time_t>(Local(year, month, day, hour, minute, second).GetValue()));
    return TTime(static_cast<std::int64_t>(m_clock.Now()));
  }
  TTime Now() const { return TTime(static_cast<std::int64_t>(m_clock.Now())); }

  // The id a loaded record must raise the counter to: 400 above the counter, itself raised to
  // at least 500 first (so 900 in a fresh process).
  static std::uint32_t RaisingId() {
    GetIdCounter().Raise(500);
    return GetIdCounter().GetCurrent() + 400;
  }

  static std::vector<std::uint32_t> Ids(const TPtrArray<std::uint32_t>& array) {
    return std::vector<std::uint32_t>(array.begin(), array.end());
  }
  static TPtrArray<std::uint32_t> IdArray(std::initializer_list<std::uint32_t> ids) {
    TPtrArray<std::uint32_t> array;
    for (std::uint32_t id : ids) array.Add(id);
    return array;
  }

  // Loads a record of type T from the first top-level entry named `tag` of the file.
  template <typename T>
  static void LoadFrom(const std::string& path, const char* tag, T& record) {
    TDataFile file;
    ASSERT_TRUE(testfiles::OpenAtEntry(file, path, tag));
    record.Load(file);
  }

  TTempDir m_dir;
  TFakeClock m_clock;

 private:
  TTimeZoneGuard m_zone;
};

// An entry without data that opens a sub-directory, as every record block starts.
inline void OpenBlock(TDataFile& file, const char* tag) {
  file.BeginEntry(tag);
  file.EndEntry(0, 0);
  file.BeginSubDir();
}
// An id-list entry: the count as stored (any value), then the ids.
inline void PutIds(TDataFile& file, const char* key, std::initializer_list<std::uint32_t> ids,
                   std::uint32_t count) {
  file.BeginEntry(key);
  file.GetFile()->WriteLong(&count);
  for (std::uint32_t id : ids) file.GetFile()->WriteLong(&id);
  file.EndEntry(0, 0);
}

inline std::string ZoneName(const testing::TestParamInfo<const char*>& info) {
  return std::string(info.param) == "UTC" ? "Utc" : "Berlin";
}

}  // namespace ov
