// The system's own thread base class: a thread is created suspended (constructing the object
// starts nothing) and runs its body once Start/Resume is called. Owned by whoever constructs
// it; Start, Join and the state queries may be called from any thread.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace ov::platform {

class Thread {
 public:
  // No thread gets less stack than this, whatever its creator asks for: the sanitizers and
  // deep protocol stacks need the room.
  static constexpr std::size_t kMinStackSize = 256 * 1024;

  // A thread whose body is the virtual Run of a derived class.
  explicit Thread(std::string name, std::size_t stackSize = kMinStackSize);
  // A thread whose body is the given function (Run calls it).
  Thread(std::string name, std::function<void()> body, std::size_t stackSize = kMinStackSize);

  // Joins a started thread without limit (or detaches it when called from the thread itself).
  // REQUIRES: a derived class whose Run uses its own members makes its thread end and joins
  // it in its own destructor; by the time this one runs, the derived part is gone.
  virtual ~Thread();

  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the suspended thread. Returns 0, EALREADY when it was started before, or the
  // error of pthread_create (the thread then stays unstarted and Start may be tried again).
  int Start();
  // The same as Start: the name the thread code of the system uses.
  int Resume() { return Start(); }

  // Waits until the body has returned and reaps the thread. True when it has ended (also when
  // it never started, as there is nothing to wait for); false when the time-out passed first
  // or when called from the thread itself.
  bool Join(std::chrono::milliseconds timeout);
  void Join();

  // Deletes the object (with `delete`) right after its body returned. Only for objects made
  // with `new` that nobody joins or deletes.
  // REQUIRES: called before Start.
  void SetAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }

  // Runs the thread at a lower scheduling priority: its nice value is raised by `niceness`
  // (1 to 19) when it starts, so long background work yields to the server's other threads
  // without giving up the processor by hand. A value the system refuses leaves the thread at
  // the process's priority.
  // REQUIRES: called before Start.
  void SetNiceness(int niceness) { m_niceness = niceness; }
  int GetNiceness() const { return m_niceness; }

  bool IsStarted() const { return m_started.load(); }
  // True once the body has returned (or thrown).
  bool IsFinished() const;
  bool IsCallingThread() const;
  const std::string& Name() const { return m_name; }
  // The processors the calling thread may run on (its affinity), at least 1.
  static int UsableProcessors();
  // The stack size the thread gets (at least kMinStackSize, rounded up to whole pages).
  std::size_t StackSize() const { return m_stackSize; }

 protected:
  // The thread body. The default runs the function given to the constructor.
  virtual void Run();
  // Called on the thread when Run let an exception escape; the thread then ends normally.
  // The default writes "Unhandled error in <name> thread: <what>" to standard error.
  virtual void OnUnhandledError(std::string_view what) noexcept;

 private:
  static void* Entry(void* self);
  void RunGuarded() noexcept;
  void MarkFinished();

  std::string m_name;
  std::function<void()> m_body;
  std::size_t m_stackSize;
  bool m_autoDelete = false;
  int m_niceness = 0;

  std::atomic<bool> m_started{false};
  mutable std::mutex m_mutex;  // guards m_finished, m_joined, m_reaped, m_handle
  std::condition_variable m_finishedChanged;
  bool m_finished = false;  // the body has returned
  bool m_joined = false;    // a joiner is reaping the thread
  bool m_reaped = false;    // pthread_join has returned
  pthread_t m_handle{};
};

}  // namespace ov::platform
