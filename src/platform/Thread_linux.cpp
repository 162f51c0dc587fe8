#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <utility>

#include "platform/Thread.h"
#include "platform/WaitDeadline.h"

namespace ov::platform {

namespace {

std::size_t RoundStackSize(std::size_t requested) {
  std::size_t size = requested < Thread::kMinStackSize ? Thread::kMinStackSize : requested;
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) {
    const auto pageSize = static_cast<std::size_t>(page);
    size = (size + pageSize - 1) / pageSize * pageSize;
  }
  return size;
}

}  // namespace

Thread::Thread(std::string name, std::size_t stackSize)
    : m_name(std::move(name)), m_stackSize(RoundStackSize(stackSize)) {}

Thread::Thread(std::string name, std::function<void()> body, std::size_t stackSize)
    : m_name(std::move(name)), m_body(std::move(body)), m_stackSize(RoundStackSize(stackSize)) {}

Thread::~Thread() {
  if (!m_started.load()) {
    return;
  }
  if (IsCallingThread()) {
    // The body deletes its own object (auto-delete): nobody will join, so let the system reap it.
    pthread_detach(m_handle);
    return;
  }
  Join();
}

int Thread::Start() {
  bool expected = false;
  if (!m_started.compare_exchange_strong(expected, true)) {
    return EALREADY;
  }
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc != 0) {
    m_started.store(false);
    return rc;
  }
  rc = pthread_attr_setstacksize(&attr, m_stackSize);
  pthread_t handle{};
  if (rc == 0) {
    // Created without the mutex held: the new thread stores its own handle first thing, so
    // holding it here would only keep the new thread waiting.
    const bool autoDelete = m_autoDelete;
    rc = pthread_create(&handle, &attr, &Thread::Entry, this);
    // A thread that deletes itself may already be gone: its object is not touched again.
    if (rc == 0 && autoDelete) {
      pthread_attr_destroy(&attr);
      return 0;
    }
    if (rc == 0) {
      std::lock_guard lock(m_mutex);
      m_handle = handle;
    }
  }
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    m_started.store(false);
  }
  return rc;
}

void* Thread::Entry(void* self) {
  auto* thread = static_cast<Thread*>(self);
  {
    std::lock_guard lock(thread->m_mutex);
    thread->m_handle = pthread_self();
  }
  // The kernel keeps 15 characters of a thread name.
  pthread_setname_np(pthread_self(), thread->m_name.substr(0, 15).c_str());
  if (thread->m_niceness > 0) {
    // On Linux the nice value belongs to the thread (its task id), not to the process.
    const id_t task = static_cast<id_t>(::gettid());
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, task);
    if (errno == 0) (void)::setpriority(PRIO_PROCESS, task, current + thread->m_niceness);
  }
  const bool autoDelete = thread->m_autoDelete;
  thread->RunGuarded();
  if (autoDelete) {
    delete thread;
  } else {
    thread->MarkFinished();
  }
  return nullptr;
}

void Thread::RunGuarded() noexcept {
  try {
    Run();
  } catch (const std::exception& e) {
    OnUnhandledError(e.what());
  } catch (...) {
    OnUnhandledError("unknown exception");
  }
}

void Thread::MarkFinished() {
  // Notify while holding the mutex: once it is released a joiner may destroy the object.
  std::lock_guard lock(m_mutex);
  m_finished = true;
  m_finishedChanged.notify_all();
}

void Thread::Run() {
  if (m_body) {
    m_body();
  }
}

void Thread::OnUnhandledError(std::string_view what) noexcept {
  std::fprintf(stderr, "Unhandled error in %s thread: %.*s\n", m_name.c_str(),
               static_cast<int>(what.size()), what.data());
}

bool Thread::IsFinished() const {
  std::lock_guard lock(m_mutex);
  return m_finished;
}

bool Thread::IsCallingThread() const {
  if (!m_started.load()) {
    return false;
  }
  std::lock_guard lock(m_mutex);
  return pthread_equal(m_handle, pthread_self()) != 0;
}

bool Thread::Join(std::chrono::milliseconds timeout) {
  if (!m_started.load()) {
    return true;
  }
  if (IsCallingThread()) {
    return false;
  }
  const auto deadline = WaitDeadline(timeout);
  std::unique_lock lock(m_mutex);
  if (!m_finishedChanged.wait_until(lock, deadline, [this] { return m_finished; })) {
    return false;
  }
  if (!m_joined) {
    // The body has returned; reaping the thread takes at most the moment it needs to exit.
    m_joined = true;
    const pthread_t handle = m_handle;
    lock.unlock();
    pthread_join(handle, nullptr);
    lock.lock();
    m_reaped = true;
    m_finishedChanged.notify_all();
    return true;
  }
  return m_finishedChanged.wait_until(lock, deadline, [this] { return m_reaped; });
}

void Thread::Join() { Join(std::chrono::milliseconds::max()); }

int Thread::UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

}  // namespace ov::platform
