#include "platform/ReadinessLoop.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include "platform/Cancellation.h"
#include "platform/TcpStream.h"
#include "platform/Thread.h"
#include "platform/WaitDeadline.h"

namespace ov::platform {

namespace {

constexpr uint64_t kWakeId = 0;
constexpr uint64_t kStopId = 1;

}  // namespace

ReadinessLoop::ReadinessLoop() : m_posted(std::make_shared<TPosted>()) {
  m_posted->wake = &m_wake;
}

ReadinessLoop::~ReadinessLoop() {
  Stop();
  if (m_epoll >= 0) ::close(m_epoll);
}

Error ReadinessLoop::Start(const CancelSource* stop) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_thread) return {};
  if (m_stopped) return Error(ECANCELED, "readiness loop: stopped");
  if (m_epoll < 0) {
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) return Error::FromErrno("epoll_create1", "", errno);
    if (Error error = m_wake.Open()) return error;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = kWakeId;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake.Handle(), &wake) != 0) {
      return Error::FromErrno("epoll_ctl", "wake event", errno);
    }
    m_stop = stop;
    // A source without a descriptor is still seen as each wait begins.
    if (stop != nullptr && stop->Handle() >= 0) {
      epoll_event cancelled{};
      cancelled.events = EPOLLIN;
      cancelled.data.u64 = kStopId;
      if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, stop->Handle(), &cancelled) != 0) {
        return Error::FromErrno("epoll_ctl", "cancel source", errno);
      }
    }
  }
  auto thread = std::make_unique<Thread>("readiness", [this] { Run(); });
  if (const int rc = thread->Start(); rc != 0) {
    return Error::FromErrno("pthread_create", "readiness loop", rc);
  }
  m_thread = std::move(thread);
  return {};
}

ReadinessLoop::TEntry ReadinessLoop::TakeOut(
    std::unordered_map<uint64_t, TEntry>::iterator found) {
  if (found->second.fd >= 0) ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, found->second.fd, nullptr);
  m_deadlines.erase(found->second.deadlineAt);
  TEntry entry = std::move(found->second);
  m_entries.erase(found);
  return entry;
}

std::unordered_map<uint64_t, ReadinessLoop::TEntry> ReadinessLoop::TakeAll() {
  for (const auto& [id, entry] : m_entries) {
    if (entry.fd >= 0) ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, entry.fd, nullptr);
  }
  m_deadlines.clear();
  return std::exchange(m_entries, {});
}

void ReadinessLoop::Stop() {
  std::unordered_map<uint64_t, TEntry> left;
  std::unique_ptr<Thread> thread;
  {
    // Answers that come from now on are dropped: their waits end here.
    std::lock_guard<std::mutex> posted(m_posted->mutex);
    m_posted->closed = true;
    m_posted->answers.clear();
  }
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_stopped = true;
    left = TakeAll();
    thread = std::move(m_thread);
    if (m_wake.IsOpen()) m_wake.Set();
  }
  if (thread) thread->Join();
  const Error cancelled = Error::FromErrno("wait", "", ECANCELED);
  for (auto& [id, entry] : left) Finish(std::move(entry), cancelled);
}

void ReadinessLoop::Connect(TcpStream& stream, const SocketAddress& peer,
                            std::chrono::milliseconds timeout, Done done) {
  if (m_stop != nullptr && m_stop->IsCancelled()) {
    done(Error::FromErrno("connect", peer.Text(), ECANCELED));
    return;
  }
  bool pending = false;
  if (Error error = stream.BeginConnect(peer, pending)) {
    done(error);
    return;
  }
  if (!pending) {
    done(Error());
    return;
  }
  TEntry entry;
  entry.fd = stream.Handle();
  entry.stream = &stream;
  entry.peer = peer;
  entry.deadline = TClock::now() + timeout;
  entry.done = std::move(done);
  Add(std::move(entry), EPOLLOUT);
}

ReadinessLoop& ReadinessLoop::Shared() {
  // Never destroyed: waits may be under way as the process ends.
  static ReadinessLoop* shared = [] {
    auto* loop = new ReadinessLoop();
    (void)loop->Start();
    return loop;
  }();
  return *shared;
}

void ReadinessLoop::Wait(const Socket& socket, Socket::Ready ready,
                         std::chrono::milliseconds timeout, Done done) {
  Wait(socket.Handle(), ready, timeout, std::move(done));
}

void ReadinessLoop::Wait(int descriptor, Socket::Ready ready, std::chrono::milliseconds timeout,
                         Done done) {
  TEntry entry;
  entry.fd = descriptor;
  entry.deadline = TClock::now() + timeout;
  entry.done = std::move(done);
  Add(std::move(entry), ready == Socket::Ready::kReadable ? EPOLLIN : EPOLLOUT);
}

void ReadinessLoop::Resolve(const std::string& host, uint16_t port, AddressFamily family,
                            std::chrono::milliseconds timeout, Resolved done) {
  TEntry entry;
  entry.deadline = WaitDeadline(timeout);
  entry.resolved = std::move(done);
  const uint64_t id = Add(std::move(entry), 0);
  if (id == 0) return;
  ResolveInBackground(host, port, family,
                      [posted = m_posted, id](const Error& error,
                                              const std::vector<SocketAddress>& found) {
                        std::lock_guard<std::mutex> hold(posted->mutex);
                        if (posted->closed) return;
                        posted->answers.emplace_back(id, error, found);
                        posted->wake->Set();
                      });
}

