// TMemoryTemplateSource: templates held in memory, looked up by language and name ignoring
// case like the web file store does. Used where no www.dat is at hand (tests, benchmarks, the
// fuzz target). Filled before rendering starts; LoadTemplate may then be called from several
// threads at once, Add may not.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <string_view>

#include "foundation/TTemplateSource.h"

namespace ov {

class TMemoryTemplateSource : public TTemplateSource {
 public:
  // Adds or replaces the template `path` of `language`.
  void Add(std::string_view language, std::string_view path, std::string_view text);

  bool LoadTemplate(std::string_view path, std::string_view language, TString& text) override;

  // How many look-ups were made (found or not).
  int GetLookupCount() const { return m_lookups; }

 private:
  static std::string Key(std::string_view language, std::string_view path);

  std::map<std::string, std::string> m_templates;
  std::atomic<int> m_lookups{0};
};

}  // namespace ov
