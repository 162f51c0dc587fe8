// TPropertyDescriptor: one field of an agent's settings form, described as data (control
// kind, names, texts, sizes, choices) so the agent page can draw it without knowing the
// agent. A plain value: copies are independent. One thread at a time.
#pragma once

#include <cstdint>

#include "core/TPropertyOption.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class TPropertyDescriptor {
 public:
  // Kinds of control; 3, 4 and 6 draw nothing.
  static constexpr uint32_t kText = 1;
  static constexpr uint32_t kSelection = 2;
  static constexpr uint32_t kCheckBox = 5;
  static constexpr uint32_t kPassword = 7;
  static constexpr uint32_t kLinkCheckBox = 8;
  static constexpr uint32_t kLinkSelection = 9;
  static constexpr uint32_t kMultiLineText = 10;
  static constexpr uint32_t kMultiLineText2 = 11;

  // The texts of a field, the same for every agent class and the shared fields:
  //   fieldName  the name the control is posted under ("txtInbox");
  //   name       the caption: the short text shown before the control ("Mailbox");
  //   label      the long text shown after the control, the field's help line;
  //   help       a hint of the control itself (its tooltip), empty for most fields.
  // A field text given as "label" and "help" elsewhere goes to name and label here: the
  // caption is always name, the line after the control always label.
  // Sizes: width is the maximum length of the value, size the control's visible width.

  // A field with one option holding its current value (empty label): the field name, the
  // caption, the long text after the control, the control kind, the maximum length, the
  // visible width and the flag.
  static TPropertyDescriptor Field(const char* fieldName, const TString& name,
                                   const TString& label, uint32_t type, uint32_t width,
                                   uint32_t size, uint8_t flag, const TString& value);

  void AddOption(const TString& value, const TString& label, uint8_t selected);
  void AddOption(int value, const TString& label, uint8_t selected);
  const TPtrArray<TPropertyOption>& GetOptions() const { return m_options; }
  int GetOptionCount() const { return m_options.GetCount(); }
  const TPropertyOption& GetOption(int index) const { return m_options.GetAt(index); }

  const TString& GetSelector() const { return m_selector; }
  void SetSelector(const TString& text) { m_selector = text; }
  uint8_t GetEnumerate() const { return m_enumerate; }
  void SetEnumerate(uint8_t value) { m_enumerate = value; }
  uint8_t GetFlag() const { return m_flag; }
  void SetFlag(uint8_t value) { m_flag = value; }
  int16_t GetSteps() const { return m_steps; }
  void SetSteps(int16_t steps) { m_steps = steps; }
  const TString& GetName() const { return m_name; }
  void SetName(const TString& text) { m_name = text; }
  const TString& GetFieldName() const { return m_fieldName; }
  void SetFieldName(const TString& text) { m_fieldName = text; }
  const TString& GetLabel() const { return m_label; }
  void SetLabel(const TString& text) { m_label = text; }
  const TString& GetHelp() const { return m_help; }
  void SetHelp(const TString& text) { m_help = text; }
  uint32_t GetType() const { return m_type; }
  void SetType(uint32_t type) { m_type = type; }
  uint32_t GetWidth() const { return m_width; }
  void SetWidth(uint32_t width) { m_width = width; }
  uint32_t GetSize() const { return m_size; }
  void SetSize(uint32_t size) { m_size = size; }
  // Whether the field's help line (the label) is markup built on purpose by the agent, every
  // value in it already escaped: the form shows it as markup. Plain text otherwise, escaped
  // when shown.
  bool IsHelpMarkup() const { return m_helpMarkup; }
  void SetHelpMarkup(bool markup) { m_helpMarkup = markup; }

 private:
  TString m_selector;
  uint8_t m_enumerate = 0;
  uint8_t m_flag = 0;
  int16_t m_steps = 2;
  TString m_name;
  TString m_fieldName;
  TString m_label;
  TString m_help;
  TPtrArray<TPropertyOption> m_options;
  uint32_t m_type = 0;
  uint32_t m_width = 0;
  uint32_t m_size = 0;
  bool m_helpMarkup = false;
};

}  // namespace ov
