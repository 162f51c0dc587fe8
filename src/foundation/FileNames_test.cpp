#include "foundation/FileNames.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(FileNamesTest, GetFileNameTakesThePartAfterTheLastSeparator) {
  static const struct {
    const char* path;
    const char* name;
  } kCases[] = {
      {"img/logo.gif", "logo.gif"}, {"/usr/alice/graph1.png", "graph1.png"},
      {"a\\b\\c.htm", "c.htm"},     {"login.htm", "login.htm"},
      {"a\\b/c", "b/c"},            {"dir/", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GetFileName(c.path), c.name);
  }
}

TEST(FileNamesTest, SafeBaseNameKeepsOnlyTheLastPartAndRefusesDotNames) {
  static const struct {
    const char* path;
    const char* name;
  } kCases[] = {
      {"objects.txt", "objects.txt"}, {"../../etc/passwd", "passwd"}, {"a\\b/c", "c"},
      {"a/b\\c", "c"},               {"dir/", ""},                   {"", ""},
      {".", ""},                      {"..", ""},                     {"x/..", ""},
      {"..\\.", ""},                 {"...", "..."},                 {"/doc/intro.htm", "intro.htm"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SafeBaseName(c.path), c.name);
  }
}

TEST(FileNamesTest, SplitWebPathSkipsEmptySegments) {
  TWebPathParts parts = SplitWebPath("//usr\\alice//reports/x.htm");
  ASSERT_EQ(parts.directories.size(), 3u);
  EXPECT_EQ(parts.directories[0], "usr");
  EXPECT_EQ(parts.directories[1], "alice");
  EXPECT_EQ(parts.directories[2], "reports");
  EXPECT_EQ(parts.fileName, "x.htm");

  parts = SplitWebPath("login.htm");
  EXPECT_TRUE(parts.directories.empty());
  EXPECT_EQ(parts.fileName, "login.htm");
}

TEST(FileNamesTest, SafeNamesCannotLeaveTheirDirectory) {
  static const struct {
    const char* name;
    bool safe;
  } kCases[] = {
      {"logo.gif", true}, {"a b", true}, {"..x", true}, {"", false},      {".", false},
      {"..", false},      {"a/b", false}, {"a\\b", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSafeWebName(c.name), c.safe);
  }
  EXPECT_FALSE(IsSafeWebName(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace ov
