#include "testing/TSnmpdPeer.h"

#include <cstdio>
#include <fstream>

namespace ov {

namespace {

std::vector<std::string> StartArguments(const std::string& readOnlyCommunity,
                                        const std::string& readWriteCommunity, uint16_t port) {
  std::vector<std::string> arguments = {readOnlyCommunity, readWriteCommunity};
  if (port != 0) arguments.push_back(std::to_string(port));
  return arguments;
}

}  // namespace

TSnmpdPeer::TSnmpdPeer(const std::string& readOnlyCommunity,
                       const std::string& readWriteCommunity, uint16_t port)
    : TScriptedPeer("snmpd", "", "", StartArguments(readOnlyCommunity, readWriteCommunity, port)) {
  Start();
}

std::string TSnmpdPeer::ValueOid(int n) {
  return ".1.3.6.1.4.1.55555.2." + std::to_string(n) + ".0";
}

std::string TSnmpdPeer::SetOid(int n) {
  return ".1.3.6.1.4.1.55555.3." + std::to_string(n) + ".0";
}

std::vector<std::string> TSnmpdPeer::GetSets() const {
  std::vector<std::string> sets;
  std::ifstream in(GetWorkDir() + "/sets");
  for (std::string line; std::getline(in, line);) sets.push_back(line);
  return sets;
}

void TSnmpdPeer::SetValue(int n, const std::string& type, const std::string& value) {
  // Renamed into place: the pass script never reads half a file.
  const std::string path = GetWorkDir() + "/values/" + std::to_string(n);
  std::ofstream(path + ".new") << type << "\n" << value << "\n";
  std::rename((path + ".new").c_str(), path.c_str());
}

}  // namespace ov
