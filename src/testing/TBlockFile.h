// Test helper: record blocks of the settings file (an agent's too) written to a data file of
// their own and read back, compared byte for byte or key by key. One thread.
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/TTavrixPlugin.h"
#include "foundation/TDataFile.h"

namespace ov {

// Writes whatever `write` puts at the top level of a new data file at `path`.
inline void WriteBlockFile(const std::string& path, const std::function<void(TDataFile&)>& write) {
  TDataFile file;
  file.Create(path.c_str());
  write(file);
  file.Close();
}

// Opens `path` and stands on the first top-level entry named `tag` (GetNext returned it).
// False when there is none.
inline bool OpenBlockFile(TDataFile& file, const std::string& path, const char* tag) {
  file.Open(path.c_str());
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name == tag) return true;
  }
  return false;
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The entry names of the sub-directory of the first top-level entry named `tag`, in order.
inline std::vector<std::string> BlockKeys(const std::string& path, const char* tag) {
  TDataFile file;
  std::vector<std::string> keys;
  if (!OpenBlockFile(file, path, tag) || !file.GetSubDir()) return keys;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name != TDataFile::kDirectoryHeader) keys.push_back(name.Str());
  }
  return keys;
}

// An agent's common block (with its class's keys) in the sub-directory of a top-level entry
// "AGENT", as an object's writer puts it, in a new data file at `path`; returns the file's
// bytes.
inline std::string WriteAgentBlockFile(const std::string& path, TTavrixPlugin& agent) {
  WriteBlockFile(path, [&agent](TDataFile& file) {
    file.BeginEntry("AGENT");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    agent.SaveCommonSettings(&file);
    file.EndSubDir();
  });
  return ReadFileBytes(path);
}

// Loads the agent from the block WriteAgentBlockFile wrote; false when the file has none.
inline bool ReadAgentBlockFile(const std::string& path, TTavrixPlugin& agent) {
  TDataFile file;
  if (!OpenBlockFile(file, path, "AGENT")) return false;
  agent.LoadCommonSettings(&file);
  return true;
}

// Entries of a block written by hand, as the file layout has them.
inline void PutLong(TDataFile& file, const char* key, uint32_t value) {
  file.BeginEntry(key);
  file.GetFile()->WriteLong(&value);
  file.EndEntry(0, 0);
}

inline void PutByte(TDataFile& file, const char* key, uint8_t value) {
  file.BeginEntry(key);
  file.GetFile()->WriteByte(&value);
  file.EndEntry(0, 0);
}

inline void PutText(TDataFile& file, const char* key, const char* value) {
  file.BeginEntry(key);
  file.GetFile()->WriteString(TString(value));
  file.EndEntry(0, 0);
}

}  // namespace ov
