#include "foundation/WebText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov {
namespace {

TEST(WebTextTest, MimeTypes) {
  static const struct {
    const char* extension;
    const char* type;
  } kCases[] = {
      {".JPG", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".txt", "text/html"},
      {"", "application/unknown"},
      {".Html", "text/html"},
      {".png", "image/png"},
      {".gif", "image/gif"},
      {".xml", "text/xml"},
      {".mpe", "video/mpeg"},
      {".MOV", "video/quicktime"},
      {".js", "application/x-javascript"},
      {".css", "text/css"},
      {"jpg", "text/html"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(GetMimeType(c.extension), c.type);
    TString type;
    GetMimeType(c.extension, &type);
    EXPECT_EQ(type, c.type);
  }
  EXPECT_EQ(GetMimeType(nullptr), "application/unknown");
}

TEST(WebTextTest, HtmlLinks) {
  using Links = std::vector<std::pair<std::string, std::string>>;
  static const struct {
    const char* html;
    Links links;
  } kCases[] = {
      {"<a href=\"page.htm\" title=\"Next\">x</a>", {{"page.htm", "Next"}}},
      {"<A HREF=x>", {}},
      {"<a href=page.htm class=x>", {{"page.htm", ""}}},
      {"<a href=\"#top\"><a href=mailto:someone><a href=\"javascript:void(0)\"><a href=/>", {}},
      {"<a href=me@example.org>", {}},
      {"<a title=\" spaced \" href= \" b.htm \" >", {{"b.htm", "spaced"}}},
      {"<p><a href=one.htm>1</a> <b>x</b> <a href=two.htm>2</a></p>",
       {{"one.htm", ""}, {"two.htm", ""}}},
      {"<a href=\"unterminated", {{"unterminated", ""}}},
      {"<a href=", {}},
      {"<>< <a", {}},
      {"", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.html);
    TPtrArray<THtmlLink> links;
    ExtractHtmlLinks(TString(c.html), &links);
    ASSERT_EQ(links.GetCount(), static_cast<int>(c.links.size()));
    for (int i = 0; i < links.GetCount(); ++i) {
      EXPECT_EQ(links.GetAt(i).url.Str(), c.links[static_cast<size_t>(i)].first);
      EXPECT_EQ(links.GetAt(i).text.Str(), c.links[static_cast<size_t>(i)].second);
      EXPECT_EQ(links.GetAt(i).flag, 0);
    }
  }
}

TEST(WebTextTest, ManyOpenBracketsStayLinear) {
  // A hostile page of unclosed tags must not cost quadratic time.
  std::string page;
  for (int i = 0; i < 200000; ++i) page += "<a title";
  TPtrArray<THtmlLink> links;
  ExtractHtmlLinks(TString(page), &links);
  EXPECT_EQ(links.GetCount(), 0);
}

TEST(WebTextTest, Keywords) {
  static const struct {
    std::vector<const char*> keywords;
    int result;
  } kCases[] = {
      {{"ok", "server"}, 0},
      {{"ok", "server", "down"}, 32},
      {{"down", "ok"}, 32},
      {{}, 0},
      {{""}, 0},
      {{"SERVER OK"}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keywords.size());
    TPtrArray<TString> keywords;
    for (const char* k : c.keywords) keywords.Add(TString(k));
    EXPECT_EQ(CheckKeywords(TString("Server OK"), &keywords), c.result);
  }
  EXPECT_EQ(CheckKeywords(TString("x"), nullptr), 0);
}

TEST(WebTextTest, ContentChecksum) {
  EXPECT_EQ(ComputeContentChecksum(TString("")), 0u);
  // First byte: 'A' (65) ^ (55665 >> 8 = 217) = 152.
  EXPECT_EQ(ComputeContentChecksum(TString("A")), 152u);
  // Second byte runs on r = (152 + 55665) * 52845 + 22719 mod 65536.
  const uint16_t r = static_cast<uint16_t>((152u + 55665u) * 52845u + 22719u);
  EXPECT_EQ(ComputeContentChecksum(TString("AB")), 152u + static_cast<uint8_t>('B' ^ (r >> 8)));
  EXPECT_NE(ComputeContentChecksum(TString("page one")),
            ComputeContentChecksum(TString("page 0ne")));
  EXPECT_EQ(ComputeContentChecksum(TString("same")), ComputeContentChecksum(TString("same")));
}

TEST(WebTextTest, HttpDates) {
  constexpr std::time_t k1994 = 784111777;  // 1994-11-06 08:49:37 UTC
  constexpr std::time_t kNow = 1796601600;  // 2026-12-07 00:00:00 UTC
  static const struct {
    const char* text;
    std::optional<std::time_t> value;
  } kCases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", k1994},
      {"Sun Nov  6 08:49:37 1994", k1994},
      {"Sun Nov 6 08:49:37 1994 ", k1994},
      {"Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},  // the dash form stays invalid
      {"Sun, 06 Nov 94 08:49:37 GMT", k1994},            // 2094 is more than 50 years ahead
      {"Sun, 06 Nov 26 08:49:37 GMT", 1793954977},       // 2026-11-06
      {"Sat, 06 Nov 76 08:49:37 GMT", 3371878177},       // 2076: exactly 50 years ahead
      {"Sun, 06 NOV 1994 08:49:37 GMT", k1994},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Tue, 29 Feb 2000 12:00:00 GMT", 951825600},
      {"Wed, 30 Feb 2000 12:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:60:00 GMT", std::nullopt},
      {"Sun, 32 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 00 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 November 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Xyz 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49 GMT", std::nullopt},
      {"Sun, 6x Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 -8:49:37 GMT", std::nullopt},
      {"", std::nullopt},
      {"Sun,", std::nullopt},
      {",,,,", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseHttpDate(TString(c.text), kNow), c.value);
  }
}

TEST(WebTextTest, HttpDateUsesTheClock) {
  EXPECT_EQ(ParseHttpDate(TString("Sun, 06 Nov 1994 08:49:37 GMT")), 784111777);
}

}  // namespace
}  // namespace ov
