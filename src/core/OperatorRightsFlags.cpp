#include "core/OperatorRightsFlags.h"

#include "core/TOperator.h"
#include "foundation/TTemplateParams.h"

namespace ov {
namespace {

using R = TOperator;

// (variable, bits of which one suffices); the names are the templates'.
const struct {
  const char* name;
  uint32_t bits;
} kRightsFlags[] = {
    {"$IS_TAVRIX_ADMIN", R::kRightSysadmin},
    {"$NETWORK_ACCESS_READ", R::kRightNetworksRead | R::kRightNetworksWrite},
    {"$NETWORK_ACCESS_WRITE", R::kRightNetworksWrite},
    {"$OPERATOR_ACCESS_READ", R::kRightGroupsRead | R::kRightGroupsWrite},
    {"$DEPTREE_ACCESS_READ", R::kRightDependency},
    {"$ACTIONLIST_ACCESS_READ", R::kRightActionLists},
    {"$SCHEDULES_ACCESS_READ", R::kRightSchedules},
    {"$GLOBALCHANGE_ACCESS_READ", R::kRightObjectsWrite | R::kRightAgentsWrite},
    {"$SETTINGS_ACCESS_READ", R::kRightSettings},
    {"$REPORTS_ACCESS_READ", R::kRightReportsRead | R::kRightReportsWrite},
    {"$OBJECT_ACCESS_READ", R::kRightObjectsRead | R::kRightObjectsWrite},
    {"$OBJECT_ACCESS_WRITE", R::kRightObjectsWrite},
    {"$AGENT_ACCESS_READ", R::kRightAgentsRead | R::kRightAgentsWrite},
    {"$TASKLIST_ACCESS_READ", R::kRightTaskLists},
};

}  // namespace

void AddOperatorRightsFlags(TTemplateParams& variables, uint32_t rights) {
  for (const auto& flag : kRightsFlags) {
    if ((rights & flag.bits) != 0) variables.AddValue(flag.name, 1);
  }
}

}  // namespace ov
