// TAgentRegistry: the table of the 36 agent kinds in their fixed order, and the rules by which
// the system registers, counts, lists and creates agents by class name. A kind's number is its
// position in the class registry, so the table is registered first and in this order whatever
// the link order; a kind whose class the program lacks gets a record without create function,
// which keeps the numbers of the kinds after it. The table is constant; the functions only
// read a registry that the starting thread filled and froze.
#pragma once

#include <cstdint>

#include "foundation/TClassRegistry.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class IAgentContext;
class TTavrixPlugin;

class TAgentRegistry {
 public:
  // One agent kind: its class name and the flag word the class gives its agents.
  struct TKind {
    const char* className;
    uint32_t flags;
  };
  static constexpr int kKindCount = 36;
  static const TKind kKinds[kKindCount];

  // Registers one record per kind, in table order: the record among `built` with that class
  // name, or a record that creates nothing; then the base agent's record. Test binaries
  // register their own agent classes after this.
  static void RegisterAgentClasses(TClassRegistry& registry,
                                   const TPtrArray<TClassRecord*>& built);

  // The position of the first record with exactly that class name, or -1.
  static int GetKindNumber(const TClassRegistry& registry, const char* className);
  // The table's flag word of a kind, 0 for a name the table lacks.
  static uint32_t GetKindFlags(const char* className);
  // The class names of the kinds whose flags say the auto-scan tries them, in table order.
  static void GetAutoScanKindNames(TPtrArray<TString>& names);

  // The agent kinds that can be created, in registry order: records whose class name has
  // "Plugin" and whose base is "TTavrixPlugin"; with autoScanOnly, only those whose probe
  // agent has the auto-scan flag. Kinds whose class is not built are left out.
  static void ListAgentKinds(const TClassRegistry& registry, TPtrArray<TClassRecord*>& records,
                             bool autoScanOnly);
  // The records the auto-scan and bulk creation walk: base class name contains
  // "TTavrixPlugin" and a create function exists.
  static void ListAgentRecords(const TClassRegistry& registry, TPtrArray<TClassRecord*>& records);

  // A new agent of that class with its context (may be null: a probe of the kind), owned by
  // the caller; null for a name no record has, a kind not built yet, or a class that is no
  // agent.
  static TTavrixPlugin* CreateAgent(const TClassRegistry& registry, const char* className,
                                    IAgentContext* context);
};

}  // namespace ov
