#include "foundation/MimeTypes.h"

#include "foundation/AsciiCase.h"

namespace ov {

TString GetMimeType(const char* extension) {
  static const struct {
    const char* extension;
    const char* type;
  } kTypes[] = {
      {".htm", "text/html"},       {".html", "text/html"},
      {".xsi", "text/html"},       {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},     {".png", "image/png"},
      {".gif", "image/gif"},       {".xml", "text/xml"},
      {".mpeg", "video/mpeg"},     {".mpg", "video/mpeg"},
      {".mpe", "video/mpeg"},      {".qt", "video/quicktime"},
      {".mov", "video/quicktime"}, {".js", "application/x-javascript"},
      {".css", "text/css"},
  };
  if (extension == nullptr || *extension == '\0') return "application/unknown";
  for (const auto& entry : kTypes) {
    if (EqualsIgnoreCase(entry.extension, extension)) return entry.type;
  }
  return "text/html";
}

void GetMimeType(const char* extension, TString* type) {
  if (type != nullptr) *type = GetMimeType(extension);
}

}  // namespace ov
