#include "web/WebPageHelpers.h"

#include <gtest/gtest.h>

#include "web/THttpRequest.h"

namespace ov {
namespace {

TEST(WebPageHelpersTest, OnlyRelativeAddressesOfThisServerAreLocal) {
  static const struct {
    const char* url;
    bool local;
  } kCases[] = {
      {"index.xsi", true},
      {"object.list.xsi?networkid=3&x=a:b", true},
      {"/index.xsi", true},
      {"network.info.xsi#top", true},
      {"", false},
      {"http://evil.example/", false},
      {"HTTPS://evil.example/", false},
      {"//evil.example", false},
      {"/\\evil.example", false},
      {"\\\\evil.example", false},
      {"javascript:alert(1)", false},
      {"data:text/html,x", false},
      {"index.xsi\r\nSet-Cookie: a=1", false},
      {"index.xsi x", false},
      {"\xc3\xa4.xsi", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsLocalUrl(c.url), c.local);
  }
}

TEST(WebPageHelpersTest, LastUrlFallsBackToTheHomePage) {
  THttpRequest request;
  TString url = "unchanged";
  EXPECT_EQ(GetLastUrl(request, url), 1);
  EXPECT_EQ(url.Str(), "unchanged");
  TNameValueList params;
  params.AddPair("lasturl", "http://evil.example/");
  request.AddParams(params);
  EXPECT_EQ(GetLastUrl(request, url), 0);
  EXPECT_EQ(url.Str(), "index.xsi");

  THttpRequest local;
  TNameValueList localParams;
  localParams.AddPair("lasturl", "object.list.xsi?networkid=3");
  local.AddParams(localParams);
  EXPECT_EQ(GetLastUrl(local, url), 0);
  EXPECT_EQ(url.Str(), "object.list.xsi?networkid=3");
}

}  // namespace
}  // namespace ov
