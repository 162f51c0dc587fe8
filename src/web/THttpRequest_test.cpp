#include "web/THttpRequest.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

std::string Join(const THttpFieldList& pairs) {
  std::string out;
  for (const auto& p : pairs) out += p.name + "=" + p.value + "|";
  return out;
}

TEST(THttpRequestTest, QueryParameters) {
  static const struct {
    const char* url;
    const char* expected;
  } kCases[] = {
      {"object.list.xsi?a=1&b&c=x%41+y", "a=1|c=xA y|"},
      {"a=1&b=2", "a=1|b=2|"},  // no '?': the whole URL is the query
      {"x.xsi?", ""},
      {"x.xsi?n=%zz%4", "n=%zz%4|"},
      {"x.xsi?n=1&n=2&=3", "n=1|n=2|=3|"},
      {"x.xsi?a==b", "a==b|"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    THttpFieldList pairs;
    THttpRequest::ParseQueryString(c.url, &pairs);
    EXPECT_EQ(Join(pairs), c.expected);
  }
}

TEST(THttpRequestTest, FormBody) {
  static const struct {
    const char* body;
    const char* expected;
  } kCases[] = {
      {"txtUsername=jsmith&txtPassword=", "txtUsername=jsmith|txtPassword=|"},
      {"a&b=c", "a&b=c|"},
      {"a=1&b", "a=1|b=|"},
      {"a=1&", "a=1|"},
      {"t=x%41+y%0d%0a", "t=xA y\r\n|"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    THttpFieldList pairs;
    THttpRequest::ParseFormBody(c.body, &pairs);
    EXPECT_EQ(Join(pairs), c.expected);
  }
}

TEST(THttpRequestTest, HeaderLookupIgnoresCase) {
  THttpRequest r;
  r.m_headers = {{"content-length", "5"}, {"X-Content-Type-Options", "a"}, {"Content-Type", "b"}};
  ASSERT_NE(r.FindHeader("Content-Length"), nullptr);
  EXPECT_EQ(r.FindHeader("CONTENT-LENGTH")->value, "5");
  EXPECT_EQ(r.FindHeader("Content"), nullptr);
  ASSERT_NE(r.FindHeaderContaining("content-type", 1), nullptr);
  EXPECT_EQ(r.FindHeaderContaining("content-type", 1)->value, "b");
  EXPECT_EQ(r.FindHeaderContaining("content-type", 2), nullptr);
}

TEST(THttpRequestTest, ParamLookup) {
  THttpRequest r;
  r.AddParams({{"lst", "1"}, {"btnCancel_x", "go"}, {"lst", "2"}});
  ASSERT_NE(r.FindParam("lst", 1), nullptr);
  EXPECT_EQ(r.FindParam("lst", 1)->value, "2");
  EXPECT_EQ(r.FindParam("LST", 0), nullptr);
  EXPECT_EQ(r.FindParam("btnCancel", 0), nullptr);
  ASSERT_NE(r.FindParamContaining("btnCancel", 0), nullptr);
  r.Reset();
  EXPECT_EQ(r.FindParam("lst", 0), nullptr);
}

TEST(THttpRequestTest, AcceptsGzip) {
  static const struct {
    const char* value;
    bool gzip;
  } kCases[] = {
      {"gzip, deflate, br", true}, {"deflate", false},  {"GZIP", true},
      {"gzip;q=0", false},         {"gzip; q=0.5", true}, {"x-gzip", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    THttpRequest r;
    r.m_headers = {{"accept-encoding", c.value}};
    EXPECT_EQ(r.AcceptsGzip(), c.gzip);
  }
  EXPECT_FALSE(THttpRequest().AcceptsGzip());
}

TEST(THttpRequestTest, WantsClose) {
  THttpRequest r;
  EXPECT_FALSE(r.WantsClose());
  r.m_headers = {{"Connection", "keep-alive"}};
  EXPECT_FALSE(r.WantsClose());
  r.m_headers = {{"connection", "TE, Close"}};
  EXPECT_TRUE(r.WantsClose());
}

TEST(THttpRequestTest, FormattedHeadersNeverCarryLineBreaks) {
  THttpRequest r;
  r.m_headers = {{"HTTP/1.1 302 Moved", ""}, {"Location", "a\r\nSet-Cookie: x=1"}, {"Empty", ""}};
  EXPECT_EQ(r.FormatHeaders(), "HTTP/1.1 302 Moved\r\nLocation: aSet-Cookie: x=1\r\nEmpty\r\n\r\n");
}

TEST(THttpRequestTest, CopyUntilBoundary) {
  static const struct {
    const char* body;
    const char* boundary;
    bool found;
    const char* part;
  } kCases[] = {
      {"--XYabc--XYrest", "--XY", true, "Yabc"},
      {"no boundary", "--XY", false, "no boundary"},
      {"--XYtail", "--XY", false, "Ytail"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    std::string part;
    EXPECT_EQ(CopyUntilBoundary(c.body, c.boundary, &part), c.found);
    EXPECT_EQ(part, c.part);
  }
}

}  // namespace
}  // namespace ov
