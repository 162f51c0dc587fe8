#include "foundation/TLanguage.h"

#include <cstring>

#include "foundation/TDataFile.h"

namespace ov {

namespace {

void ReadString(TDataFile& file, TLanguageString* string) {
  file.GetSubDir();
  for (TString name = file.GetNext(); name != ""; name = file.GetNext()) {
    if (name == TLanguage::kNameKey) {
      file.GetFile()->ReadString(&string->name);
    } else if (name == TLanguage::kTextKey) {
      file.GetFile()->ReadString(&string->text);
    } else if (name == TLanguage::kIdKey) {
      file.GetFile()->ReadLong(&string->id);
    }
  }
  file.GetParent();
}

void ReadLanguage(TDataFile& file, TLanguageEntry* language) {
  file.GetSubDir();
  for (TString name = file.GetNext(); name != ""; name = file.GetNext()) {
    if (name == TLanguage::kCodeKey) {
      file.GetFile()->ReadString(&language->code);
    } else if (name == TLanguage::kStringTag) {
      TLanguageString string;
      ReadString(file, &string);
      language->strings.push_back(std::move(string));
    }
  }
  file.GetParent();
}

}  // namespace

void TLanguage::Load(const char* fileName, const TFileKey& key) {
  TDataFile file(key);
  file.Open(fileName);
  for (TString name = file.GetNext(); name != ""; name = file.GetNext()) {
    if (name != kLanguageTag) continue;
    auto language = std::make_unique<TLanguageEntry>();
    ReadLanguage(file, language.get());
    m_languages.push_back(std::move(language));
  }
  file.Close();
}

bool TLanguage::SelectLanguage(const char* text) {
  if (text == nullptr) return false;
  for (const auto& language : m_languages) {
    if (language->code.GetLength() > 0 && std::strstr(text, language->code.CStr()) != nullptr) {
      m_current = language.get();
      return true;
    }
  }
  return false;
}

const char* TLanguage::GetString(std::uint32_t number) const {
  if (m_current == nullptr || number >= m_current->strings.size()) return kNotFound;
  return m_current->strings[number].text.CStr();
}

}  // namespace ov