bool ReadinessLoop::Post(Done done) {
  // An entry without a socket whose deadline has come: the loop's next turn ends it.
  TEntry entry;
  entry.deadline = TClock::now();
  entry.done = [done = std::move(done)](const Error& outcome) {
    done(outcome.Code() == ETIMEDOUT ? Error() : outcome);
  };
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_stopped || !m_thread || (m_stop != nullptr && m_stop->IsCancelled())) return false;
  const uint64_t id = m_nextId++;
  entry.deadlineAt = m_deadlines.emplace(entry.deadline, id);
  m_entries.emplace(id, std::move(entry));
  if (m_deadlines.begin()->second == id) {
    m_sleepUntil = m_deadlines.begin()->first;
    m_wake.Set();
  }
  return true;
}

uint64_t ReadinessLoop::Add(TEntry entry, uint32_t events) {
  Error refused;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_stopped || !m_thread || (m_stop != nullptr && m_stop->IsCancelled())) {
      refused = Error::FromErrno("wait", "", ECANCELED);
    } else {
      const uint64_t id = m_nextId++;
      epoll_event event{};
      // Hang-ups and errors are reported whatever is asked for: they end the wait too.
      event.events = events;
      event.data.u64 = id;
      if (entry.fd >= 0 && ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, entry.fd, &event) != 0) {
        refused = Error::FromErrno("epoll_ctl", "", errno);
      } else {
        const TClock::time_point deadline = entry.deadline;
        entry.deadlineAt = m_deadlines.emplace(deadline, id);
        m_entries.emplace(id, std::move(entry));
        // The loop sleeps until its earliest deadline: an earlier one must wake it.
        if (deadline < m_sleepUntil) {
          m_sleepUntil = deadline;
          m_wake.Set();
        }
        return id;
      }
    }
  }
  Finish(std::move(entry), refused);
  return 0;
}

void ReadinessLoop::Finish(TEntry entry, const Error& outcome) {
  if (entry.resolved) {
    if (outcome) entry.addresses.clear();
    entry.resolved(outcome, entry.addresses);
    return;
  }
  if (!entry.done) return;
  if (entry.stream != nullptr) {
    entry.done(entry.stream->FinishConnect(entry.peer, outcome));
  } else {
    entry.done(outcome);
  }
}

void ReadinessLoop::Run() {
  std::array<epoll_event, 256> events{};
  std::vector<std::pair<TEntry, Error>> finished;
  for (;;) {
    int timeoutMs = -1;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      if (m_stopped) return;
      m_sleepUntil = m_deadlines.empty() ? TClock::time_point::max() : m_deadlines.begin()->first;
      if (!m_deadlines.empty()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_sleepUntil - TClock::now());
        timeoutMs = static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT_MAX));
      }
    }
    const int count = ::epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()),
                                   timeoutMs);
    if (count < 0 && errno != EINTR) return;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      if (m_stopped) return;
      for (int i = 0; i < count; ++i) {
        const uint64_t id = events[static_cast<size_t>(i)].data.u64;
        if (id == kWakeId) {
          m_wake.Reset();
          // Look-ups answered since: their entries end with the answer.
          std::vector<std::tuple<uint64_t, Error, std::vector<SocketAddress>>> answers;
          {
            std::lock_guard<std::mutex> posted(m_posted->mutex);
            answers.swap(m_posted->answers);
          }
          for (auto& [answered, error, found] : answers) {
            const auto waiting = m_entries.find(answered);
            if (waiting == m_entries.end()) continue;  // timed out or ended by the stop
            TEntry entry = TakeOut(waiting);
            entry.addresses = std::move(found);
            finished.emplace_back(std::move(entry), error);
          }
          continue;
        }
        if (id == kStopId) {
          // It stays readable once cancelled: out of the set, and every wait ends now.
          ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_stop->Handle(), nullptr);
          for (auto& [gone, entry] : TakeAll()) {
            finished.emplace_back(std::move(entry), Error::FromErrno("wait", "", ECANCELED));
          }
          continue;
        }
        const auto found = m_entries.find(id);
        if (found == m_entries.end()) continue;  // ended by the stop's event in this batch
        finished.emplace_back(TakeOut(found), Error());
      }
      const TClock::time_point now = TClock::now();
      while (!m_deadlines.empty() && m_deadlines.begin()->first <= now) {
        finished.emplace_back(TakeOut(m_entries.find(m_deadlines.begin()->second)),
                              Error::FromErrno("wait", "", ETIMEDOUT));
      }
    }
    // Outside the mutex: a completion may start the next wait.
    for (auto& [entry, outcome] : finished) Finish(std::move(entry), outcome);
    finished.clear();
  }
}

std::size_t ReadinessLoop::GetWaitingCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_entries.size();
}

}  // namespace ov::platform
