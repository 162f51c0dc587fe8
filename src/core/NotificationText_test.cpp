#include "core/NotificationText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov {
namespace {

TEST(NotificationTextTest, SplitCommandArguments) {
  static const struct {
    const char* in;
    std::vector<std::string> out;
  } kCases[] = {
      {"", {}},
      {"   ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"  -x   %E  ", {"-x", "%E"}},
      {"\"two words\" 'and more' x", {"two words", "and more", "x"}},
      {"pre\"fix post\"end", {"prefix postend"}},
      {"'' \"\" z", {"", "", "z"}},
      {"'it\"s' \"it's\"", {"it\"s", "it's"}},
      {"unclosed 'rest of it", {"unclosed", "rest of it"}},
      {"a;b|c $(d) \\e", {"a;b|c", "$(d)", "\\e"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    TPtrArray<TString> arguments;
    SplitCommandArguments(c.in, arguments);
    std::vector<std::string> got;
    for (const TString& argument : arguments) got.push_back(argument.Str());
    EXPECT_EQ(got, c.out);
  }
}

}  // namespace
}  // namespace ov
