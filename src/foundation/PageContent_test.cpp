#include "foundation/PageContent.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ov {
namespace {

TEST(PageContentTest, HtmlLinks) {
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

TEST(PageContentTest, ManyOpenBracketsStayLinear) {
  // A hostile page of unclosed tags must not cost quadratic time.
  std::string page;
  for (int i = 0; i < 200000; ++i) page += "<a title";
  TPtrArray<THtmlLink> links;
  ExtractHtmlLinks(TString(page), &links);
  EXPECT_EQ(links.GetCount(), 0);
}

TEST(PageContentTest, Keywords) {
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

TEST(PageContentTest, ContentChecksum) {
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

}  // namespace
}  // namespace ov
