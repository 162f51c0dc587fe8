// TTemplateParams: the variable list of one page render and the entry of the template engine.
// A page method fills it, page rendering adds the common variables and calls Process, which
// merges the list into a template text (TMPL_VAR, TMPL_LOOP, TMPL_IF/TMPL_ELSE,
// TMPL_INCLUDE). Process keeps no state and does not change the list, so any number of
// threads may render with lists of their own at once.
#pragma once

#include <string>
#include <string_view>

#include "foundation/TString.h"
#include "foundation/TTemplateLoopRow.h"

namespace ov {

class TTemplateOutput;
class TTemplateSource;

class TTemplateParams : public TTemplateLoopRow {
 public:
  // A template that includes itself (directly or through others) stops at this depth.
  static constexpr int kMaxIncludeDepth = 16;
  // Loops, IF parts and includes nested deeper than this render nothing, so that hostile or
  // broken templates cannot exhaust a connection thread's stack.
  static constexpr int kMaxBlockDepth = 64;
  // Upper bounds for all includes of one render together: a template that includes itself
  // several times would otherwise multiply its work with every level.
  static constexpr int kMaxIncludes = 4096;
  static constexpr size_t kMaxIncludedBytes = 64u << 20;

  TTemplateParams() = default;

  // Processes the template text (up to its first zero byte, if any) with the variables of
  // this list and appends the result to `output`. `store` (may be null) resolves
  // TMPL_INCLUDE names in the language directory `language`. Always returns true: missing
  // variables, unknown tags and missing includes simply produce nothing.
  bool Process(std::string_view text, TTemplateSource* store, std::string_view language,
               TString& output) const;
  bool Process(std::string_view text, TTemplateSource* store, std::string_view language,
               std::string& output) const;
  // The same into an output that may hand its text on as it fills (a page sent while it
  // renders); the render ends early once the output stops.
  bool Process(std::string_view text, TTemplateSource* store, std::string_view language,
               TTemplateOutput& output) const;
};

}  // namespace ov
