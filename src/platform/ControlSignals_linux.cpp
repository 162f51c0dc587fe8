#include "platform/ControlSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/Thread.h"

namespace ov::platform {

namespace {

// The write end of the active instance's pipe; the signal handler may only use this.
std::atomic<int> g_writeFd{-1};

// The byte that tells the listening thread to end (no signal has number 0).
constexpr unsigned char kQuit = 0;

void OnSignal(int signal) {
  const int savedErrno = errno;
  const int fd = g_writeFd.load();
  if (fd >= 0) {
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);  // async-signal-safe
  }
  errno = savedErrno;
}

}  // namespace

ControlSignals::ControlSignals(std::initializer_list<int> signals, Handler handler)
    : m_signals(signals), m_handler(std::move(handler)) {}

Error ControlSignals::Start() {
  if (m_started) {
    return Error(EALREADY, "ControlSignals: started twice");
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return Error::FromErrno("pipe2", "", errno);
  }
  // A full pipe drops further signals rather than blocking the handler.
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  int expected = -1;
  if (!g_writeFd.compare_exchange_strong(expected, fds[1])) {
    close(fds[0]);
    close(fds[1]);
    return Error(EBUSY, "ControlSignals: another instance is active");
  }
  m_readFd = fds[0];
  m_writeFd = fds[1];
  m_thread = std::make_unique<Thread>("control signals", [this] { Listen(); });
  if (const int rc = m_thread->Start(); rc != 0) {
    g_writeFd.store(-1);
    return Error::FromErrno("pthread_create", "control signals", rc);
  }
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : m_signals) {
    struct sigaction previous {};
    sigaction(signal, &action, &previous);
    m_previous.push_back(previous);
  }
  // Make sure the signals are not blocked in the calling thread.
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : m_signals) {
    sigaddset(&set, signal);
  }
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  m_started = true;
  return {};
}

void ControlSignals::Listen() {
  for (;;) {
    unsigned char byte = kQuit;
    const ssize_t n = read(m_readFd, &byte, 1);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0 || byte == kQuit) {
      return;
    }
    m_handler(byte);
  }
}

ControlSignals::~ControlSignals() {
  if (m_started) {
    for (std::size_t i = 0; i < m_signals.size(); ++i) {
      sigaction(m_signals[i], &m_previous[i], nullptr);
    }
    g_writeFd.store(-1);
    const unsigned char quit = kQuit;
    // The pipe only fills when signals arrive faster than the handler runs; the listening
    // thread keeps reading, so room comes.
    while (write(m_writeFd, &quit, 1) < 0 && (errno == EINTR || errno == EAGAIN)) {
      usleep(1000);
    }
  }
  if (m_thread) {
    m_thread->Join();
  }
  if (m_readFd >= 0) close(m_readFd);
  if (m_writeFd >= 0) close(m_writeFd);
}

}  // namespace ov::platform
