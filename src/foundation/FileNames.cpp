#include "foundation/FileNames.h"

namespace ov {

TString GetFileName(std::string_view path) {
  size_t cut = path.rfind('\\');
  if (cut == std::string_view::npos) cut = path.rfind('/');
  if (cut == std::string_view::npos) return TString(path);
  return TString(path.substr(cut + 1));
}

TString SafeBaseName(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  if (cut != std::string_view::npos) path.remove_prefix(cut + 1);
  if (path == "." || path == "..") return TString();
  return TString(path);
}

TWebPathParts SplitWebPath(std::string_view path) {
  TWebPathParts parts;
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '/' && path[i] != '\\') continue;
    if (i > start) parts.directories.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  parts.fileName = path.substr(start);
  return parts;
}

bool IsSafeWebName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace ov
