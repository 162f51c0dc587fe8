#include "foundation/TTemplateLoopRow.h"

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
      m_count(std::exchange(other.m_count, 0)) {
  other.m_variables.clear();
  other.m_hashes.clear();
}

TTemplateLoopRow& TTemplateLoopRow::operator=(TTemplateLoopRow&& other) noexcept {
  if (this != &other) {
    m_variables = std::move(other.m_variables);
    m_hashes = std::move(other.m_hashes);
    m_count = std::exchange(other.m_count, 0);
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

}  // namespace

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
    const bool sameName = kept->GetName().View() == name;
    kept->Reset(name, value, TTemplateVariable::kValue);
    return Reused(kept, sameName);
  }
  return Add(std::make_unique<TTemplateVariable>(name, value, TTemplateVariable::kValue));
}

TTemplateVariable* TTemplateLoopRow::AddValue(std::string_view name, int value) {
  if (TTemplateVariable* kept = Next()) {
    const bool sameName = kept->GetName().View() == name;
    kept->Reset(name, value);
    return Reused(kept, sameName);
  }
  return Add(std::make_unique<TTemplateVariable>(name, value, TTemplateVariable::kValue));
}

TTemplateVariable* TTemplateLoopRow::AddLoop(std::string_view name) {
  if (TTemplateVariable* kept = Next()) {
    kept->Reset(name, std::string_view(), TTemplateVariable::kLoop);
    return Added(kept);
  }
  return Add(
      std::make_unique<TTemplateVariable>(name, std::string_view(), TTemplateVariable::kLoop));
}

void TTemplateLoopRow::Clear() { m_count = 0; }

const TTemplateVariable* TTemplateLoopRow::Find(std::string_view name, uint32_t hash) const {
  if (name.empty()) return nullptr;
  const uint32_t* hashes = m_hashes.data();
  for (size_t i = 0; i < m_count; ++i) {
    if (hashes[i] != hash) continue;
    if (SameName(m_variables[i]->GetName().View(), name)) return m_variables[i].get();
  }
  return nullptr;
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
