#include "foundation/MimeTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ov {
namespace {

TEST(MimeTypesTest, ExtensionsIgnoringCase) {
  static const struct {
    const char* extension;
    const char* type;
  } kCases[] = {
      {".JPG", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".txt", "text/html"},
      {"", "application/unknown"},
      {".Html", "text/html"},
      {".png", "image/png"},
      {".gif", "image/gif"},
      {".xml", "text/xml"},
      {".mpe", "video/mpeg"},
      {".MOV", "video/quicktime"},
      {".js", "application/x-javascript"},
      {".css", "text/css"},
      {"jpg", "text/html"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(GetMimeType(c.extension), c.type);
    TString type;
    GetMimeType(c.extension, &type);
    EXPECT_EQ(type, c.type);
  }
  EXPECT_EQ(GetMimeType(nullptr), "application/unknown");
}

}  // namespace
}  // namespace ov
