// TSendMessageTask: a task record that can be created by class name (registered at start-up
// by RegisterTaskClasses). It carries three texts only; nothing creates, runs or stores it
// yet. Plain data, one thread at a time.
#pragma once

#include "foundation/TObject.h"
#include "foundation/TString.h"

namespace ov {

class TSendMessageTask : public TObject {
  OV_DECLARE_CLASS(TSendMessageTask, "TObject")

 public:
  TSendMessageTask() = default;

  // REQUIRES: 0 <= index < kTextCount.
  const TString& GetText(int index) const { return m_texts[index]; }
  static constexpr int kTextCount = 3;

 private:
  TString m_texts[kTextCount];
};

}  // namespace ov
