#include "testing/TSnmpdPeer.h"

#include <cstdio>
#include <fstream>

#include "platform/ChildProcess.h"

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
    : TScriptedPeer("snmpd", "", "", StartArguments(readOnlyCommunity, readWriteCommunity, port)),
      m_readOnlyCommunity(readOnlyCommunity) {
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
  // snmpd answers a repeated pass command from its cache for 30 s; a request for another
  // variable ends that, so the next request for ValueOid(n) reads the new file. A request
  // lost on a loaded machine is asked again: a value left in the cache would be a stale one.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!platform::ChildProcess::Run({"snmpget", "-v", "1", "-c", m_readOnlyCommunity, "-t", "2",
                                      "-r", "0", "-Lf", "/dev/null", GetAddress(),
                                      ".1.3.6.1.4.1.55555.1.0"})) {
      return;
    }
  }
}

}  // namespace ov
