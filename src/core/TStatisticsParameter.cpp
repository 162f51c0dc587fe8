#include "core/TStatisticsParameter.h"

#include "foundation/TDataFile.h"

namespace ov {

namespace {
constexpr const char* kTypeKey = "TAVRIX_PL_SPTYP";
constexpr const char* kFlagsKey = "TAVRIX_PL_SPFLG";
}  // namespace

const std::shared_ptr<const TStatisticsParameter::TTexts>& TStatisticsParameter::DefaultTexts() {
  static const std::shared_ptr<const TTexts> texts =
      std::make_shared<const TTexts>(TTexts{{}, {}, kDefaultDescription, {}});
  return texts;
}

void TStatisticsParameter::SetText(TString TTexts::*member, const TString& text) {
  if ((*m_texts).*member == text) return;
  auto texts = std::make_shared<TTexts>(*m_texts);
  (*texts).*member = text;
  m_texts = std::move(texts);
}

void TStatisticsParameter::SetCollection(IStatisticsCollection* collection) {
  m_collection = collection;
  if (m_collection) m_collection->SetScale(m_scale);
}

void TStatisticsParameter::ApplyStorageFlag() {
  if (m_collection) m_collection->SetStorageOpen(IsStored());
}

void TStatisticsParameter::Load(TDataFile& file) {
  if (!file.GetSubDir()) return;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name == kTypeKey) {
      file.GetFile()->ReadByte(&m_id);
    } else if (name == kFlagsKey) {
      file.GetFile()->ReadLong(&m_flags);
    }
  }
  file.GetParent();
}

void TStatisticsParameter::Save(TDataFile& file) const {
  file.BeginEntry(kTypeKey);
  file.GetFile()->WriteByte(&m_id);
  file.EndEntry(0, 0);
  file.BeginEntry(kFlagsKey);
  file.GetFile()->WriteLong(&m_flags);
  file.EndEntry(0, 0);
}

}  // namespace ov
