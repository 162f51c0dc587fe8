// TShutdownTask: a task record that can be created by class name (registered at start-up by
// RegisterTaskClasses). It carries data only; nothing creates, runs or stores it yet. Plain
// data, one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/TObject.h"
#include "foundation/TString.h"

namespace ov {

class TShutdownTask : public TObject {
  OV_DECLARE_CLASS(TShutdownTask, "TObject")

 public:
  TShutdownTask() = default;

  const TString& GetText() const { return m_text; }
  const TString& GetMessage() const { return m_message; }
  std::uint32_t GetNumber() const { return m_number; }

 private:
  TString m_text;
  TString m_message{"OVT will reboot this computer"};
  std::uint32_t m_number = 10;
};

}  // namespace ov
