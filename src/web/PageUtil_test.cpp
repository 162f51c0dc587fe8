#include "web/PageUtil.h"

#include <gtest/gtest.h>

#include <string>

#include "web/TTemplateParams.h"
#include "web/TTemplateVariable.h"

namespace ov {
namespace {

TEST(PageUtilTest, Escaping) {
  const struct {
    const char* text;
    const char* html;
    const char* url;
    const char* script;
  } kCases[] = {
      {"", "", "", ""},
      {"plain Text 09", "plain Text 09", "plain%20Text%2009", "plain Text 09"},
      {"<b>&'\"", "&lt;b&gt;&amp;&#39;&quot;", "%3Cb%3E%26%27%22", "\\x3Cb\\x3E\\x26\\x27\\x22"},
      {"a/b?c=d&e", "a/b?c=d&amp;e", "a%2Fb%3Fc%3Dd%26e", "a\\x2Fb?c\\x3Dd\\x26e"},
      {"-_.~", "-_.~", "-_.~", "-_.~"},
      {"line\r\nend\\", "line\r\nend\\", "line%0D%0Aend%5C", "line\\x0D\\x0Aend\\x5C"},
      {"</script>", "&lt;/script&gt;", "%3C%2Fscript%3E", "\\x3C\\x2Fscript\\x3E"},
      {"\xC3\xA4", "\xC3\xA4", "%C3%A4", "\xC3\xA4"},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "a%E2%80%A8b%E2%80%A9",
       "a\\u2028b\\u2029"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HtmlEscape(c.text).View(), c.html);
    EXPECT_EQ(UrlEncodeValue(c.text).View(), c.url);
    EXPECT_EQ(ScriptStringEscape(c.text).View(), c.script);
    // URL and script forms survive the escaping of a template variable unchanged.
    EXPECT_EQ(HtmlEscape(UrlEncodeValue(c.text).View()).View(), c.url);
    EXPECT_EQ(HtmlEscape(ScriptStringEscape(c.text).View()).View(), c.script);
  }
}

TEST(PageUtilTest, EscapedExactlyOnceThroughAPlainVariable) {
  TTemplateParams params;
  params.AddValue("name", "<b>&'\"");
  std::string out;
  params.Process("<td><TMPL_VAR NAME=name></td>", nullptr, "ENG", out);
  EXPECT_EQ(out, "<td>&lt;b&gt;&amp;&#39;&quot;</td>");
}

TEST(PageUtilTest, MakePercentBar) {
  const struct {
    int percent;
    int dark;
  } kCases[] = {{0, 0}, {5, 1}, {6, 2}, {50, 10}, {95, 19}, {96, 20}, {100, 20}, {-3, 0}, {250, 20}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.percent);
    TString html("x");
    MakePercentBar(c.percent, html);
    std::string expected = "x";
    for (int i = 0; i < 20; ++i) {
      expected += i < c.dark ? "<td bgcolor=\"#404080\" width=\" 5%\">"
                             : "<td bgcolor=\"#ffffff\" width=\" 5%\">";
    }
    EXPECT_EQ(html.View(), expected);
  }
}

TEST(PageUtilTest, IsValidMacAddress) {
  const struct {
    const char* text;
    bool valid;
  } kCases[] = {
      {"00-1A-2B-3C-4D-5E", true},
      {"00-1a-2b-3c-4d-5e", true},
      {" 00-1a-2B-3c-4D-5e\r\n", true},
      {"00:1A:2B:3C:4D:5E", false},
      {"001A2B3C4D5E", false},
      {"00-1A-2B-3C-4D-5", false},
      {"00-1A-2B-3C-4D-5E-", false},
      {"00-1A-2B-3C-4D-5G", false},
      {"0-01A-2B-3C-4D-5E", false},
      {"", false},
      {"   ", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidMacAddress(c.text), c.valid);
  }
}

TEST(PageUtilTest, IsAllDigits) {
  const struct {
    const char* text;
    bool digits;
  } kCases[] = {{nullptr, false}, {"", true}, {"0123456789", true}, {"12a", false},
                {" 1", false},    {"-1", false}, {"1.5", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text == nullptr ? "null" : c.text);
    EXPECT_EQ(IsAllDigits(c.text), c.digits);
  }
}

TEST(PageUtilTest, AppendFirstLine) {
  const struct {
    const char* text;
    const char* expected;
  } kCases[] = {
      {"single line", "single line"},
      {"first\r\nsecond", "first"},
      {"first\nsecond\r\nthird", "first\nsecond"},
      {"first\nsecond", "first"},
      {"\r\nsecond", ""},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TString out(">");
    AppendFirstLine(c.text, out);
    EXPECT_EQ(out.View(), std::string(">") + c.expected);
  }
}

}  // namespace
}  // namespace ov
