#include "platform/CurlTransfers.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/Cancellation.h"
#include "platform/Thread.h"
#include "platform/WakeEvent.h"

namespace ov::platform {

namespace {

using TClock = std::chrono::steady_clock;
// The epoll data of the loop's own descriptors; a socket's is its descriptor (>= 0).
constexpr int64_t kWakeData = -1;
constexpr int64_t kStopData = -2;

}  // namespace

class CurlTransfers::Impl {
 public:
  struct TJob {
    CURL* easy = nullptr;
    const CancelSource* stop = nullptr;
    Done done;
  };

  Impl() = default;

  // On any thread: queued for the loop.
  void Post(std::unique_ptr<TJob> job) {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      if (!m_failed && !m_thread) Start();
      if (!m_failed) {
        m_posted.push_back(std::move(job));
        ++m_count;
        m_wake.Set();
        return;
      }
    }
    job->done(CURLE_ABORTED_BY_CALLBACK);
  }

  std::size_t Count() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_count;
  }

 private:
  // REQUIRES: m_mutex held.
  void Start() {
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_multi = curl_multi_init();
    if (m_epoll < 0 || m_multi == nullptr || m_wake.Open()) {
      m_failed = true;
      return;
    }
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &OnSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &OnTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = static_cast<uint64_t>(kWakeData);
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake.Handle(), &wake) != 0) {
      m_failed = true;
      return;
    }
    m_thread = std::make_unique<Thread>("curl-transfers", [this] { Run(); });
    if (m_thread->Start() != 0) {
      m_thread.reset();
      m_failed = true;
    }
  }

  static int OnSocket(CURL* /*easy*/, curl_socket_t fd, int what, void* self, void* /*socketp*/) {
    auto& impl = *static_cast<Impl*>(self);
    if (what == CURL_POLL_REMOVE) {
      if (impl.m_sockets.erase(fd) != 0) ::epoll_ctl(impl.m_epoll, EPOLL_CTL_DEL, fd, nullptr);
      return 0;
    }
    epoll_event event{};
    event.events = (what & CURL_POLL_IN ? EPOLLIN : 0u) | (what & CURL_POLL_OUT ? EPOLLOUT : 0u);
    event.data.u64 = static_cast<uint64_t>(fd);
    if (impl.m_sockets.insert(fd).second) {
      if (::epoll_ctl(impl.m_epoll, EPOLL_CTL_ADD, fd, &event) == 0 || errno != EEXIST) return 0;
    }
    ::epoll_ctl(impl.m_epoll, EPOLL_CTL_MOD, fd, &event);
    return 0;
  }

  static int OnTimer(CURLM* /*multi*/, long milliseconds, void* self) {
    auto& impl = *static_cast<Impl*>(self);
    impl.m_timerAt = milliseconds < 0 ? TClock::time_point::max()
                                      : TClock::now() + std::chrono::milliseconds(milliseconds);
    return 0;
  }

  // curl's progress call: a transfer whose stop was cancelled ends there too (a stop without
  // a descriptor is seen that way only).
  static int OnProgress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return stop != nullptr && static_cast<const CancelSource*>(stop)->IsCancelled() ? 1 : 0;
  }

  void Begin(std::unique_ptr<TJob> owned) {
    TJob* job = owned.get();
    m_jobs.emplace(job->easy, std::move(owned));
    if (job->stop != nullptr && job->stop->IsCancelled()) {
      Finish(job, CURLE_ABORTED_BY_CALLBACK);
      return;
    }
    if (job->stop != nullptr && job->stop->Handle() >= 0 && m_stops[job->stop]++ == 0) {
      epoll_event cancelled{};
      cancelled.events = EPOLLIN;
      cancelled.data.u64 = static_cast<uint64_t>(kStopData);
      // Several stops share the one tag: each wake-up looks at every stop.
      ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, job->stop->Handle(), &cancelled);
    }
    curl_easy_setopt(job->easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(job->easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(job->easy, CURLOPT_XFERINFODATA, const_cast<CancelSource*>(job->stop));
    if (curl_multi_add_handle(m_multi, job->easy) != CURLM_OK) {
      Finish(job, CURLE_FAILED_INIT);
      return;
    }
    // The timer callback set the first expiry: the transfer starts when it is driven then.
  }

  // Drives the multi for a socket's readiness (or its timer) and ends the transfers done.
  void Drive(curl_socket_t fd, int flags) {
    int running = 0;
    curl_multi_socket_action(m_multi, fd, flags, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto found = m_jobs.find(message->easy_handle);
      if (found != m_jobs.end()) Finish(found->second.get(), message->data.result);
    }
  }

  void Finish(TJob* job, CURLcode code) {
    auto found = m_jobs.find(job->easy);
    if (found == m_jobs.end()) return;
    std::unique_ptr<TJob> owned = std::move(found->second);
    m_jobs.erase(found);
    // Its sockets leave the epoll set through the socket callback; the handle goes back to
    // its caller without our progress call.
    curl_multi_remove_handle(m_multi, job->easy);
    curl_easy_setopt(job->easy, CURLOPT_XFERINFODATA, nullptr);
    if (job->stop != nullptr && job->stop->Handle() >= 0) {
      auto stop = m_stops.find(job->stop);
      if (stop != m_stops.end() && --stop->second == 0) {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, job->stop->Handle(), nullptr);
        m_stops.erase(stop);
      }
    }
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      --m_count;
    }
    owned->done(code);
  }

  void EndCancelled() {
    std::vector<TJob*> cancelled;
    for (const auto& [easy, job] : m_jobs) {
      if (job->stop != nullptr && job->stop->IsCancelled()) cancelled.push_back(job.get());
    }
    for (TJob* job : cancelled) Finish(job, CURLE_ABORTED_BY_CALLBACK);
  }

  void Run() {
    std::array<epoll_event, 256> events{};
    // Stops without a descriptor are looked at this often.
    constexpr std::chrono::milliseconds kSweep{1000};
    auto nextSweep = TClock::now() + kSweep;
    for (;;) {
      int timeout = static_cast<int>(kSweep.count());
      if (m_timerAt != TClock::time_point::max()) {
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(m_timerAt - TClock::now());
        timeout = static_cast<int>(std::clamp<int64_t>(wait.count(), 0, timeout));
      }
      const int ready = ::epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()),
                                     timeout);
      if (ready < 0 && errno != EINTR) return;
      bool stopped = false;
      for (int i = 0; i < std::max(ready, 0); ++i) {
        const auto data = static_cast<int64_t>(events[static_cast<size_t>(i)].data.u64);
        if (data == kWakeData) {
          std::vector<std::unique_ptr<TJob>> posted;
          {
            std::lock_guard<std::mutex> hold(m_mutex);
            posted.swap(m_posted);
            m_wake.Reset();
          }
          for (std::unique_ptr<TJob>& job : posted) Begin(std::move(job));
          continue;
        }
        if (data == kStopData) {
          stopped = true;
          continue;
        }
        const int fd = static_cast<int>(data);
        // A socket an earlier event of this round ended is no longer curl's.
        if (m_sockets.count(fd) == 0) continue;
        const uint32_t what = events[static_cast<size_t>(i)].events;
        const int flags = (what & EPOLLIN ? CURL_CSELECT_IN : 0) |
                          (what & EPOLLOUT ? CURL_CSELECT_OUT : 0) |
                          (what & (EPOLLERR | EPOLLHUP) ? CURL_CSELECT_ERR : 0);
        Drive(fd, flags);
      }
      const auto now = TClock::now();
      if (stopped || now >= nextSweep) {
        EndCancelled();
        nextSweep = now + kSweep;
      }
      // The timer when due; the drive may set it again.
      if (m_timerAt <= now) {
        m_timerAt = TClock::time_point::max();
        Drive(CURL_SOCKET_TIMEOUT, 0);
      }
    }
  }

  mutable std::mutex m_mutex;
  std::vector<std::unique_ptr<TJob>> m_posted;
  std::size_t m_count = 0;
  bool m_failed = false;
  WakeEvent m_wake;
  int m_epoll = -1;
  CURLM* m_multi = nullptr;  // every transfer's; never cleaned up, as the loop never ends
  std::unique_ptr<Thread> m_thread;
  // The loop thread's own.
  std::unordered_map<CURL*, std::unique_ptr<TJob>> m_jobs;
  std::unordered_set<int> m_sockets;  // registered on the epoll set
  TClock::time_point m_timerAt = TClock::time_point::max();
  std::unordered_map<const CancelSource*, int> m_stops;
};

CurlTransfers::CurlTransfers() : m_impl(new Impl()) {}

// Never destroyed (Shared): the loop runs until the process ends.
CurlTransfers::~CurlTransfers() = default;

CurlTransfers& CurlTransfers::Shared() {
  static CurlTransfers* shared = new CurlTransfers();
  return *shared;
}

CURLSH* CurlTransfers::MakeOwnConnections() {
  CURLSH* share = curl_share_init();
  // Its names' look-ups too, as a multi handle of its own kept them: one request does not
  // take another's answer.
  if (share != nullptr &&
      (curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK ||
       curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK)) {
    curl_share_cleanup(share);
    return nullptr;
  }
  return share;
}

void CurlTransfers::Perform(CURL* easy, const CancelSource* stop, Done done) {
  auto job = std::make_unique<Impl::TJob>();
  job->easy = easy;
  job->stop = stop;
  job->done = std::move(done);
  m_impl->Post(std::move(job));
}

std::size_t CurlTransfers::GetRunningCount() const { return m_impl->Count(); }

}  // namespace ov::platform
