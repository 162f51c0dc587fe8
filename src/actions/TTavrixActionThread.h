// TTavrixActionThread: the one thread that carries out action jobs, one at a time, in the
// order they were queued, at least a pause apart. Producers on any thread hand jobs to AddJob
// (through the core's HandToActionThread); the thread dispatches each to the executor
// registered for its type, destroys it, and keeps working its queue after the manager's running
// flag was cleared until the queue is empty. Owned by the manager; AddJob is thread-safe, the
// executors and the time settings are set before the thread starts.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "core/IActionThread.h"
#include "model/TActionJob.h"
#include "platform/Semaphore.h"

namespace ov {

class IActionContext;

class TTavrixActionThread final : public IActionThread {
 public:
  // The wait of producers and of the thread for the queue, and the pause after every job and
  // after an empty look at the queue.
  static constexpr std::chrono::milliseconds kQueueWait{9000};
  static constexpr std::chrono::milliseconds kPause{500};

  using TExecutor = std::function<void(TActionJob&)>;

  explicit TTavrixActionThread(IActionContext& context);
  // Joins the thread when it was started; jobs still queued are destroyed unrun.
  ~TTavrixActionThread() override;

  // True for the types that name an executor: 1-4, 7-17 and 19. Jobs of the other types
  // (5, 6, 18 and everything outside 1-19) stand for actions that have no work on this thread
  // and are destroyed without a word.
  static bool IsExecutableType(int32_t type);

  // Registers the executor of one job type; a later registration replaces it. False for a
  // type that IsExecutableType refuses. REQUIRES: before the thread starts.
  bool RegisterExecutor(int32_t type, TExecutor executor);
  // The same for an executor of one job class: a job of that type but of another class is
  // dropped with a log line instead of reaching it.
  template <class Job>
  bool RegisterExecutor(int32_t type, std::function<void(Job&)> executor) {
    return RegisterExecutor(type, [this, executor = std::move(executor)](TActionJob& job) {
      if (Job* typed = dynamic_cast<Job*>(&job)) {
        executor(*typed);
      } else {
        DropMismatchedJob(job);
      }
    });
  }

  // Appends the job, waiting at most the queue wait for the queue. True: the queue owns the
  // job. False (time-out, or no job): nothing changed and the job stays the caller's.
  bool AddJob(TActionJob* job) override;

  // Tests shorten the waits. REQUIRES: before the thread starts.
  void SetQueueWait(std::chrono::milliseconds wait) { m_queueWait = wait; }
  void SetPause(std::chrono::milliseconds pause) { m_pause = pause; }
  // The queue's semaphore, for tests that hold it from another thread.
  platform::Semaphore& GetQueueSemaphore() { return m_queueSemaphore; }
  // Jobs waiting in the queue (not the one running).
  std::size_t GetQueueLength() const { return m_queueLength.load(); }

 protected:
  void Run() override;

 private:
  // Takes the first job of the queue; null when the queue was empty or not had in time.
  std::unique_ptr<TActionJob> TakeJob();
  // Runs the job's executor, swallowing (and logging) whatever it throws.
  void Dispatch(TActionJob& job);
  void DropMismatchedJob(const TActionJob& job);

  IActionContext& m_context;
  std::map<int32_t, TExecutor> m_executors;
  std::chrono::milliseconds m_queueWait{kQueueWait};
  std::chrono::milliseconds m_pause{kPause};
  // One count: whoever holds it may touch m_queue.
  platform::Semaphore m_queueSemaphore{1, 1};
  std::deque<std::unique_ptr<TActionJob>> m_queue;
  // The size of m_queue, written under the semaphore; the loop's end test reads it without.
  std::atomic<std::size_t> m_queueLength{0};
};

}  // namespace ov
