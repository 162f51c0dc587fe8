#include "core/TAgentDueTimes.h"

#include "core/TTavrixPlugin.h"

namespace ov {

TAgentDueTimes::TAgentDueTimes()
    : m_chunks(std::make_unique<std::atomic<std::atomic<int64_t>*>[]>(kMaxChunks)) {}

TAgentDueTimes::~TAgentDueTimes() {
  for (int c = 0; c < kMaxChunks; ++c) delete[] m_chunks[c].load();
}

int TAgentDueTimes::TakeSlot() {
  if (!m_free.empty()) {
    const int slot = m_free.back();
    m_free.pop_back();
    return slot;
  }
  const int slot = m_size.load(std::memory_order_relaxed);
  const int chunk = slot >> kChunkBits;
  if (chunk >= kMaxChunks) return -1;
  if (m_chunks[chunk].load(std::memory_order_relaxed) == nullptr) {
    auto* entries = new std::atomic<int64_t>[kChunkSize];
    for (int i = 0; i < kChunkSize; ++i) entries[i].store(kNever, std::memory_order_relaxed);
    m_chunks[chunk].store(entries, std::memory_order_release);
  }
  m_agents.push_back(nullptr);
  m_owners.push_back(nullptr);
  // Published last: a pass that sees the new size finds its chunk.
  m_size.store(slot + 1, std::memory_order_release);
  return slot;
}

void TAgentDueTimes::Add(TTavrixPlugin& agent, const IAgentOwner* owner) {
  std::lock_guard<std::mutex> hold(m_mutex);
  int slot = agent.m_dueSlot;
  if (slot < 0) {
    slot = TakeSlot();
    if (slot < 0) return;
    agent.m_dueSlot = slot;
    m_agents[slot] = &agent;
    ++m_count;
  }
  m_owners[slot] = owner;
  Entry(slot).store(agent.GetNextPassTime(), std::memory_order_relaxed);
}

void TAgentDueTimes::Remove(const TTavrixPlugin& agent) {
  std::lock_guard<std::mutex> hold(m_mutex);
  const int slot = agent.m_dueSlot;
  if (slot < 0) return;
  Entry(slot).store(kNever, std::memory_order_relaxed);
  m_agents[slot] = nullptr;
  m_owners[slot] = nullptr;
  m_free.push_back(slot);
  agent.m_dueSlot = -1;
  --m_count;
}

void TAgentDueTimes::Update(const TTavrixPlugin& agent) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (agent.m_dueSlot >= 0) {
    Entry(agent.m_dueSlot).store(agent.GetNextPassTime(), std::memory_order_relaxed);
  }
}

void TAgentDueTimes::CollectDue(int64_t now, std::vector<TDue>& due) const {
  std::vector<int> slots;
  const int size = m_size.load(std::memory_order_acquire);
  for (int first = 0; first < size; first += kChunkSize) {
    const std::atomic<int64_t>* entries =
        m_chunks[first >> kChunkBits].load(std::memory_order_acquire);
    const int end = size - first < kChunkSize ? size - first : kChunkSize;
    for (int i = 0; i < end; ++i) {
      if (entries[i].load(std::memory_order_relaxed) <= now) slots.push_back(first + i);
    }
  }
  if (slots.empty()) return;
  // Only the candidates are looked up and referenced; a slot freed or taken by another agent
  // since the scan gives nothing or an agent the caller's check under its lock turns away.
  std::lock_guard<std::mutex> hold(m_mutex);
  due.reserve(due.size() + slots.size());
  // The agents lie all over the heap: each is asked for a few candidates ahead of its use,
  // so that the misses overlap instead of coming one after the other.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < slots.size() && i < kAhead; ++i) __builtin_prefetch(m_agents[slots[i]], 1);
  for (size_t i = 0; i < slots.size(); ++i) {
    if (i + kAhead < slots.size()) __builtin_prefetch(m_agents[slots[i + kAhead]], 1);
    const int slot = slots[i];
    if (m_agents[slot] == nullptr) continue;
    due.push_back(TDue{TRefPtr<TTavrixPlugin>(m_agents[slot]), m_owners[slot]});
  }
}

int64_t TAgentDueTimes::Get(const TTavrixPlugin& agent) const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return agent.m_dueSlot >= 0 ? Entry(agent.m_dueSlot).load(std::memory_order_relaxed) : kNever;
}

int TAgentDueTimes::GetCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_count;
}

}  // namespace ov
