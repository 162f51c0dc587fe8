#include "core/TPropertyDescriptor.h"

namespace ov {

void TPropertyDescriptor::AddOption(const TString& value, const TString& label,
                                    uint8_t selected) {
  m_options.Add(TPropertyOption(label, value, selected));
}

void TPropertyDescriptor::AddOption(int value, const TString& label, uint8_t selected) {
  AddOption(TString::Formatted("%d", value), label, selected);
}

}  // namespace ov
