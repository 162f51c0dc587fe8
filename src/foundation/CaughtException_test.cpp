#include "foundation/CaughtException.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/TException.h"

namespace ov {
namespace {

TEST(CaughtExceptionTest, NamesWhereAndWhat) {
  static const struct {
    const char* name;
    std::function<void()> thrower;
    const char* line;
  } kCases[] = {
      {"std::exception", [] { throw std::runtime_error("disk gone"); },
       "Exception caught in the test: disk gone"},
      {"TException", [] { throw TException("Cant open file x", "f.cpp", 1); },
       "Exception caught in the test: Cant open file x"},
      {"line breaks", [] { throw std::runtime_error("one\r\ntwo"); },
       "Exception caught in the test: one  two"},
      {"not an exception class", [] { throw 42; },
       "Exception caught in the test: unknown exception"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    try {
      c.thrower();
    } catch (...) {
      EXPECT_EQ(DescribeCaughtException("the test"), c.line);
      LogCaughtException("the test", [&](const TString& line) { lines.push_back(line.Str()); });
    }
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
  }
}

TEST(CaughtExceptionTest, ALogThatThrowsIsIgnored) {
  try {
    throw std::runtime_error("first");
  } catch (...) {
    LogCaughtException("the test", [](const TString&) { throw std::runtime_error("second"); });
  }
  SUCCEED();
}

}  // namespace
}  // namespace ov
