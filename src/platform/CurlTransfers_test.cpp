#include "platform/CurlTransfers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/Cancellation.h"
#include "platform/Event.h"
#include "testing/LoopbackSockets.h"
#include "testing/TNginxPeer.h"
#include "testing/TScriptedPeer.h"
#include "testing/TSilentListener.h"

namespace ov::platform {
namespace {

constexpr std::chrono::milliseconds kWait{10000};

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ShareDeleter {
  void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};

// Performs the transfer set up on `easy` on the loop and waits for its outcome.
CURLcode PerformAndWait(CURL* easy) {
  Event ended(Event::Mode::kManualReset);
  CURLcode outcome = CURLE_OK;
  CurlTransfers::Shared().Perform(easy, nullptr, [&](CURLcode code) {
    outcome = code;
    ended.Set();
  });
  EXPECT_TRUE(ended.Wait(kWait));
  return outcome;
}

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
    ASSERT_TRUE(easy);
    const std::string url = "http://127.0.0.1:" +
                            std::to_string(c.silentPeer ? silent.Port() : ClosedPort()) + "/";
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    // Far beyond the test's own wait: only the stop can end the silent case in time.
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, 600000L);
    CancelSource stop;
    if (c.cancel == 1) stop.Cancel();
    Event ended(Event::Mode::kManualReset);
    CURLcode outcome = CURLE_OK;
    CurlTransfers::Shared().Perform(easy.get(), &stop, [&](CURLcode code) {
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

// Every transfer runs on the loop's one multi handle, yet a request's connections stay its own:
// its next transfer takes its kept connection, another request's never does.
TEST(CurlTransfersTest, EachRequestKeepsItsConnectionsToItself) {
  TNginxPeer nginx(TScriptedPeer::ScriptsRoot() + "/nginx");
  ASSERT_TRUE(nginx.IsRunning()) << nginx.GetStartError();
  nginx.PutFile("page", "ok");
  curl_global_init(CURL_GLOBAL_DEFAULT);
  struct TRequest {
    std::unique_ptr<CURLSH, ShareDeleter> connections{CurlTransfers::MakeOwnConnections()};
    std::unique_ptr<CURL, EasyDeleter> easy{curl_easy_init()};
  };
  TRequest first;
  TRequest second;
  const std::string url = "http://127.0.0.1:" + std::to_string(nginx.GetPort()) + "/page";
  for (TRequest* request : {&first, &second}) {
    ASSERT_TRUE(request->connections && request->easy);
    // The page's bytes go nowhere.
    curl_easy_setopt(request->easy.get(), CURLOPT_WRITEFUNCTION,
                     +[](char*, size_t size, size_t count, void*) { return size * count; });
    ASSERT_EQ(curl_easy_setopt(request->easy.get(), CURLOPT_SHARE, request->connections.get()),
              CURLE_OK);
  }
  // The request, the connections it made and the local port of the one it used.
  static const struct {
    int request;
    long made;
    int samePortAs;  // the step whose port it used, or -1 for a port of its own
  } kSteps[] = {
      {0, 1, -1},  // the first request connects
      {1, 1, -1},  // the second connects too: the first one's idle connection is not its
      {0, 0, 0},   // the first takes its own again
      {1, 0, 1},   // and so does the second
  };
  std::vector<long> ports;
  for (size_t step = 0; step < std::size(kSteps); ++step) {
    SCOPED_TRACE(step);
    CURL* easy = (kSteps[step].request == 0 ? first : second).easy.get();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    ASSERT_EQ(PerformAndWait(easy), CURLE_OK);
    long made = -1;
    long port = 0;
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &made);
    curl_easy_getinfo(easy, CURLINFO_LOCAL_PORT, &port);
    EXPECT_EQ(made, kSteps[step].made);
    for (size_t earlier = 0; earlier < ports.size(); ++earlier) {
      EXPECT_EQ(port == ports[earlier], static_cast<int>(earlier) == kSteps[step].samePortAs)
          << "step " << earlier;
    }
    ports.push_back(port);
  }
  EXPECT_EQ(nginx.GetRequests(4),
            "GET /page HTTP/1.1\nGET /page HTTP/1.1\nGET /page HTTP/1.1\nGET /page HTTP/1.1\n");
}

}  // namespace
}  // namespace ov::platform
