#include "foundation/ErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace ov {
namespace {

TEST(ErrorTextTest, HttpStatusTexts) {
  static const struct {
    int status;
    const char* text;
  } kCases[] = {
      {401, "Access denied"},
      {404, "Object not found"},
      {200, "Request completed"},
      {206, "Partial GET furfilled"},
      {505, "HTTP version not supported"},
      {306, "Unknown error"},
      {416, "Unknown error"},
      {417, "Unknown error"},
      {0, "Unknown error"},
      {-1, "Unknown error"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(GetHttpStatusText(c.status), c.text);
  }
}

TEST(ErrorTextTest, SystemTextsForErrno) {
  static const struct {
    int code;
    const char* text;
  } kCases[] = {
      {ENOENT, "No such file or directory"},
      {ECONNREFUSED, "Connection refused"},
      {EACCES, "Permission denied"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(GetLastErrorText(c.code), c.text);
    errno = c.code;
    EXPECT_EQ(GetSystemErrorText(), c.text);
    errno = c.code;
    EXPECT_EQ(GetSocketErrorText(), c.text);
    errno = c.code;
    EXPECT_EQ(GetWin32ErrorText(), c.text);
  }
  EXPECT_GT(GetLastErrorText(123456).GetLength(), 0);  // an unknown code still says so
}

TEST(ErrorTextTest, LineBreaksBecomeBlanks) {
  EXPECT_EQ(ReplaceLineBreaks("The file is gone.\r\n"), "The file is gone.  ");
  EXPECT_EQ(ReplaceLineBreaks("a\nb"), "a b");
}

}  // namespace
}  // namespace ov
