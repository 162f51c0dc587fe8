#include "core/NotificationText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov {
namespace {

TEST(NotificationTextTest, UrlEncodeReservedControlAndSpace) {
  static const struct {
    std::string in;
    std::string out;
  } kCases[] = {
      {"a/b c", "a%2Fb%20c"},
      {";/?:@&=+$,", "%3B%2F%3F%3A%40%26%3D%2B%24%2C"},
      {"<>#%\"", "%3C%3E%23%25%22"},
      {"{}|\\^[]`", "%7B%7D%7C%5C%5E%5B%5D%60"},
      {std::string("\x01\x1f\x7f\n", 4), "%01%1F%7F%0A"},
      {"plain-text_1.~*'()!", "plain-text_1.~*'()!"},
      {"\xc3\xa4\xff", "\xc3\xa4\xff"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(UrlEncode(TString(c.in)).Str(), c.out);
  }
}

TEST(NotificationTextTest, QuoteForShellMakesOneWord) {
  EXPECT_EQ(QuoteForShell("").Str(), "''");
  EXPECT_EQ(QuoteForShell("a b").Str(), "'a b'");
  EXPECT_EQ(QuoteForShell("'; touch /tmp/x; '").Str(), "''\\''; touch /tmp/x; '\\'''");
  EXPECT_EQ(QuoteForShell("$(id) `id` \\").Str(), "'$(id) `id` \\'");
}

TEST(NotificationTextTest, EscapeHtmlValueWithLineBreaks) {
  EXPECT_EQ(EscapeHtmlValue("<b>&\"'\r\nx\ny\r").Str(),
            "&lt;b&gt;&amp;&quot;&#39;<br>x<br>y\r");
}

TEST(NotificationTextTest, SplitCommandArguments) {
  static const struct {
    const char* in;
    std::vector<std::string> out;
  } kCases[] = {
      {"", {}},
      {"   ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"  -x   %E  ", {"-x", "%E"}},
      {"\"two words\" 'and more' x", {"two words", "and more", "x"}},
      {"pre\"fix post\"end", {"prefix postend"}},
      {"'' \"\" z", {"", "", "z"}},
      {"'it\"s' \"it's\"", {"it\"s", "it's"}},
      {"unclosed 'rest of it", {"unclosed", "rest of it"}},
      {"a;b|c $(d) \\e", {"a;b|c", "$(d)", "\\e"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    TPtrArray<TString> arguments;
    SplitCommandArguments(c.in, arguments);
    std::vector<std::string> got;
    for (const TString& argument : arguments) got.push_back(argument.Str());
    EXPECT_EQ(got, c.out);
  }
}

}  // namespace
}  // namespace ov
