#include "foundation/TMemoryTemplateSource.h"

#include "foundation/AsciiCase.h"

namespace ov {

std::string TMemoryTemplateSource::Key(std::string_view language, std::string_view path) {
  std::string key(language);
  key.append(1, '/').append(path);
  return FoldCase(key);
}

void TMemoryTemplateSource::Add(std::string_view language, std::string_view path,
                                std::string_view text) {
  m_templates[Key(language, path)] = std::string(text);
}

bool TMemoryTemplateSource::LoadTemplate(std::string_view path, std::string_view language,
                                         TString& text) {
  ++m_lookups;
  const auto it = m_templates.find(Key(language, path));
  if (it == m_templates.end() || it->second.empty()) return false;
  text = TString(std::string_view(it->second));
  return true;
}

}  // namespace ov
