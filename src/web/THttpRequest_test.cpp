#include "web/THttpRequest.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

std::string Join(const TNameValueList& pairs) {
  std::string out;
  for (int i = 0; i < pairs.GetPairCount(); ++i) {
    out += pairs.GetPair(i).GetName().Str() + "=" + pairs.GetPair(i).GetValue().Str() + "|";
  }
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
    TNameValueList pairs;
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
    TNameValueList pairs;
    THttpRequest::ParseFormBody(c.body, &pairs);
    EXPECT_EQ(Join(pairs), c.expected);
  }
}

TEST(THttpRequestTest, HeaderLookupIgnoresCase) {
  THttpRequest r;
  r.AddHeader("content-length", "5");
  r.AddHeader("X-Content-Type-Options", "a");
  r.AddHeader("Content-Type", "b");
  ASSERT_NE(r.FindHeader("Content-Length"), nullptr);
  EXPECT_EQ(r.FindHeader("CONTENT-LENGTH")->GetValue(), "5");
  EXPECT_EQ(r.FindHeader("Content"), nullptr);
  ASSERT_NE(r.FindHeaderContaining("content-type", 1), nullptr);
  EXPECT_EQ(r.FindHeaderContaining("content-type", 1)->GetValue(), "b");
  EXPECT_EQ(r.FindHeaderContaining("content-type", 2), nullptr);
}

TEST(THttpRequestTest, ParamLookup) {
  THttpRequest r;
  TNameValueList params;
  params.AddPair("lst", "1");
  params.AddPair("btnCancel_x", "go");
  params.AddPair("lst", "2");
  r.AddParams(params);
  ASSERT_NE(r.FindParam("lst", 1), nullptr);
  EXPECT_EQ(r.FindParam("lst", 1)->GetValue(), "2");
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
    r.AddHeader("accept-encoding", c.value);
    EXPECT_EQ(r.AcceptsGzip(), c.gzip);
  }
  EXPECT_FALSE(THttpRequest().AcceptsGzip());
}

TEST(THttpRequestTest, WantsClose) {
  THttpRequest r;
  EXPECT_FALSE(r.WantsClose());
  r.AddHeader("Connection", "keep-alive");
  EXPECT_FALSE(r.WantsClose());
  r.AddHeader("connection", "TE, Close");
  EXPECT_TRUE(r.WantsClose());
}

TEST(THttpRequestTest, FormattedHeadersNeverCarryLineBreaks) {
  THttpRequest r;
  r.AddHeader("HTTP/1.1 302 Moved", "");
  r.AddHeader("Location", "a\r\nSet-Cookie: x=1");
  r.AddHeader("Empty", "");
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
