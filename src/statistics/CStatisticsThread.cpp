#include "statistics/CStatisticsThread.h"

#include <thread>

#include "core/IStatisticsContext.h"
#include "foundation/CaughtException.h"
#include "statistics/TStatisticsDatabase.h"

namespace ov {

CStatisticsThread::CStatisticsThread(IStatisticsContext& context)
    : IStatisticsThread("statistics"),
      m_context(context),
      m_folder(context.GetStatisticsFolder()) {}

CStatisticsThread::~CStatisticsThread() { Join(); }

void CStatisticsThread::StartCounting() { m_lastFlush.store(m_context.NowSeconds()); }

bool CStatisticsThread::CheckOnce() {
  const int64_t now = m_context.NowSeconds();
  if (now - m_lastFlush.load() < kFlushPeriod) return false;
  m_lastFlush.store(now);
  IStatisticsDatabase* database = m_context.GetStatisticsDatabase();
  if (database == nullptr) return false;
  try {
    if (auto* ours = dynamic_cast<TStatisticsDatabase*>(database)) {
      ours->WriteOut(m_folder);
    } else {
      database->Flush(m_folder);
    }
  } catch (...) {
    m_context.LogSystemMessage("Unhandled error in Statistics thread", 0);
    LogCaughtException("the statistics thread", [this](const TString& text) {
      m_context.LogSystemMessage(text, 0);
    });
  }
  return true;
}

void CStatisticsThread::Run() {
  StartCounting();
  while (m_context.IsRunning()) {
    CheckOnce();
    // In short steps, so that a shutdown does not wait for a whole pause.
    const auto until = std::chrono::steady_clock::now() + m_pause;
    while (m_context.IsRunning() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
          m_pause, std::chrono::milliseconds(50)));
    }
  }
}

}  // namespace ov
