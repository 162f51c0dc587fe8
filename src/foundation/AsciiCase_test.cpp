#include "foundation/AsciiCase.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ov {
namespace {

TEST(AsciiCaseTest, FoldsAsciiLettersOnly) {
  EXPECT_EQ(AsciiToLower('A'), 'a');
  EXPECT_EQ(AsciiToLower('z'), 'z');
  EXPECT_EQ(AsciiToLower('@'), '@');
  EXPECT_EQ(AsciiToUpper('a'), 'A');
  EXPECT_EQ(AsciiToUpper('{'), '{');
  EXPECT_EQ(AsciiToLower('\xc4'), '\xc4');
  EXPECT_EQ(FoldCase("AbC-\xc4"), "abc-\xc4");
}

TEST(AsciiCaseTest, Comparisons) {
  static const struct {
    std::string_view text;
    std::string_view other;
    bool equal;
    bool contains;
    bool startsWith;
    size_t find;
  } kCases[] = {
      {"", "", true, true, true, 0},
      {"abc", "ABC", true, true, true, 0},
      {"xxAbCxx", "aBc", false, true, false, 2},
      {"", "a", false, false, false, std::string_view::npos},
      {"OK then", "ok", false, true, true, 0},
      {"O", "ok", false, false, false, std::string_view::npos},
      // Bytes above 0x7f are compared as they are.
      {"\xc4", "\xe4", false, false, false, std::string_view::npos},
      {std::string_view("a\0B", 3), "b", false, true, false, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::string(c.other));
    EXPECT_EQ(EqualsIgnoreCase(c.text, c.other), c.equal);
    EXPECT_EQ(ContainsIgnoreCase(c.text, c.other), c.contains);
    EXPECT_EQ(StartsWithIgnoreCase(c.text, c.other), c.startsWith);
    EXPECT_EQ(FindIgnoreCase(c.text, c.other), c.find);
  }
}

}  // namespace
}  // namespace ov
