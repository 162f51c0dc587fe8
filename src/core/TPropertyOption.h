// TPropertyOption: one choice of a form field (label, value, selected); a text field carries
// its current value as its one option. A plain value; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/TString.h"

namespace ov {

class TPropertyOption {
 public:
  TPropertyOption() = default;
  TPropertyOption(const TString& label, const TString& value, uint8_t selected)
      : m_label(label), m_value(value), m_selected(selected) {}

  const TString& GetLabel() const { return m_label; }
  const TString& GetValue() const { return m_value; }
  bool IsSelected() const { return m_selected != 0; }

 private:
  TString m_label;
  TString m_value;
  uint8_t m_selected = 0;
};

}  // namespace ov
