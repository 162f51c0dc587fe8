#include "platform/WaitSet.h"

#include <cerrno>
#include <climits>

#include "platform/Cancellation.h"
#include "platform/WaitDeadline.h"

namespace ov::platform {

static_assert(static_cast<short>(Socket::Ready::kReadable) == POLLIN &&
              static_cast<short>(Socket::Ready::kWritable) == POLLOUT);

std::size_t WaitSet::Add(const Socket& socket, Socket::Ready ready) {
  m_entries.push_back(pollfd{socket.Handle(), static_cast<short>(ready), 0});
  return m_entries.size() - 1;
}

std::size_t WaitSet::Add(const WakeEvent& event) {
  m_entries.push_back(pollfd{event.Handle(), POLLIN, 0});
  return m_entries.size() - 1;
}

std::size_t WaitSet::Add(int descriptor, Socket::Ready ready) {
  m_entries.push_back(pollfd{descriptor, static_cast<short>(ready), 0});
  return m_entries.size() - 1;
}

void WaitSet::Change(std::size_t index, Socket::Ready ready) {
  if (index < m_entries.size()) m_entries[index].events = static_cast<short>(ready);
}

Error WaitSet::Wait(std::chrono::milliseconds timeout, std::size_t& ready) {
  ready = 0;
  const auto deadline = WaitDeadline(timeout);
  // The thread's stop, when it has one, is waited on as one more entry, taken off again
  // before the caller looks at the entries.
  const CancelSource* cancel = CurrentCancelSource();
  const bool withCancel = cancel != nullptr && cancel->Handle() >= 0;
  if (withCancel) m_entries.push_back(pollfd{cancel->Handle(), POLLIN, 0});
  Error error;
  for (;;) {
    if (cancel != nullptr && cancel->IsCancelled()) {
      error = Error(ECANCELED, "poll: cancelled");
      break;
    }
    for (pollfd& entry : m_entries) entry.revents = 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int wait = left.count() <= 0       ? 0
                     : left.count() > INT_MAX ? INT_MAX
                                              : static_cast<int>(left.count());
    const int result = ::poll(m_entries.data(), m_entries.size(), wait);
    if (result > 0) {
      if (withCancel && m_entries.back().revents != 0) continue;  // the stop: reported above
      ready = static_cast<std::size_t>(result);
      break;
    }
    if (result < 0 && errno != EINTR) {
      error = Error::FromErrno("poll", "", errno);
      break;
    }
    if (result == 0 && std::chrono::steady_clock::now() >= deadline) break;
  }
  if (withCancel) m_entries.pop_back();
  if (error) {
    for (pollfd& entry : m_entries) entry.revents = 0;
  }
  return error;
}

}  // namespace ov::platform
