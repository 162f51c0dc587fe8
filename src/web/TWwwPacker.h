// TWwwPacker: packs the web interface's source folder (www/ in the repository) into the data
// file the web file store reads (www.dat), enciphered with the built-in key. Layout:
//   www/img/*      -> /ENG/img      pictures of the language
//   www/baseimg/*  -> /baseimg      pictures shared by all languages (served in their place)
//   www/doc/*      -> /ENG/doc      documentation pages
//   www/<other>/** -> /ENG          templates, the stylesheet and scripts, directly in the
//                                   language folder; their names must be unique
// Files directly in www/ are not packed. Used by the build's host tool and by tests.
#pragma once

#include <filesystem>
#include <string>

namespace ov {

class TWwwPacker {
 public:
  static constexpr const char* kLanguage = "ENG";

  // Packs sourceDir into outputFile. False with the reason in *error (a duplicate template
  // name, an unreadable file, a folder where a file belongs); the output is then removed.
  static bool Pack(const std::filesystem::path& sourceDir, const std::filesystem::path& outputFile,
                   std::string* error);
};

}  // namespace ov
