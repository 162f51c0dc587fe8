#include "foundation/TTemplateVariable.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "foundation/DecimalDigits.h"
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
  m_rows.reserve(static_cast<size_t>(other.GetRowCount()));
  for (const auto& row : other.m_rows) m_rows.push_back(std::make_unique<TTemplateLoopRow>(*row));
  // The copy holds the rows themselves: it may outlive what the source reads.
  for (int i = 0; other.m_rowSource && i < other.m_sourceRows; ++i) {
    TTemplateLoopRow scratch;
    m_rows.push_back(std::make_unique<TTemplateLoopRow>(other.m_rowSource(i, scratch)));
  }
}

TTemplateVariable& TTemplateVariable::operator=(const TTemplateVariable& other) {
  if (this != &other) {
    TTemplateVariable copy(other);
    m_name = std::move(copy.m_name);
    m_value = std::move(copy.m_value);
    m_type = copy.m_type;
    m_rows = std::move(copy.m_rows);
    m_rowSource = nullptr;
    m_sourceRows = 0;
  }
  return *this;
}

TTemplateVariable::~TTemplateVariable() = default;

void TTemplateVariable::SetRowSource(int rowCount, TRowSource source) {
  m_rows.clear();
  m_rowSource = std::move(source);
  m_sourceRows = m_rowSource ? std::max(rowCount, 0) : 0;
}

TTemplateLoopRow* TTemplateVariable::AddRow() {
  // Rows added by hand end a source: the loop is a plain one again.
  m_rowSource = nullptr;
  m_sourceRows = 0;
  m_rows.push_back(std::make_unique<TTemplateLoopRow>());
  return m_rows.back().get();
}

void TTemplateVariable::SetValue(std::string_view value) { m_value = HtmlEscape(value); }

void TTemplateVariable::ResetName(std::string_view name, bool sameName, int32_t type) {
  // A row of a table mostly gets the names of the row before, in the same places.
  if (!sameName) {
    m_name.Rewrite([name](std::string& text) {
      text.append(name);
      return text.find('\0') != std::string::npos;
    });
  }
  m_type = type;
  if (!m_rows.empty()) m_rows.clear();
  if (m_rowSource) m_rowSource = nullptr;
  m_sourceRows = 0;
}

void TTemplateVariable::Reset(std::string_view name, bool sameName, int value) {
  if (!IsPlainValue(sameName, kValue)) ResetName(name, sameName, kValue);
  // The digits "%d" prints.
  char digits[kDecimalRoom];
  const char* const end = WriteDecimal(digits, value);
  m_value.Rewrite([&](std::string& text) {
    text.append(digits, static_cast<size_t>(end - digits));
    return false;
  });
}

}  // namespace ov
