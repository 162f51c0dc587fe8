#include "foundation/TTemplateLoopRow.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "foundation/AsciiCase.h"
#include "foundation/TTemplateVariable.h"

namespace ov {

TTemplateLoopRow::TTemplateLoopRow() = default;
TTemplateLoopRow::~TTemplateLoopRow() = default;

TTemplateLoopRow::TTemplateLoopRow(TTemplateLoopRow&& other) noexcept
    : m_variables(std::move(other.m_variables)),
      m_hashes(std::move(other.m_hashes)),
      m_count(std::exchange(other.m_count, 0)),
      m_layout(std::exchange(other.m_layout, 0)) {
  other.m_variables.clear();
  other.m_hashes.clear();
}

TTemplateLoopRow& TTemplateLoopRow::operator=(TTemplateLoopRow&& other) noexcept {
  if (this != &other) {
    m_variables = std::move(other.m_variables);
    m_hashes = std::move(other.m_hashes);
    m_count = std::exchange(other.m_count, 0);
    m_layout = std::exchange(other.m_layout, 0);
    other.m_variables.clear();
    other.m_hashes.clear();
  }
  return *this;
}

TTemplateLoopRow::TTemplateLoopRow(const TTemplateLoopRow& other) { Append(other); }

TTemplateLoopRow& TTemplateLoopRow::operator=(const TTemplateLoopRow& other) {
  if (this != &other) *this = TTemplateLoopRow(other);
  return *this;
}

namespace {

// EqualsIgnoreCase, eight bytes at a time while they match exactly: a page's names are
// mostly written alike in the page and its template, and every look-up whose hash matches
// compares them.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y && !EqualsIgnoreCase(a.substr(i, 8), b.substr(i, 8))) return false;
  }
  for (; i < a.size(); ++i) {
    if (a[i] != b[i] && AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
  }
  return true;
}

// Names compared byte for byte, eight at a time: the names of a row are short, and most rows
// give each place the name it had in the row before.
inline bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  size_t n = a.size();
  for (; n >= 8; n -= 8, x += 8, y += 8) {
    uint64_t u;
    uint64_t v;
    std::memcpy(&u, x, 8);
    std::memcpy(&v, y, 8);
    if (u != v) return false;
  }
  for (; n > 0; --n, ++x, ++y) {
    if (*x != *y) return false;
  }
  return true;
}

// Layout stamps, handed out in blocks so that taking one touches nothing another thread uses.
// The first is 1: 0 stands for a row that never had a variable.
std::atomic<uint64_t> g_nextLayoutBlock{1};
constexpr uint64_t kLayoutBlock = uint64_t{1} << 16;

uint64_t NewLayout() {
  thread_local uint64_t next = 0;
  thread_local uint64_t end = 0;
  if (next == end) {
    next = g_nextLayoutBlock.fetch_add(kLayoutBlock, std::memory_order_relaxed);
    end = next + kLayoutBlock;
  }
  return next++;
}

}  // namespace

bool TTemplateLoopRow::HasName(const TTemplateVariable& kept, std::string_view name) {
  return SameBytes(kept.GetName().View(), name);
}

uint32_t TTemplateLoopRow::NameHash(std::string_view name) {
  // FNV-1a over the lower-cased bytes.
  uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(AsciiToLower(c));
    hash *= 16777619u;
  }
  return hash;
}

TTemplateVariable* TTemplateLoopRow::Added(TTemplateVariable* variable) {
  if (m_hashes.size() <= m_count) m_hashes.resize(m_count + 1);
  m_hashes[m_count++] = NameHash(variable->GetName().View());
  m_layout = NewLayout();
  return variable;
}

TTemplateVariable* TTemplateLoopRow::Add(std::unique_ptr<TTemplateVariable> variable) {
  if (variable == nullptr) return nullptr;
  if (m_count < m_variables.size()) {
    m_variables[m_count] = std::move(variable);
  } else {
    m_variables.push_back(std::move(variable));
  }
  return Added(m_variables[m_count].get());
}

TTemplateVariable* TTemplateLoopRow::Next() {
  return m_count < m_variables.size() ? m_variables[m_count].get() : nullptr;
}

TTemplateVariable* TTemplateLoopRow::Reused(TTemplateVariable* kept, bool sameName) {
  // The name's hash stays where it was (Clear keeps the hashes with the variables).
  if (sameName && m_hashes.size() > m_count) {
    ++m_count;
    return kept;
  }
  return Added(kept);
}

TTemplateVariable* TTemplateLoopRow::AddValue(std::string_view name, std::string_view value) {
  if (TTemplateVariable* kept = Next()) {
    const bool sameName = HasName(*kept, name);
    kept->Reset(name, sameName, value, TTemplateVariable::kValue);
    return Reused(kept, sameName);
  }
  return Add(std::make_unique<TTemplateVariable>(name, value, TTemplateVariable::kValue));
}

TTemplateVariable* TTemplateLoopRow::AddValue(std::string_view name, int value) {
  if (TTemplateVariable* kept = Next()) {
    const bool sameName = HasName(*kept, name);
    kept->Reset(name, sameName, value);
    return Reused(kept, sameName);
  }
  return Add(std::make_unique<TTemplateVariable>(name, value, TTemplateVariable::kValue));
}

TTemplateVariable* TTemplateLoopRow::AddLoop(std::string_view name) {
  if (TTemplateVariable* kept = Next()) {
    const bool sameName = HasName(*kept, name);
    kept->Reset(name, sameName, std::string_view(), TTemplateVariable::kLoop);
    return Reused(kept, sameName);
  }
  return Add(
      std::make_unique<TTemplateVariable>(name, std::string_view(), TTemplateVariable::kLoop));
}

void TTemplateLoopRow::Clear() { m_count = 0; }

int TTemplateLoopRow::FindIndex(std::string_view name, uint32_t hash) const {
  if (name.empty()) return -1;
  const uint32_t* hashes = m_hashes.data();
  for (size_t i = 0; i < m_count; ++i) {
    if (hashes[i] != hash) continue;
    if (SameName(m_variables[i]->GetName().View(), name)) return static_cast<int>(i);
  }
  return -1;
}

const TTemplateVariable* TTemplateLoopRow::Find(std::string_view name, uint32_t hash) const {
  const int index = FindIndex(name, hash);
  return index < 0 ? nullptr : m_variables[static_cast<size_t>(index)].get();
}

const TTemplateVariable* TTemplateLoopRow::Find(std::string_view name) const {
  return Find(name, NameHash(name));
}

TTemplateVariable* TTemplateLoopRow::Find(std::string_view name) {
  return const_cast<TTemplateVariable*>(std::as_const(*this).Find(name));
}

void TTemplateLoopRow::SetValue(std::string_view name, std::string_view value) {
  for (size_t i = 0; i < m_count; ++i) {
    if (m_variables[i]->GetName().View() == name) m_variables[i]->SetValue(value);
  }
}

void TTemplateLoopRow::Append(const TTemplateLoopRow& other) {
  // Copy first: other may be this row.
  std::vector<std::unique_ptr<TTemplateVariable>> copies;
  copies.reserve(other.m_count);
  for (size_t i = 0; i < other.m_count; ++i) {
    copies.push_back(std::make_unique<TTemplateVariable>(*other.m_variables[i]));
  }
  for (auto& copy : copies) Add(std::move(copy));
}

}  // namespace ov
