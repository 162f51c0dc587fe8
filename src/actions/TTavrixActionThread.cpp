#include "actions/TTavrixActionThread.h"

#include <thread>

#include "core/IActionContext.h"
#include "core/TSemaphoreGuard.h"
#include "foundation/CaughtException.h"
#include "foundation/TString.h"

namespace ov {

TTavrixActionThread::TTavrixActionThread(IActionContext& context)
    : IActionThread("action"), m_context(context) {}

TTavrixActionThread::~TTavrixActionThread() {
  // The manager joins the thread at shutdown; this covers one that is destroyed otherwise.
  if (IsStarted() && !IsCallingThread()) Join();
}

bool TTavrixActionThread::IsExecutableType(int32_t type) {
  return type >= 1 && type <= 19 && type != 5 && type != 6 && type != 18;
}

bool TTavrixActionThread::RegisterExecutor(int32_t type, TExecutor executor) {
  if (!IsExecutableType(type) || !executor) return false;
  m_executors[type] = std::move(executor);
  return true;
}

bool TTavrixActionThread::AddJob(TActionJob* job) {
  if (job == nullptr) return false;
  TSemaphoreGuard queue(m_queueSemaphore, m_queueWait);
  if (!queue.IsHeld()) return false;
  // Make room first: should that throw, the job is still the caller's.
  m_queue.emplace_back();
  m_queue.back().reset(job);
  m_queueLength.store(m_queue.size());
  return true;
}

std::unique_ptr<TActionJob> TTavrixActionThread::TakeJob() {
  TSemaphoreGuard queue(m_queueSemaphore, m_queueWait);
  if (!queue.IsHeld() || m_queue.empty()) return nullptr;
  std::unique_ptr<TActionJob> job = std::move(m_queue.front());
  m_queue.pop_front();
  m_queueLength.store(m_queue.size());
  return job;
}

void TTavrixActionThread::Run() {
  // After the running flag is cleared the queue is still worked until it is empty: the jobs
  // queued by the last alarms and by the shutdown itself still run.
  while (m_context.IsRunning() || m_queueLength.load() != 0) {
    if (std::unique_ptr<TActionJob> job = TakeJob()) {
      Dispatch(*job);
      job.reset();
    }
    std::this_thread::sleep_for(m_pause);
  }
}

void TTavrixActionThread::Dispatch(TActionJob& job) {
  const int32_t type = job.GetType();
  if (!IsExecutableType(type)) return;
  const auto found = m_executors.find(type);
  if (found == m_executors.end()) {
    m_context.LogSystemMessage(
        TString::Formatted("Action of type %d not carried out, this server has no executor for it",
                           type),
        job.GetLogGroupId());
    return;
  }
  try {
    found->second(job);
  } catch (...) {
    // One failing job must not stop the ones behind it. Logged under the job's group, as its
    // own messages would have been.
    const uint32_t group = job.GetLogGroupId();
    LogCaughtException(
        TString::Formatted("the action thread (action type %d)", type).CStr(),
        [this, group](const TString& line) { m_context.LogSystemMessage(line, group); });
  }
}

void TTavrixActionThread::DropMismatchedJob(const TActionJob& job) {
  m_context.LogSystemMessage(
      TString::Formatted("Action of type %d not carried out, its job is of another kind",
                         job.GetType()),
      job.GetLogGroupId());
}

}  // namespace ov
