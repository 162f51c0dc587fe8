#include "platform/CurlTransfers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/Cancellation.h"
#include "platform/Event.h"
#include "testing/LoopbackSockets.h"
#include "testing/TSilentListener.h"

namespace ov::platform {
namespace {

constexpr std::chrono::milliseconds kWait{10000};

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// A port nothing listens on: a connect to it is refused at once.
uint16_t ClosedPort() {
  uint16_t port = 0;
  const int fd = ListenOnLoopback(1, port);
  ::close(fd);
  return port;
}

// The outcome of one transfer of curl's multi interface on the loop; a stop cancelled as
// given (before the transfer, or once it waits), or none.
TEST(CurlTransfersTest, EndsEachTransferWithCurlsOutcome) {
  TSilentListener silent;
  static const struct {
    const char* name;
    bool silentPeer;
    int cancel;  // 0 never, 1 before the transfer, 2 while it waits
    CURLcode outcome;
  } kCases[] = {
      {"refused", false, 0, CURLE_COULDNT_CONNECT},
      {"silent, stopped while waiting", true, 2, CURLE_ABORTED_BY_CALLBACK},
      {"stopped before it began", true, 1, CURLE_ABORTED_BY_CALLBACK},
  };
  curl_global_init(CURL_GLOBAL_DEFAULT);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    ASSERT_TRUE(easy && multi);
    const std::string url = "http://127.0.0.1:" +
                            std::to_string(c.silentPeer ? silent.Port() : ClosedPort()) + "/";
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    // Far beyond the test's own wait: only the stop can end the silent case in time.
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, 600000L);
    CancelSource stop;
    if (c.cancel == 1) stop.Cancel();
    Event ended(Event::Mode::kManualReset);
    CURLcode outcome = CURLE_OK;
    CurlTransfers::Shared().Perform(multi.get(), easy.get(), &stop, [&](CURLcode code) {
      outcome = code;
      ended.Set();
    });
    if (c.cancel == 2) {
      EXPECT_FALSE(ended.Wait(std::chrono::milliseconds(200)));
      stop.Cancel();
    }
    ASSERT_TRUE(ended.Wait(kWait));
    EXPECT_EQ(outcome, c.outcome);
  }
  EXPECT_EQ(CurlTransfers::Shared().GetRunningCount(), 0u);
}

}  // namespace
}  // namespace ov::platform
