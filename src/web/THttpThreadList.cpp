#include "web/THttpThreadList.h"

#include "foundation/CaughtException.h"

namespace ov {

void THttpThreadList::TSlot::Touch() {
  m_activity.store(m_list.m_activityCounter.fetch_add(1) + 1);
}

THttpThreadList::THttpThreadList(size_t maxThreads) : m_maxThreads(maxThreads) {}

THttpThreadList::~THttpThreadList() { WaitAll(); }

size_t THttpThreadList::ActiveLocked() const {
  size_t n = 0;
  for (const auto& slot : m_slots) {
    if (!slot->m_finished && !slot->m_evicted) ++n;
  }
  return n;
}

void THttpThreadList::ReapLocked(std::list<std::shared_ptr<TSlot>>* finished) {
  for (auto it = m_slots.begin(); it != m_slots.end();) {
    if ((*it)->m_finished) {
      finished->push_back(*it);
      it = m_slots.erase(it);
    } else {
      ++it;
    }
  }
}

bool THttpThreadList::Add(platform::TcpStream& stream, TBody body) {
  std::list<std::shared_ptr<TSlot>> finished;
  std::shared_ptr<TSlot> slot;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    ReapLocked(&finished);
    bool admitted = m_accepting;
    while (admitted && ActiveLocked() >= m_maxThreads) {
      // Close the connection that has waited longest for its client.
      TSlot* oldest = nullptr;
      for (const auto& s : m_slots) {
        if (s->m_finished || s->m_evicted || !s->m_waiting.load()) continue;
        if (oldest == nullptr || s->m_activity.load() < oldest->m_activity.load()) oldest = s.get();
      }
      if (oldest == nullptr) {
        admitted = false;
        break;
      }
      oldest->m_evicted = true;
      oldest->m_stream.Shutdown(platform::TcpStream::Direction::kBoth);
    }
    // Evicted threads leave at once (their wait ends); count them until they have.
    if (admitted) {
      admitted = m_changed.wait_for(lock, kEvictWait, [this] {
        size_t running = 0;
        for (const auto& s : m_slots) running += s->m_finished ? 0 : 1;
        return running < m_maxThreads || !m_accepting;
      }) && m_accepting;
    }
    if (admitted) {
      slot.reset(new TSlot(*this, std::move(stream)));
      slot->Touch();
      // The list keeps the slot alive until the thread has been joined.
      TSlot* raw = slot.get();
      slot->m_thread = std::make_unique<platform::Thread>(
          "http-connection", [this, raw, body = std::move(body)] { Run(raw, body); }, kStackSize);
      if (slot->m_thread->Start() == 0) {
        m_slots.push_back(slot);
      } else {
        stream = std::move(slot->m_stream);
        slot.reset();
      }
    }
  }
  for (auto& s : finished) s->m_thread->Join();
  return slot != nullptr;
}

void THttpThreadList::Run(TSlot* slot, const TBody& body) {
  // No exception leaves a connection thread: the connection just ends.
  try {
    body(*slot);
  } catch (...) {
    // The list has no log of its own; standard error reaches the journal.
    LogCaughtException("a web connection thread", {});
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  slot->m_stream.Close();
  slot->m_finished = true;
  m_changed.notify_all();
}

void THttpThreadList::WaitAll() {
  std::list<std::shared_ptr<TSlot>> all;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accepting = false;
    for (const auto& s : m_slots) {
      if (!s->m_finished) s->m_stream.Shutdown(platform::TcpStream::Direction::kBoth);
    }
    all.swap(m_slots);
    m_changed.notify_all();
  }
  for (auto& s : all) {
    s->m_thread->Join();
  }
}

void THttpThreadList::StopAccepting() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_accepting = false;
  m_changed.notify_all();
}

void THttpThreadList::Reopen() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_accepting = true;
}

size_t THttpThreadList::GetCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  size_t n = 0;
  for (const auto& s : m_slots) n += s->m_finished ? 0 : 1;
  return n;
}

}  // namespace ov
