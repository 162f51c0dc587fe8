#include "web/TWwwPacker.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <vector>

#include "foundation/AsciiCase.h"
#include "foundation/TDataFile.h"
#include "foundation/TFile.h"
#include "foundation/TString.h"

namespace ov {

namespace {

namespace fs = std::filesystem;

struct PackedFile {
  std::string name;
  fs::path source;
};

struct PackedDirectory {
  std::string name;
  std::vector<PackedFile> files;
  std::vector<PackedDirectory> subDirectories;
};

std::vector<fs::directory_entry> SortedEntries(const fs::path& dir) {
  std::vector<fs::directory_entry> entries{fs::directory_iterator(dir), fs::directory_iterator()};
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}

// The files of a picture or document folder, which holds files only.
bool CollectFlat(const fs::path& dir, PackedDirectory* out, std::string* error) {
  for (const fs::directory_entry& entry : SortedEntries(dir)) {
    if (!entry.is_regular_file()) {
      *error = "not a file: " + entry.path().string();
      return false;
    }
    out->files.push_back({entry.path().filename().string(), entry.path()});
  }
  return true;
}

// Every file below a module folder goes directly into the language folder. The store looks
// names up ignoring case, so two names that differ only in case are duplicates too.
bool CollectTemplates(const fs::path& dir, PackedDirectory* language,
                      std::map<std::string, fs::path>* seen, std::string* error) {
  for (const fs::directory_entry& entry : SortedEntries(dir)) {
    if (entry.is_directory()) {
      if (!CollectTemplates(entry.path(), language, seen, error)) return false;
      continue;
    }
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    auto [it, added] = seen->emplace(FoldCase(name), entry.path());
    if (!added) {
      *error = "duplicate template name " + name + ": " + it->second.string() + " and " +
               entry.path().string();
      return false;
    }
    language->files.push_back({name, entry.path()});
  }
  return true;
}

void WriteDirectory(TDataFile* data, const PackedDirectory& directory) {
  TFile* file = data->GetFile();
  data->BeginEntry("directory");
  file->WriteString(TString(directory.name));
  data->EndEntry(0, 0);
  data->BeginSubDir();
  for (const PackedFile& packed : directory.files) {
    std::ifstream in(packed.source, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + packed.source.string());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > UINT32_MAX) throw std::runtime_error("too large: " + packed.source.string());
    data->BeginEntry("name");
    file->WriteString(TString(packed.name));
    data->EndEntry(0, 0);
    data->BeginEntry("data");
    const auto size = static_cast<std::uint32_t>(bytes.size());
    if (size > 0) file->Write(bytes.data(), size);
    // The store reads a file's size from the first user value of its data entry.
    data->EndEntry(size, 0);
  }
  for (const PackedDirectory& child : directory.subDirectories) WriteDirectory(data, child);
  data->EndSubDir();
}

}  // namespace

bool TWwwPacker::Pack(const fs::path& sourceDir, const fs::path& outputFile, std::string* error) {
  PackedDirectory root{"/", {}, {}};
  PackedDirectory language{kLanguage, {}, {}};
  PackedDirectory images{"img", {}, {}};
  PackedDirectory documents{"doc", {}, {}};
  PackedDirectory baseImages{"baseimg", {}, {}};
  std::map<std::string, fs::path> seen;
  try {
    if (!fs::is_directory(sourceDir)) {
      *error = "not a folder: " + sourceDir.string();
      return false;
    }
    for (const fs::directory_entry& entry : SortedEntries(sourceDir)) {
      if (!entry.is_directory()) continue;
      const std::string name = entry.path().filename().string();
      bool ok = true;
      if (name == "img") {
        ok = CollectFlat(entry.path(), &images, error);
      } else if (name == "baseimg") {
        ok = CollectFlat(entry.path(), &baseImages, error);
      } else if (name == "doc") {
        ok = CollectFlat(entry.path(), &documents, error);
      } else {
        ok = CollectTemplates(entry.path(), &language, &seen, error);
      }
      if (!ok) return false;
    }
    language.subDirectories.push_back(std::move(images));
    language.subDirectories.push_back(std::move(documents));
    root.subDirectories.push_back(std::move(language));
    root.subDirectories.push_back(std::move(baseImages));

    TDataFile data;  // built-in key: www.dat ships with the program
    data.Create(TString(outputFile.string()), 2);
    WriteDirectory(&data, root);
    data.Close();
    return true;
  } catch (const std::exception& e) {
    *error = e.what();
    std::error_code ignored;
    fs::remove(outputFile, ignored);
    return false;
  }
}

}  // namespace ov
