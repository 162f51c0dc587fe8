#include "foundation/Escaping.h"

#include <gtest/gtest.h>

#include <string>

namespace ov {
namespace {

TEST(EscapingTest, HtmlUrlAndScript) {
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
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       "a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       "a%E2%80%A8b%E2%80%A9", "a\\u2028b\\u2029"},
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

// Escaped characters at either end, next to each other and between runs of plain text.
TEST(EscapingTest, HtmlEscapeAroundRuns) {
  const struct {
    std::string text;
    std::string html;
  } kCases[] = {
      {"&", "&amp;"},
      {"<<", "&lt;&lt;"},
      {"'x", "&#39;x"},
      {"x\"", "x&quot;"},
      {"ab<cd>ef&gh", "ab&lt;cd&gt;ef&amp;gh"},
      {">>plain text of some length<<", "&gt;&gt;plain text of some length&lt;&lt;"},
      // A zero byte is passed on like any other plain character.
      {std::string("a\0<b", 4), std::string("a\0&lt;b", 7)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HtmlEscape(c.text).Str(), c.html);
  }
}

// Each escaped byte at every place of texts of every length up to 40 (the escape looks at
// several bytes at once, in parts that may overlap at the end), and plain texts unchanged.
TEST(EscapingTest, HtmlEscapeAtEveryPlaceAndLength) {
  const struct {
    char c;
    const char* html;
  } kBytes[] = {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"},    {'"', "&quot;"},
                {'\'', "&#39;"}, {'\0', nullptr}, {'=', nullptr}, {'%', nullptr}};
  for (size_t length = 0; length <= 40; ++length) {
    const std::string plain(length, 'x');
    EXPECT_EQ(HtmlEscape(plain).Str(), plain);
    for (size_t at = 0; at < length; ++at) {
      for (const auto& b : kBytes) {
        SCOPED_TRACE(testing::Message() << length << " " << at << " " << int(b.c));
        std::string text = plain;
        text[at] = b.c;
        const std::string html = b.html == nullptr ? text
                                                   : plain.substr(0, at) + b.html +
                                                         plain.substr(at + 1);
        EXPECT_EQ(HtmlEscape(text).Str(), html);
      }
    }
    // Two bytes at every pair of places: a zero byte (copied) or "<", then "&".
    for (size_t first = 0; first < length; ++first) {
      for (size_t second = first + 1; second < length; ++second) {
        for (const char c : {'\0', '<'}) {
          std::string text = plain;
          text[first] = c;
          text[second] = '&';
          const std::string html = plain.substr(0, first) + (c == '<' ? "&lt;" : text.substr(first, 1)) +
                                   plain.substr(first + 1, second - first - 1) + "&amp;" +
                                   plain.substr(second + 1);
          EXPECT_EQ(HtmlEscape(text).Str(), html) << length << " " << first << " " << second;
        }
      }
    }
  }
}

TEST(EscapingTest, HtmlEscapeLinesWithLineBreaks) {
  EXPECT_EQ(HtmlEscapeLines("<b>&\"'\r\nx\ny\r").Str(),
            "&lt;b&gt;&amp;&quot;&#39;<br>x<br>y\r");
}

TEST(EscapingTest, UrlEncodeReservedControlAndSpace) {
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
    EXPECT_EQ(UrlEncodeReserved(TString(c.in)).Str(), c.out);
  }
}

TEST(EscapingTest, UrlDecodeDecodesPercentAndPlusOnce) {
  static const struct {
    const char* text;
    const char* decoded;
  } kCases[] = {
      {"a%20b", "a b"},   {"a+b", "a b"},     {"%41%62", "Ab"},    {"%4", "%4"},
      {"%zz", "%zz"},     {"100%", "100%"},   {"%2e%2E", ".."},    {"%252e", "%2e"},
      {"plain", "plain"}, {"%2F", "/"},       {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UrlDecode(c.text), c.decoded);
  }
}

TEST(EscapingTest, QuoteForShellMakesOneWord) {
  EXPECT_EQ(QuoteForShell("").Str(), "''");
  EXPECT_EQ(QuoteForShell("a b").Str(), "'a b'");
  EXPECT_EQ(QuoteForShell("'; touch /tmp/x; '").Str(), "''\\''; touch /tmp/x; '\\'''");
  EXPECT_EQ(QuoteForShell("$(id) `id` \\").Str(), "'$(id) `id` \\'");
}

TEST(EscapingTest, XmlEscapeChangesOnlyMarkupCharacters) {
  static const struct {
    std::string in;
    std::string out;
  } kCases[] = {
      {"", ""},
      {"a<b>&c", "a&lt;b&gt;&amp;c"},
      {"\"quoted\" 'single'", "\"quoted\" 'single'"},
      {"&amp;", "&amp;amp;"},
      {std::string("x\0y\xff", 4), std::string("x\0y\xff", 4)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(XmlEscape(TString(c.in)).Str(), c.out);
  }
}

TEST(EscapingTest, XmlUnescapeUndoesXmlEscape) {
  static const struct {
    std::string in;
    std::string out;
  } kCases[] = {
      {"", ""},
      {"a&lt;b&gt;&amp;c", "a<b>&c"},
      {"&amp;lt;", "&lt;"},
      {"&quot; &#60; & &l", "&quot; &#60; & &l"},
      {"trailing &", "trailing &"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(XmlUnescape(c.in).Str(), c.out);
  }
  const std::string raw("x<&>\0y\xff &amp; z", 15);
  EXPECT_EQ(XmlUnescape(XmlEscape(TString(raw)).View()).Str(), raw);
}

TEST(EscapingTest, UrlEncodePathKeepsPathCharacters) {
  static const struct {
    std::string in;
    std::string out;
  } kCases[] = {
      {"", ""},
      {"/index.html?a=1&b=2", "/index.html?a=1&b=2"},
      {"/a b", "/a%20b"},
      {"/x\r\nHost: evil", "/x%0D%0AHost:%20evil"},
      {"#%\"<>\\^`{|}", "%23%25%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"\x7f\x80\xff", "%7F%80%FF"},
      {"~!$'()*+,;=:@", "~!$'()*+,;=:@"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(UrlEncodePath(c.in), c.out);
  }
}

TEST(EscapingTest, CutUtf8NeverSplitsACharacter) {
  static const struct {
    std::string in;
    size_t length;
    std::string out;
  } kCases[] = {
      {"", 3, ""},
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"a\xC3\xA4", 2, "a"},              // two-byte sequence cut after its lead byte
      {"a\xC3\xA4", 3, "a\xC3\xA4"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 4, "\xE2\x82\xAC"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80x", 3, ""},
      {"\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80"},
      {"ab\x80\x80\x80\x80", 4, "ab\x80\x80"},  // stray continuation bytes cut where they stand
      {"\xE9t\xE9", 2, "\xE9t"},          // Windows-1252 bytes are no sequence
      {"abc", 0, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in + " / " + std::to_string(c.length));
    EXPECT_EQ(CutUtf8(c.in, c.length), c.out);
  }
}

TEST(EscapingTest, LogTextEscapesMarkupAndEncodesEveryByte) {
  static const struct {
    const char* text;
    const char* escaped;
  } kCases[] = {
      {"<&>\"'", "&lt;&amp;&gt;&quot;'"},
      {"tab\tcr\rlf\n", "tab\tcr\rlf\n"},
      {"\x01\x08\x0B\x0C\x1F\x7F", ""},
      {"Gy\xC5\x91r", "Gy\xC5\x91r"},
      {"\xE9", "&#233;"},
      {"\x91\x92", "&#8216;&#8217;"},
      {"\x80\x9F\xA0\xFF", "&#8364;&#376;&#160;&#255;"},
      {"\x81\x8D\x8F\x90\x9D", "&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;"},
      {"\xC3", "&#195;"},                                    // a sequence cut short
      {"\xC0\xAF", "&#192;&#175;"},                          // overlong
      {"\xED\xA0\x80", "&#237;&#160;&#8364;"},               // surrogate
      {"\xF4\x90\x80\x80", "&#244;&#xFFFD;&#8364;&#8364;"},  // above U+10FFFF
      {"\xEF\xBF\xBE", "&#xFFFD;"},                          // U+FFFE is no XML character
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EscapeLogText(c.text).Str(), c.escaped);
  }
}

TEST(EscapingTest, LogTextDecodesEntitiesAndReferences) {
  static const struct {
    const char* text;
    const char* decoded;
  } kCases[] = {
      {"&lt;&amp;&gt;&quot;&apos;", "<&>\"'"},
      {"&amp;lt;", "&lt;"},
      {"&lsquo;x&rsquo;", "\xE2\x80\x98x\xE2\x80\x99"},
      {"&#233;&#xE9;&#XE9;", "\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#0;&#xD800;&#x110000;&#9999999;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"& &; &unknown; &#; &#x; &#12a;", "& &; &unknown; &#; &#x; &#12a;"},
      {"tail &amp", "tail &amp"},
      {"caf\xE9", "caf\xC3\xA9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecodeLogText(c.text).Str(), c.decoded);
  }
}

}  // namespace
}  // namespace ov
