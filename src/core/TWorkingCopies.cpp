#include "core/TWorkingCopies.h"

#include <typeinfo>
#include <utility>

#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TException.h"

namespace ov {

TWorkingCopies::~TWorkingCopies() = default;

std::unique_ptr<TTavrixPlugin> TWorkingCopies::Take(const TTavrixPlugin& agent) {
  const std::type_index type(typeid(agent));
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (TKept& kept : m_kept) {
      if (kept.type != type || kept.copies.empty()) continue;
      std::unique_ptr<TTavrixPlugin> copy = std::move(kept.copies.back());
      kept.copies.pop_back();
      return copy;
    }
  }
  std::unique_ptr<TObject> made(GetClassRegistry().CreateObject(agent.GetClassName()));
  // The registry makes objects of any class by name; the agent's own class is an agent.
  auto* copy = dynamic_cast<TTavrixPlugin*>(made.get());
  if (copy == nullptr) {
    throw TException(
        TString::Formatted("Can not create working copy of agent class %s", agent.GetClassName()),
        __FILE__, __LINE__);
  }
  made.release();
  return std::unique_ptr<TTavrixPlugin>(copy);
}

void TWorkingCopies::Give(std::unique_ptr<TTavrixPlugin> copy) {
  if (!copy) return;
  // A kept copy must not hold its last agent's object, statistics or log entries alive.
  copy->DropSharedReferences();
  const TTavrixPlugin& given = *copy;
  const std::type_index type(typeid(given));
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    TKept* kept = nullptr;
    for (TKept& each : m_kept) {
      if (each.type == type) kept = &each;
    }
    if (kept == nullptr) kept = &m_kept.emplace_back(TKept{type, {}});
    if (kept->copies.size() < kKeptPerClass) {
      kept->copies.push_back(std::move(copy));
      return;
    }
  }
  // One too many is deleted outside the mutex: an agent's destructor may take locks.
}

int TWorkingCopies::GetKeptCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  size_t count = 0;
  for (const TKept& kept : m_kept) count += kept.copies.size();
  return static_cast<int>(count);
}

}  // namespace ov
