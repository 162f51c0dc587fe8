#include "foundation/TTemplateVariable.h"

#include "foundation/Escaping.h"

namespace ov {

TTemplateVariable::TTemplateVariable(std::string_view name, std::string_view value,
                                     const int32_t& type)
    : m_name(name), m_value(HtmlEscape(value)), m_type(type) {}

TTemplateVariable::TTemplateVariable(std::string_view name, int value, const int32_t& type)
    : m_name(name), m_value(TString::Decimal(value)), m_type(type) {}

TTemplateVariable::TTemplateVariable(RawTag, std::string_view name, std::string_view markup)
    : m_name(name), m_value(markup), m_type(kValue) {}

std::unique_ptr<TTemplateVariable> TTemplateVariable::FromMarkup(std::string_view name,
                                                                 std::string_view markup) {
  return std::unique_ptr<TTemplateVariable>(new TTemplateVariable(RawTag{}, name, markup));
}

TTemplateVariable::TTemplateVariable(const TTemplateVariable& other)
    : m_name(other.m_name), m_value(other.m_value), m_type(other.m_type) {
  m_rows.reserve(other.m_rows.size());
  for (const auto& row : other.m_rows) m_rows.push_back(std::make_unique<TTemplateLoopRow>(*row));
}

TTemplateVariable& TTemplateVariable::operator=(const TTemplateVariable& other) {
  if (this != &other) {
    TTemplateVariable copy(other);
    m_name = std::move(copy.m_name);
    m_value = std::move(copy.m_value);
    m_type = copy.m_type;
    m_rows = std::move(copy.m_rows);
  }
  return *this;
}

TTemplateVariable::~TTemplateVariable() = default;

TTemplateLoopRow* TTemplateVariable::AddRow() {
  m_rows.push_back(std::make_unique<TTemplateLoopRow>());
  return m_rows.back().get();
}

void TTemplateVariable::SetValue(std::string_view value) { m_value = HtmlEscape(value); }

}  // namespace ov
