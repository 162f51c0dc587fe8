#include "core/TPropertyDescriptor.h"

namespace ov {

void TPropertyDescriptor::AddOption(const TString& value, const TString& label,
                                    uint8_t selected) {
  m_options.Add(TPropertyOption(label, value, selected));
}

void TPropertyDescriptor::AddOption(int value, const TString& label, uint8_t selected) {
  AddOption(TString::Formatted("%d", value), label, selected);
}

TPropertyDescriptor TPropertyDescriptor::Field(const char* fieldName, const TString& name,
                                               const TString& label, uint32_t type,
                                               uint32_t width, uint32_t size, uint8_t flag,
                                               const TString& value) {
  TPropertyDescriptor field;
  field.SetFieldName(fieldName);
  field.SetName(name);
  field.SetLabel(label);
  field.SetType(type);
  field.SetWidth(width);
  field.SetSize(size);
  field.SetFlag(flag);
  field.AddOption(value, TString(), 0);
  return field;
}

}  // namespace ov
