// Reads arbitrary bytes as a MIB source file (dropped into the import folder by anyone with
// access to it): both passes and the linking must stay inside their data and end, and every
// node they make must be linked to a parent that is not itself or its own descendant.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "clients/TMibParser.h"
#include "clients/TMibTree.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckLinks(const ov::TMibTree& tree) {
  for (const auto& node : tree.GetNodes()) {
    int depth = 0;
    for (const ov::TMibNode* step = node->GetParent(); step != nullptr; step = step->GetParent()) {
      Check(step != node.Get());
      Check(++depth <= 1000000);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ov::TMibParser definitions;
  definitions.ParseText(text);
  definitions.Build(ov::TMibParser::Pass::kDefinitions);
  CheckLinks(definitions);

  ov::TMibParser objects;
  for (const auto& node : definitions.GetNodes()) objects.Add(node.Get());
  objects.ParseText(text);
  objects.Build(ov::TMibParser::Pass::kObjects);
  CheckLinks(objects);

  // Into a tree that already holds the built-in names (not yet linked), and once more: a
  // merge that was taken once is taken again, and numbers every node.
  ov::TMibParser core;
  ov::TString error;
  std::uint32_t added = 0;
  if (core.MibTreeMerge(objects, &error, &added)) {
    const std::size_t before = core.GetCount();
    Check(core.MibTreeMerge(objects, &error, &added));
    const std::size_t count = core.GetCount();
    Check(count == before + added);
    for (std::size_t i = 0; i < count; ++i) {
      const ov::TMibNode* node = core.GetAt(i);
      Check(node->GetNodeNumber() == i);
      Check(node->GetParentNumber() == ov::TMibNode::kNoParent ||
            node->GetParentNumber() < count);
      for (std::uint32_t child : node->GetChildNumbers()) Check(child < count);
      Check(core.FindNode(node->GetOid().View()) != nullptr);
    }
  }
  CheckLinks(core);
  return 0;
}
