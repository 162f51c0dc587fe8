// lngpack: builds the language file resource.lng from its plain source (data/resource.lng.txt)
// at build time.
//
// Source format, one item a line:
//   # comment                      (and empty lines) ignored
//   [ENG]                          starts a language with that code
//   <number><TAB><text>            one text; numbers rise, gaps become empty texts
// In a text, \n \r \t and \\ stand for line feed, carriage return, tab and backslash.
//
// usage: lngpack <source> <resource.lng>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/TDataFile.h"
#include "foundation/TException.h"
#include "foundation/TLanguage.h"

namespace {

struct Language {
  std::string code;
  std::vector<std::string> texts;
};

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
  }
  return out;
}

bool Parse(const char* path, std::vector<Language>* languages) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "lngpack: cannot open " << path << "\n";
    return false;
  }
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[' && line.back() == ']') {
      languages->push_back({line.substr(1, line.size() - 2), {}});
      continue;
    }
    const size_t tab = line.find('\t');
    char* end = nullptr;
    const unsigned long number = std::strtoul(line.c_str(), &end, 10);
    if (languages->empty() || tab == std::string::npos || end != line.c_str() + tab || tab == 0) {
      std::cerr << path << ":" << lineNumber << ": expected [CODE] or <number><TAB><text>\n";
      return false;
    }
    std::vector<std::string>& texts = languages->back().texts;
    if (number < texts.size() || number > 100000) {
      std::cerr << path << ":" << lineNumber << ": text " << number << " out of order\n";
      return false;
    }
    texts.resize(number);
    texts.push_back(Unescape(line.substr(tab + 1)));
  }
  return true;
}

void Write(const char* path, const std::vector<Language>& languages) {
  ov::TDataFile file;
  // Shipped with the program and holding no secret.
  file.GetFile()->SetCreateMode(0644);
  file.Create(path);
  for (const Language& language : languages) {
    file.BeginEntry(ov::TLanguage::kLanguageTag);
    file.EndEntry(0, 0);
    file.BeginSubDir();
    file.BeginEntry(ov::TLanguage::kCodeKey);
    file.GetFile()->WriteString(language.code.c_str());
    file.EndEntry(0, 0);
    for (size_t i = 0; i < language.texts.size(); ++i) {
      const std::uint32_t id = static_cast<std::uint32_t>(i);
      file.BeginEntry(ov::TLanguage::kStringTag);
      file.EndEntry(0, 0);
      file.BeginSubDir();
      file.BeginEntry(ov::TLanguage::kNameKey);
      file.GetFile()->WriteString(ov::TString::Formatted("TEXT_%u", id));
      file.EndEntry(0, 0);
      file.BeginEntry(ov::TLanguage::kTextKey);
      file.GetFile()->WriteString(language.texts[i].c_str());
      file.EndEntry(0, 0);
      file.BeginEntry(ov::TLanguage::kIdKey);
      file.GetFile()->WriteLong(&id);
      file.EndEntry(0, 0);
      file.EndSubDir();
    }
    file.EndSubDir();
  }
  file.Close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lngpack <source> <resource.lng>\n";
    return 2;
  }
  std::vector<Language> languages;
  if (!Parse(argv[1], &languages)) return 1;
  const std::string temporary = std::string(argv[2]) + ".tmp";
  try {
    Write(temporary.c_str(), languages);
  } catch (const ov::TException& e) {
    std::cerr << "lngpack: " << e.GetText().CStr() << "\n";
    std::remove(temporary.c_str());
    return 1;
  }
  if (std::rename(temporary.c_str(), argv[2]) != 0) {
    std::cerr << "lngpack: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
