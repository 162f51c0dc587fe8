#include "web/SocketRead.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

using R = SocketRead::TResult;

TEST(SocketReadTest, ParsesRequests) {
  static const struct {
    const char* input;
    R result;
    const char* method;
    const char* url;
    const char* body;
    size_t left;  // bytes that stay pending
  } kCases[] = {
      {"GET /index.xsi HTTP/1.1\r\nHost: x\r\n\r\n", R::kRequest, "GET", "index.xsi", "", 0},
      {"GET / HTTP/1.0\r\n\r\n", R::kRequest, "GET", "", "", 0},
      {"GET /object.list.xsi?networkid=3 HTTP/1.1\r\n\r\n", R::kRequest, "GET",
       "object.list.xsi?networkid=3", "", 0},
      // A colon in the query does not turn the request line into a header.
      {"GET /a.xsi?t=12:30 HTTP/1.1\r\n\r\n", R::kRequest, "GET", "a.xsi?t=12:30", "", 0},
      {"\r\nGET /a HTTP/1.1\r\n\r\n", R::kRequest, "GET", "a", "", 0},
      {"GET http://host:8080/a.htm HTTP/1.1\r\n\r\n", R::kRequest, "GET", "a.htm", "", 0},
      {"POST /login.xsi HTTP/1.1\r\nContent-Length: 0\r\n\r\n", R::kRequest, "POST", "login.xsi",
       "", 0},
      {"POST /x HTTP/1.1\r\ncontent-length: 5\r\n\r\nhelloGET", R::kRequest, "POST", "x", "hello",
       3},
      {"POST /x HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhello", R::kRequest,
       "POST", "x", "hello", 0},
      {"GET /a HTTP/1.1\r\nHost: x\r\n", R::kNeedMore, "", "", "", 0},
      {"POST /x HTTP/1.1\r\nContent-Length: 10\r\n\r\nabcd", R::kNeedMore, "", "", "", 0},
      {"GET /a HTTP/1.1\nHost: x\n\n", R::kNeedMore, "", "", "", 0},
      {"GET /a HTTP/1.1\r\nNoColon\r\n\r\n", R::kBadRequest, "", "", "", 0},
      {"GET /a\r\n\r\n", R::kBadRequest, "", "", "", 0},
      {"GET /a FTP/1.0\r\n\r\n", R::kBadRequest, "", "", "", 0},
      {"G(T /a HTTP/1.1\r\n\r\n", R::kBadRequest, "", "", "", 0},
      {"GET /a HTTP/1.1\r\nX: a\nb\r\n\r\n", R::kBadRequest, "", "", "", 0},
      {"GET /a HTTP/1.1\r\nX: 1\r\n  folded\r\n\r\n", R::kBadRequest, "", "", "", 0},
      {"POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", R::kBadRequest, "", "", "", 0},
      {"POST /x HTTP/1.1\r\nContent-Length: 5x\r\n\r\n", R::kBadRequest, "", "", "", 0},
      {"POST /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", R::kBadRequest, "",
       "", "", 0},
      {"POST /x HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", R::kBadRequest, "",
       "", "", 0},
      {"POST /x HTTP/1.1\r\nContent-Length: 1114113\r\n\r\n", R::kTooLarge, "", "", "", 0},
      {"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", R::kUnsupported, "", "", "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    std::string pending = c.input;
    THttpRequest request;
    ASSERT_EQ(SocketRead::TakeRequest(&pending, &request), c.result);
    if (c.result != R::kRequest) continue;
    EXPECT_EQ(request.m_method, c.method);
    EXPECT_EQ(request.m_url, c.url);
    EXPECT_EQ(request.m_body, c.body);
    EXPECT_EQ(pending.size(), c.left);
  }
}

TEST(SocketReadTest, NulByteIsRefused) {
  std::string pending("GET /a\0b HTTP/1.1\r\n\r\n", 21);
  THttpRequest request;
  EXPECT_EQ(SocketRead::TakeRequest(&pending, &request), R::kBadRequest);
}

TEST(SocketReadTest, TwoRequestsInOneBuffer) {
  std::string pending = "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n";
  THttpRequest request;
  ASSERT_EQ(SocketRead::TakeRequest(&pending, &request), R::kRequest);
  EXPECT_EQ(request.m_url, "a");
  ASSERT_EQ(SocketRead::TakeRequest(&pending, &request), R::kRequest);
  EXPECT_EQ(request.m_url, "b");
  EXPECT_EQ(SocketRead::TakeRequest(&pending, &request), R::kNeedMore);
  EXPECT_TRUE(pending.empty());
}

TEST(SocketReadTest, OverlongHeaderBlockIsRefused) {
  std::string pending = "GET /" + std::string(THttpRequest::kMaxHeaderBlock, 'a');
  THttpRequest request;
  EXPECT_EQ(SocketRead::TakeRequest(&pending, &request), R::kTooLarge);
  std::string headers = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 10000; ++i) headers += "X-H" + std::to_string(i) + ": v\r\n";
  headers += "\r\n";
  EXPECT_EQ(SocketRead::TakeRequest(&headers, &request), R::kTooLarge);
}

TEST(SocketReadTest, LargestBodyIsAccepted) {
  const size_t n = THttpRequest::kMaxBody;
  std::string pending = "POST /x HTTP/1.1\r\nContent-Length: " + std::to_string(n) + "\r\n\r\n" +
                        std::string(n, 'b');
  THttpRequest request;
  ASSERT_EQ(SocketRead::TakeRequest(&pending, &request), R::kRequest);
  EXPECT_EQ(request.m_body.size(), n);
}

}  // namespace
}  // namespace ov
