// TSystemctlStub: puts the stub systemctl (src/testing/stubs/systemctl) first on PATH for one
// test and keeps its units in a temporary folder: a unit is a folder of small files (state,
// description, jobs), the calls are recorded one per line. Changes the process's PATH and
// STUB_DIR; one test at a time.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/TTempDir.h"

#ifndef OV_TESTING_STUBS_DIR
#define OV_TESTING_STUBS_DIR (OV_SOURCE_DIR + "/../testing/stubs")
#endif

namespace ov {

class TSystemctlStub {
 public:
  TSystemctlStub() {
    namespace fs = std::filesystem;
    m_dir = m_temp.Path();
    fs::create_directories(m_dir + "/bin");
    fs::create_directories(m_dir + "/units");
    fs::copy_file(OV_TESTING_STUBS_DIR + "/systemctl", m_dir + "/bin/systemctl");
    fs::permissions(m_dir + "/bin/systemctl", fs::perms::owner_all | fs::perms::group_read |
                                                  fs::perms::group_exec);
    setenv("STUB_DIR", m_dir.c_str(), 1);
    const char* path = std::getenv("PATH");
    setenv("PATH", (m_dir + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
  }

  const std::string& Folder() const { return m_dir; }
  std::string BinFolder() const { return m_dir + "/bin"; }

  // A loaded unit with its ActiveState (and description when given).
  void AddUnit(const std::string& unit, const std::string& activeState,
               const std::string& description = "") {
    std::filesystem::create_directories(UnitFolder(unit));
    Set(unit, "ActiveState", activeState);
    if (!description.empty()) Set(unit, "Description", description);
  }
  // One file of a unit (see the stub's header: start-polls, start-state, installed, ...).
  void Set(const std::string& unit, const std::string& file, const std::string& value) {
    std::ofstream(UnitFolder(unit) + "/" + file) << value << "\n";
  }
  std::string Get(const std::string& unit, const std::string& file) const {
    std::ifstream in(UnitFolder(unit) + "/" + file);
    std::string line;
    std::getline(in, line);
    return line;
  }
  std::string UnitFolder(const std::string& unit) const { return m_dir + "/units/" + unit; }

  // The recorded calls, one per line, arguments joined by "|".
  std::vector<std::string> Calls() const {
    std::ifstream in(m_dir + "/argv");
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
  }
  void ClearCalls() const { std::filesystem::remove(m_dir + "/argv"); }

 private:
  TTempDir m_temp;
  std::string m_dir;
};

}  // namespace ov
