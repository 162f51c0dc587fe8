// TLanguage: the user-visible texts, loaded at start-up from resource.lng (a data file) and
// looked up by number in the current language. One instance for the process, loaded before
// other threads run and only read afterwards, so look-ups need no lock; returned pointers stay
// valid while the object lives.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/TFileKey.h"
#include "foundation/TLanguageEntry.h"

namespace ov {

class TLanguage {
 public:
  // Entry names of the language file.
  static constexpr const char* kLanguageTag = "TAVRIX_LANG";
  static constexpr const char* kCodeKey = "TAVRIX_LANGCODE";
  static constexpr const char* kStringTag = "TAVRIX_STRING";
  static constexpr const char* kNameKey = "TAVRIX_STRING_N";
  static constexpr const char* kTextKey = "TAVRIX_STRING_S";
  static constexpr const char* kIdKey = "TAVRIX_STR_ID";
  static constexpr const char* kNotFound = "Resource string not found";

  TLanguage() = default;
  TLanguage(const TLanguage&) = delete;
  TLanguage& operator=(const TLanguage&) = delete;

  // Appends every language of the file (a data file under the built-in key: the language
  // file ships with the program). The data file's TException propagates.
  void Load(const char* fileName, const TFileKey& key = TFileKey::BuiltIn());
  // Makes current the first language whose code occurs in text (case-sensitive); false and
  // no change when none does.
  bool SelectLanguage(const char* text);
  // The text at position number of the current language. A number outside the language, and
  // any number while no language is current, gives "Resource string not found": callers use
  // the result as a text (often as a format), so it is never null.
  const char* GetString(std::uint32_t number) const;

  int GetLanguageCount() const { return static_cast<int>(m_languages.size()); }
  const TLanguageEntry* GetCurrent() const { return m_current; }

 private:
  TLanguageEntry* m_current = nullptr;
  std::vector<std::unique_ptr<TLanguageEntry>> m_languages;
};

}  // namespace ov
