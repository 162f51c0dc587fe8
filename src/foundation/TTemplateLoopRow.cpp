#include "foundation/TTemplateLoopRow.h"

#include <utility>

#include "foundation/AsciiCase.h"
#include "foundation/TTemplateVariable.h"

namespace ov {

TTemplateLoopRow::TTemplateLoopRow() = default;
TTemplateLoopRow::~TTemplateLoopRow() = default;
TTemplateLoopRow::TTemplateLoopRow(TTemplateLoopRow&&) noexcept = default;
TTemplateLoopRow& TTemplateLoopRow::operator=(TTemplateLoopRow&&) noexcept = default;

TTemplateLoopRow::TTemplateLoopRow(const TTemplateLoopRow& other) { Append(other); }

TTemplateLoopRow& TTemplateLoopRow::operator=(const TTemplateLoopRow& other) {
  if (this != &other) {
    TTemplateLoopRow copy(other);
    m_variables = std::move(copy.m_variables);
  }
  return *this;
}

TTemplateVariable* TTemplateLoopRow::Add(std::unique_ptr<TTemplateVariable> variable) {
  if (variable == nullptr) return nullptr;
  m_variables.push_back(std::move(variable));
  return m_variables.back().get();
}

TTemplateVariable* TTemplateLoopRow::AddValue(std::string_view name, std::string_view value) {
  return Add(std::make_unique<TTemplateVariable>(name, value, TTemplateVariable::kValue));
}

TTemplateVariable* TTemplateLoopRow::AddValue(std::string_view name, int value) {
  return Add(std::make_unique<TTemplateVariable>(name, value, TTemplateVariable::kValue));
}

TTemplateVariable* TTemplateLoopRow::AddLoop(std::string_view name) {
  return Add(
      std::make_unique<TTemplateVariable>(name, std::string_view(), TTemplateVariable::kLoop));
}

void TTemplateLoopRow::Clear() { m_variables.clear(); }

const TTemplateVariable* TTemplateLoopRow::Find(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const auto& variable : m_variables) {
    if (EqualsIgnoreCase(variable->GetName().View(), name)) return variable.get();
  }
  return nullptr;
}

TTemplateVariable* TTemplateLoopRow::Find(std::string_view name) {
  return const_cast<TTemplateVariable*>(std::as_const(*this).Find(name));
}

void TTemplateLoopRow::SetValue(std::string_view name, std::string_view value) {
  for (auto& variable : m_variables) {
    if (variable->GetName().View() == name) variable->SetValue(value);
  }
}

void TTemplateLoopRow::Append(const TTemplateLoopRow& other) {
  // Copy first: other may be this row.
  std::vector<std::unique_ptr<TTemplateVariable>> copies;
  copies.reserve(other.m_variables.size());
  for (const auto& variable : other.m_variables) {
    copies.push_back(std::make_unique<TTemplateVariable>(*variable));
  }
  for (auto& copy : copies) m_variables.push_back(std::move(copy));
}

}  // namespace ov
