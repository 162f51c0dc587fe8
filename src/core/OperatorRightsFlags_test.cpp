#include "core/OperatorRightsFlags.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/TTemplateParams.h"

namespace ov {
namespace {

constexpr const char* kFlagsTemplate =
    "<TMPL_IF NAME=\"$IS_TAVRIX_ADMIN\">ADMIN </TMPL_IF>"
    "<TMPL_IF NAME=\"$NETWORK_ACCESS_READ\">NETR </TMPL_IF>"
    "<TMPL_IF NAME=\"$NETWORK_ACCESS_WRITE\">NETW </TMPL_IF>"
    "<TMPL_IF NAME=\"$OPERATOR_ACCESS_READ\">OPR </TMPL_IF>"
    "<TMPL_IF NAME=\"$DEPTREE_ACCESS_READ\">DEP </TMPL_IF>"
    "<TMPL_IF NAME=\"$ACTIONLIST_ACCESS_READ\">ACT </TMPL_IF>"
    "<TMPL_IF NAME=\"$SCHEDULES_ACCESS_READ\">SCH </TMPL_IF>"
    "<TMPL_IF NAME=\"$GLOBALCHANGE_ACCESS_READ\">GLOB </TMPL_IF>"
    "<TMPL_IF NAME=\"$SETTINGS_ACCESS_READ\">SET </TMPL_IF>"
    "<TMPL_IF NAME=\"$REPORTS_ACCESS_READ\">REP </TMPL_IF>"
    "<TMPL_IF NAME=\"$OBJECT_ACCESS_READ\">OBJR </TMPL_IF>"
    "<TMPL_IF NAME=\"$OBJECT_ACCESS_WRITE\">OBJW </TMPL_IF>"
    "<TMPL_IF NAME=\"$AGENT_ACCESS_READ\">AGR </TMPL_IF>"
    "<TMPL_IF NAME=\"$TASKLIST_ACCESS_READ\">TASK </TMPL_IF>.";

TEST(OperatorRightsFlagsTest, FlagsFollowTheMask) {
  static const struct {
    uint32_t rights;
    const char* flags;
  } kCases[] = {
      {0x40, "GLOB OBJR OBJW ."},
      {0x1000, "GLOB AGR ."},
      {0x0, "."},
      {0x40000, "ADMIN ."},
      {0x200, "NETR ."},
      {0x400, "NETR NETW ."},
      {0x20000, "REP ."},
      {0x80000 | 0x8 | 0x4 | 0x10 | 0x8000 | 0x2000, "OPR DEP ACT SCH SET TASK ."},
      // Bits without a flag of their own (old groups and objects, own objects, quick login).
      {0x1 | 0x2 | 0x80 | 0x100, "."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rights);
    TTemplateParams variables;
    AddOperatorRightsFlags(variables, c.rights);
    std::string output;
    variables.Process(kFlagsTemplate, nullptr, "", output);
    EXPECT_EQ(output, c.flags);
  }
}

}  // namespace
}  // namespace ov
