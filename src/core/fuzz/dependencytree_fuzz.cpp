// Opens arbitrary bytes as a settings file and loads every dependency-tree block in it, as the
// start-up does, walks each tree's cursor once round, then saves what was loaded. Only the
// data file's own errors (TException) may come out; anything else is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/TDependencyTree.h"
#include "foundation/TDataFile.h"
#include "foundation/TException.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const std::string pid = std::to_string(::getpid());
  static const std::string path = "/tmp/ov_fuzz_dependencytree." + pid;
  static const std::string saved = "/tmp/ov_fuzz_dependencytree_saved." + pid;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  std::vector<ov::TRefPtr<ov::TDependencyTree>> trees;
  try {
    ov::TDataFile file;
    file.Open(path.c_str());
    for (ov::TString name = file.GetNext(); name != ""; name = file.GetNext()) {
      if (name != ov::TDependencyTree::kBlockKey) continue;
      trees.push_back(ov::MakeRef<ov::TDependencyTree>(0));
      trees.back()->Load(file);
    }
  } catch (const ov::TException&) {
  }
  ov::TDataFile file;
  file.Create(saved.c_str());
  for (const auto& tree : trees) {
    const int steps = tree->GetNodeCount() + tree->GetLevelCount() + 1;
    for (int i = 0; i < steps && i < 10000; ++i) {
      std::uint32_t nodeId = 0;
      (void)tree->GetCurrentAgentId(nodeId);
      (void)tree->GetCurrentParentAgentId(nodeId);
      (void)tree->IsTestDue(i);
      if (!tree->NextNode()) tree->NextLevel();
    }
    (void)tree->ContainsAgent(1);
    tree->Save(file);
  }
  file.Close();
  return 0;
}
