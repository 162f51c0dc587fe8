#include "foundation/TNameValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov {
namespace {

TEST(TNameValueTest, SplitValue) {
  static const struct {
    const char* value;
    std::vector<std::string> parts;
  } kCases[] = {
      {"1,22,333,", {"1", "22", "333"}},
      {"1,22,333", {"1", "22"}},
      {",,", {"", ""}},
      {"", {}},
      {"no separator", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    TPtrArray<TString> list;
    TNameValue("lstIds", c.value).SplitValue(&list, ',');
    std::vector<std::string> got;
    for (int i = 0; i < list.GetCount(); ++i) got.emplace_back(list.GetAt(i).CStr());
    EXPECT_EQ(got, c.parts);
  }
}

TEST(TNameValueTest, GetIntReadsLeadingDecimal) {
  static const struct {
    const char* value;
    int number;
  } kCases[] = {{"42", 42},
                {"  -17abc", -17},
                {"+5", 5},
                {"abc", 0},
                {"", 0},
                {"- 3", 0},
                {"99999999999", 2147483647},
                {"-99999999999", -2147483647 - 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TNameValue("n", c.value).GetInt(), c.number);
  }
  EXPECT_EQ(TNameValue("n", -12).GetValue(), "-12");
}

}  // namespace
}  // namespace ov
