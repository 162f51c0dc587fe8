// Opens arbitrary bytes as a settings file and loads every network, object (with its agents),
// operator and operator-group block in it, as the start-up does, then asks each object for
// its XML and saves what was loaded. Only the data file's own errors (TException) may come
// out; anything else is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/TAgentRegistry.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixObject.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TDataFile.h"
#include "foundation/TException.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const std::string pid = std::to_string(::getpid());
  static const std::string path = "/tmp/ov_fuzz_modelblocks." + pid;
  static const std::string saved = "/tmp/ov_fuzz_modelblocks_saved." + pid;
  // The base agent's class, so that agent blocks naming it are read too.
  static std::once_flag registered;
  std::call_once(registered, [] {
    ov::TAgentRegistry::RegisterAgentClasses(ov::GetClassRegistry(), {});
    ov::GetClassRegistry().Freeze();
  });
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  std::vector<ov::TRefPtr<ov::TNetwork>> networks;
  std::vector<ov::TRefPtr<ov::TTavrixObject>> objects;
  std::vector<ov::TRefPtr<ov::TOperator>> operators;
  std::vector<ov::TRefPtr<ov::TOperatorGroup>> groups;
  try {
    ov::TDataFile file;
    file.Open(path.c_str());
    for (ov::TString name = file.GetNext(); name != ""; name = file.GetNext()) {
      if (name == "TAVRIX_NETWORK") {
        networks.emplace_back(new ov::TNetwork());
        networks.back()->LoadSettings(file);
      } else if (name == "TAVRIX_OBJECT") {
        objects.emplace_back(new ov::TTavrixObject());
        objects.back()->LoadSettings(file);
      } else if (name == "TAVRIX_OPERATOR") {
        operators.emplace_back(new ov::TOperator());
        operators.back()->LoadSettings(file);
      } else if (name == "TAVRIX_OP_GR") {
        groups.emplace_back(new ov::TOperatorGroup());
        groups.back()->LoadSettings(file);
      }
    }
  } catch (const ov::TException&) {
  }
  ov::TDataFile file;
  file.Create(saved.c_str());
  for (const auto& network : networks) (void)network->SaveSettings(file);
  for (const auto& object : objects) {
    (void)object->GetXml();
    (void)object->SaveSettings(file);
  }
  for (const auto& op : operators) (void)op->SaveSettings(file);
  for (const auto& group : groups) (void)group->SaveSettings(file);
  file.Close();
  // Agents hold their object: the object lets them go before it can be freed.
  for (const auto& object : objects) object->RemoveAllAgents();
  return 0;
}
