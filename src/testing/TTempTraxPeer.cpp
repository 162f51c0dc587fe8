#include "testing/TTempTraxPeer.h"

#include <filesystem>
#include <fstream>

namespace ov {

TTempTraxPeer::TTempTraxPeer() : TScriptedPeer("temptrax", "", "") { Start(); }

void TTempTraxPeer::SetReply(const std::vector<std::string>& lines) {
  // Written aside and renamed, so the device never reads half a reply.
  const std::string path = GetWorkDir() + "/reply";
  {
    std::ofstream out(path + ".new", std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
  }
  std::filesystem::rename(path + ".new", path);
}

void TTempTraxPeer::SetSilent() { std::filesystem::remove(GetWorkDir() + "/reply"); }

}  // namespace ov
