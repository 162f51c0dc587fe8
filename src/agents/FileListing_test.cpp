#include "agents/FileListing.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ov {
namespace {

using namespace std::string_view_literals;

TEST(FileListingTest, CommandQuotesThePathAsOneWord) {
  static const struct {
    std::string_view path;
    const char* command;
  } kCases[] = {
      {"/var/log/syslog", "ls -l --full-time -- '/var/log/syslog'"},
      {"/tmp/with blanks/x", "ls -l --full-time -- '/tmp/with blanks/x'"},
      {"/tmp/it's", "ls -l --full-time -- '/tmp/it'\\''s'"},
      {"-rf", "ls -l --full-time -- '-rf'"},
      {"$(reboot);`id`", "ls -l --full-time -- '$(reboot);`id`'"},
      {"", "ls -l --full-time -- ''"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.path));
    EXPECT_EQ(FileListingCommand(c.path), c.command);
  }
}

TEST(FileListingTest, ReadsSizeAndTimeOfTheListedFile) {
  static const struct {
    const char* label;
    std::string_view output;
    std::string_view path;
    bool read;
    uint64_t size;
    const char* time;
  } kCases[] = {
      {"plain", "-rw-r--r-- 1 root root 1234 2026-12-16 03:20:11.123456789 +0000 /var/log/x.log\n",
       "/var/log/x.log", true, 1234, "03:20:11.1234567892026-12-16/var/log/x.log"},
      {"blanks in the path: the first word of the name",
       "-rw-r--r-- 1 u g 7 2026-01-02 10:00:00.000000000 +0100 /tmp/a b/c d\n", "/tmp/a b/c d",
       true, 7, "10:00:00.0000000002026-01-02/tmp/a"},
      {"path found without case", "-rw-r--r-- 1 u g 0 2026-01-02 10:00:00.0 +0100 /TMP/X\n",
       "/tmp/x", true, 0, "10:00:00.02026-01-02/TMP/X"},
      {"tabs and CR LF separate words too",
       "-rw-r--r--\t1 u g 42 2026-01-02 10:00:00.0 +0100 /f\r\n", "/f", true, 42,
       "10:00:00.02026-01-02/f"},
      {"largest size", "-rw 1 u g 18446744073709551615 d t z /f\n", "/f", true,
       18446744073709551615ull, "td/f"},
      {"error message", "ls: cannot access '/f': No such file or directory\n", "/f", false, 0, ""},
      {"no path in the output", "-rw-r--r-- 1 u g 42 2026-01-02 10:00:00.0 +0100 /g\n", "/f", false,
       0, ""},
      {"eight words", "-rw-r--r-- 1 u g 42 2026-01-02 10:00:00.0 /f\n", "/f", false, 0, ""},
      {"word 5 no number", "-rw-r--r-- 1 u g 4x2 2026-01-02 10:00:00.0 +0100 /f\n", "/f", false, 0,
       ""},
      {"negative size", "-rw-r--r-- 1 u g -42 2026-01-02 10:00:00.0 +0100 /f\n", "/f", false, 0,
       ""},
      {"size too large", "-rw 1 u g 18446744073709551616 d t z /f\n", "/f", false, 0, ""},
      {"empty", "", "/f", false, 0, ""},
      {"NUL bytes", "-rw\0 1 u g 5 d t z /f"sv, "/f", true, 5, "td/f"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    TFileListing listing;
    listing.size = 99;
    EXPECT_EQ(ParseFileListing(c.output, c.path, listing), c.read);
    if (c.read) {
      EXPECT_EQ(listing.size, c.size);
      EXPECT_EQ(listing.timeText, c.time);
    } else {
      EXPECT_EQ(listing.size, 99u);
    }
  }
}

}  // namespace
}  // namespace ov
