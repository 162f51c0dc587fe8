// What the schedule, maintenance-window and scheduled-event pages share in reading a request
// and filling their forms: the required fields (400 without one), the texts and numbers of
// parameters, the weekday check boxes and the confirmation pages' return addresses. Stateless;
// any connection thread.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "foundation/TString.h"
#include "foundation/TTemplateParams.h"
#include "web/HttpStatus.h"
#include "web/PageUtil.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"

namespace ov::schedule_pages {

inline constexpr const char* kListPage = "settings.schedule_list.xsi";

inline void Render(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                   TTemplateParams& variables, const char* templateName) {
  server.RenderPage(connection, request, variables, templateName, nullptr, nullptr);
}

// False (the request answered 400) unless every named parameter is present.
inline bool HasAll(THttpServer& server, THttpConnection& connection, const THttpRequest& request,
                   std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (request.FindParam(name, 0) == nullptr) {
      server.SendStatus(connection, http::kBadRequest);
      return false;
    }
  }
  return true;
}

inline TString Param(const THttpRequest& request, const char* name) {
  TString value;
  request.GetParamText(name, value);
  return value;
}
inline TString TrimmedParam(const THttpRequest& request, const char* name) {
  TString value = Param(request, name);
  value.Trim();
  return value;
}
inline uint32_t IdParam(const THttpRequest& request, const char* name) {
  return static_cast<uint32_t>(request.GetParamInt(name));
}

// The bitwise or of every posted weekday ("chkDay", one field per ticked day).
inline uint32_t DayFlags(const THttpRequest& request) {
  uint32_t flags = 0;
  for (int n = 0; const TNameValue* pair = request.FindParam("chkDay", n); ++n) {
    flags |= static_cast<uint32_t>(pair->GetInt());
  }
  return flags;
}

// "<bit>_CHECKED" = "checked" for each weekday bit set.
inline void SetDayChecks(TTemplateParams& variables, uint32_t flags) {
  for (uint32_t bit = 1; bit <= 64; bit <<= 1) {
    if ((flags & bit) != 0) {
      variables.AddValue(TString::Formatted("%u_CHECKED", bit).View(), "checked");
    }
  }
}

// Digits only (an empty text too) and at most `maximum`.
inline bool IsNumberUpTo(const TString& text, int maximum) {
  return IsAllDigits(text.CStr()) &&
         (text.IsEmpty() || (text.GetLength() <= 4 && std::atoi(text.CStr()) <= maximum));
}

// Days of the month separated by commas, each 0 to 31 or empty.
inline bool AreDaysOfMonth(std::string_view text) {
  while (true) {
    const size_t comma = text.find(',');
    if (!IsNumberUpTo(TString(text.substr(0, comma)), 31)) return false;
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// The confirmation pages' nexturl and lasturl, each a local address or the home page.
inline void CopyConfirmUrls(const THttpRequest& request, TTemplateParams& variables) {
  TString text;
  if (request.GetParamText("nexturl", text)) {
    variables.AddValue("nexturl", IsLocalUrl(text.View()) ? text.View() : kHomePage);
  }
  if (request.GetParamText("lasturl", text)) {
    variables.AddValue("lasturl", IsLocalUrl(text.View()) ? text.View() : kHomePage);
  }
}

}  // namespace ov::schedule_pages
