// TPropertyGroup: a group of fields on a page of an agent's settings form, with a kind number
// and two texts the agent page shows with it (the statistics page gives kind 1 and the
// parameter's name and description). A plain value: adding copies the descriptor.
#pragma once

#include <cstdint>

#include "core/TPropertyDescriptor.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class TPropertyGroup {
 public:
  // The group of one statistics parameter.
  static constexpr uint32_t kStatisticsGroup = 1;

  // Appends a copy; the returned element stays valid until the next descriptor is added.
  TPropertyDescriptor& AddDescriptor(const TPropertyDescriptor& descriptor) {
    m_descriptors.Add(descriptor);
    return m_descriptors.GetAt(m_descriptors.GetCount() - 1);
  }
  int GetDescriptorCount() const { return m_descriptors.GetCount(); }
  const TPropertyDescriptor& GetDescriptor(int index) const { return m_descriptors.GetAt(index); }
  // The first descriptor whose form control has that name, or null.
  const TPropertyDescriptor* FindField(const char* fieldName) const {
    for (const TPropertyDescriptor& descriptor : m_descriptors) {
      if (descriptor.GetFieldName() == fieldName) return &descriptor;
    }
    return nullptr;
  }

  uint32_t GetKind() const { return m_kind; }
  void SetKind(uint32_t kind) { m_kind = kind; }
  const TString& GetTitle() const { return m_title; }
  void SetTitle(const TString& text) { m_title = text; }
  const TString& GetDescription() const { return m_description; }
  void SetDescription(const TString& text) { m_description = text; }

 private:
  TPtrArray<TPropertyDescriptor> m_descriptors;
  uint32_t m_kind = 0;
  TString m_title;
  TString m_description;
};

}  // namespace ov
