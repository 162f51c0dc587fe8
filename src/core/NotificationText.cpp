#include "core/NotificationText.h"

#include <string>

namespace ov {

void SplitCommandArguments(const TString& text, TPtrArray<TString>& arguments) {
  const std::string& in = text.Str();
  std::string current;
  bool inArgument = false;
  char quote = 0;
  for (const char c : in) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        current += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      inArgument = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (inArgument) arguments.Add(TString(std::move(current)));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.Add(TString(std::move(current)));
}

}  // namespace ov
