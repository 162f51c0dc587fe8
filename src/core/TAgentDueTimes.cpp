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
    for (int i = 0; i < kChunkSize; ++i) {
      entries[i].store(Encode(kNeverTime, 0), std::memory_order_relaxed);
    }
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
  int64_t ticket = agent.m_dueTicket.load(std::memory_order_relaxed);
  if (ticket == kNoTicket) {
    const int slot = TakeSlot();
    if (slot < 0) return;
    // The slot's generation moved on when it was freed; a new chunk's slots start at 0.
    const int64_t generation = GenerationOf(Entry(slot).load(std::memory_order_relaxed));
    ticket = (generation << 32) | slot;
    m_agents[slot] = &agent;
    ++m_count;
    // Published after the chunk (TakeSlot): a writer that sees the ticket finds the entry.
    agent.m_dueTicket.store(ticket, std::memory_order_release);
  }
  const int slot = static_cast<int>(ticket & 0xFFFFFFFF);
  m_owners[slot] = owner;
  Entry(slot).store(Encode(agent.GetNextPassTime(), ticket >> 32), std::memory_order_relaxed);
}

void TAgentDueTimes::Remove(const TTavrixPlugin& agent) {
  std::lock_guard<std::mutex> hold(m_mutex);
  const int64_t ticket = agent.m_dueTicket.load(std::memory_order_relaxed);
  if (ticket == kNoTicket) return;
  const int slot = static_cast<int>(ticket & 0xFFFFFFFF);
  agent.m_dueTicket.store(kNoTicket, std::memory_order_release);
  // A new generation: a write of the agent still under way (its ticket read before the line
  // above) no longer matches, now or after the slot is taken again.
  Entry(slot).store(Encode(kNeverTime, (ticket >> 32) + 1), std::memory_order_relaxed);
  m_agents[slot] = nullptr;
  m_owners[slot] = nullptr;
  m_free.push_back(slot);
  --m_count;
}

int64_t TAgentDueTimes::GetTicket(const TTavrixPlugin& agent) {
  return agent.m_dueTicket.load(std::memory_order_acquire);
}

void TAgentDueTimes::Update(const TTavrixPlugin& agent) {
  const int64_t ticket = GetTicket(agent);
  if (ticket != kNoTicket) Write(ticket, agent.GetNextPassTime());
}

void TAgentDueTimes::Write(int64_t ticket, int64_t time) {
  if (ticket == kNoTicket) return;
  const int64_t generation = ticket >> 32;
  const int64_t wanted = Encode(time, generation);
  std::atomic<int64_t>& entry = Entry(static_cast<int>(ticket & 0xFFFFFFFF));
  int64_t seen = entry.load(std::memory_order_relaxed);
  // Only the owner's writes and the mutex's membership changes meet here, so the loop rarely
  // turns; an unchanged entry is not written (its cache line stays shared with the pass).
  while (GenerationOf(seen) == (generation & kGenerationMask) && seen != wanted &&
         !entry.compare_exchange_weak(seen, wanted, std::memory_order_relaxed)) {
  }
}

void TAgentDueTimes::CollectDue(int64_t now, std::vector<TDue>& due) const {
  std::vector<int> slots;
  // "time <= now" on the encoded entries: now with every generation bit set, kept below the
  // never time.
  const int64_t key = Encode(now < kNeverTime ? now : kNeverTime - 1, kGenerationMask);
  const int size = m_size.load(std::memory_order_acquire);
  for (int first = 0; first < size; first += kChunkSize) {
    const std::atomic<int64_t>* entries =
        m_chunks[first >> kChunkBits].load(std::memory_order_acquire);
    const int end = size - first < kChunkSize ? size - first : kChunkSize;
    for (int i = 0; i < end; ++i) {
      if (entries[i].load(std::memory_order_relaxed) <= key) slots.push_back(first + i);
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
  const int64_t ticket = GetTicket(agent);
  if (ticket == kNoTicket) return kNever;
  const int64_t entry = Entry(static_cast<int>(ticket & 0xFFFFFFFF)).load(std::memory_order_relaxed);
  return GenerationOf(entry) == ((ticket >> 32) & kGenerationMask) ? TimeOf(entry) : kNever;
}

int TAgentDueTimes::GetCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_count;
}

}  // namespace ov
