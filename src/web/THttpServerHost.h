// What the web server asks of the program around it (the central manager in the running
// server; a test's own object in tests): the system log, the settings the routers and page
// rendering read, the rights flags and the quick login's right, and the setup guide. Called from many connection threads at once; must
// outlive the server's Stop.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/TString.h"

namespace ov {

class THttpSession;
class TTemplateParams;

class THttpServerHost {
 public:
  virtual ~THttpServerHost() = default;
  // The group every operator may see, which the home page marks as an alarm line: the
  // server's own warnings (a failed login).
  static constexpr int32_t kAllGroups = -1;
  // One system message with its operator group (0: an ordinary line, kAllGroups: a warning).
  virtual void LogSystemMessage(const TString& text, int32_t operatorGroupId) = 0;
  // The notice of the login page (MISC_LOGINTXT).
  virtual TString GetLoginText() = 0;
  // The client filter: comma-separated address ranges (MISC_IPFILTER); empty admits all.
  virtual TString GetIpFilter() = 0;
  // The page refresh delay in seconds (MISC_HTTPREFR), template variable sys.refreshdelay.
  virtual uint32_t GetPageRefreshDelay() = 0;
  // Adds the rights flags every page receives ("$IS_TAVRIX_ADMIN" ...) for a session's rights
  // mask: the meaning of the bits belongs to the operators, not to the server.
  virtual void FillRightsFlags(TTemplateParams& /*variables*/, uint32_t /*rights*/) {}
  // The right an operator needs for the quick login; 0: nobody may use it.
  virtual uint32_t GetQuickLoginRight() { return 0; }
  // Adds the setup guide's variables for the session's operator (and moves the session's
  // guide step on); nothing while the guide is not built.
  virtual void FillSetupGuide(TTemplateParams& /*variables*/, std::string_view /*url*/,
                              THttpSession& /*session*/) {}
};

}  // namespace ov
