// The report template pages: the information page with its sample chart, the template form
// with its check and store, the delete confirmation and the delete, and the logo listing.
// Every read or change goes through the module's operations; no lock is held here but the
// web file store's own while the chart is stored.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/IGraphRenderer.h"
#include "core/TReportStore.h"
#include "foundation/FileNames.h"
#include "foundation/TMemoryFile.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "model/TImageFileStore.h"
#include "model/TReportColorScheme.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/TWebFileStore.h"
#include "web/WebPageHelpers.h"
#include "web/pages/reports/TReportPages.h"

namespace ov {

namespace {

constexpr int kFormColors = 8;
// What a new template's form starts with.
constexpr const char* kNewColors[kFormColors] = {"d1e1ed", "ffffff", "3288fa", "64bafa",
                                                 "bb114d", "0e12be", "15b729", "000000"};

// The logo folder below the server's root folder.
TString LogoFolder(const THttpServer& server) {
  std::string root = server.GetWebRoot();
  if (!root.empty() && root.back() != '/') root += '/';
  return TString(root + TReportPages::kLogoFolder);
}

}  // namespace

bool TReportPages::IsHexColor(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

bool TReportPages::ListImageFiles(const TString& directory, const char* extensions,
                                  TNameValueList& result, TString&) {
  TImageFileStore store;
  store.SetSource(directory, extensions, true);
  // A folder that cannot be read lists nothing: the form then offers no logo.
  if (!store.Load()) return true;
  for (int i = 0; i < store.GetFileCount(); ++i) {
    TPropertyRecord record;
    record.AddValue("logo_file", store.GetFile(i)->GetName());
    result.GetRecords().AddTail(std::move(record));
  }
  return true;
}

std::vector<uint8_t> TReportPages::DrawSampleGraph(int scheme,
                                                   const TNameValueList& templatePairs) {
  std::unique_ptr<IGraphRenderer> renderer = CreateGraphRenderer();
  if (!renderer) return {};
  renderer->SetSize(kSampleWidth, kSampleHeight);
  if (scheme == static_cast<int>(TReportColorScheme::kOwnScheme)) {
    renderer->SetColors(ReadColorSchemeForm(templatePairs));
  } else if (const TReportColorScheme* builtIn =
                 TReportStore::FindReportColorScheme(static_cast<uint32_t>(scheme))) {
    renderer->SetColors(*builtIn);
  }
  renderer->SetUnit("%");
  renderer->SetValueMin(0.0);
  renderer->SetValueMax(100.0);
  renderer->SetThirdValue(100.0);
  renderer->SetMarkerLine1(-10000.0);
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  renderer->SetPeriodStart(now);
  renderer->SetPeriodEnd(now + 540);
  renderer->AddSeries(false);
  // A generator of this call's own: pages run on many threads at once.
  std::mt19937 generator(std::random_device{}());
  std::uniform_int_distribution<int> sample(0, 32767);
  for (int n = 0; n < 10; ++n) {
    renderer->AddPoint(now + 60 * n, sample(generator) / 32767.0 * 100.0);
  }
  renderer->Draw();
  TMemoryFile file;
  renderer->WritePng(file);
  return file.GetData();
}

void TReportPages::ShowTemplateInfo(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  uint32_t templateId = 0;
  if (!GetRequiredId(server, connection, request, "templateid", templateId)) return;
  if (!CheckPageAccess(server, connection, request, kReadRights)) return;
  TNameValueList pairs;
  TString error;
  if (!GetTemplate(templateId, pairs, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  TTemplateParams variables;
  if ((server.GetSessionAccess(request) & kWriteRights) != 0) variables.AddValue("ACCESS_REPORTS_W", "1");
  variables.AddValue("templatename", pairs.GetText("template_name").View());
  variables.AddValue("templatedescription", pairs.GetText("template_description").View());
  variables.AddValue("templateheader", pairs.GetText("template_header").View());
  variables.AddValue("templatefooter", pairs.GetText("template_footer").View());
  variables.AddValue("templatelogo", pairs.GetText("template_logo").View());
  if (!pairs.GetText("template_logo").IsEmpty()) variables.AddValue("haslogo", 1);
  variables.AddValue("templateid", static_cast<int>(templateId));
  if (pairs.GetInt("template_default") != 0) variables.AddValue("template_default", 1);

  // The operator's name is a folder of the chart's path: a name that is no plain folder name
  // could name another folder, so it gets no chart.
  TString operatorName;
  TWebFileStore* store = server.GetWebFileStore();
  if (store != nullptr && server.GetSessionUser(request, operatorName) &&
      IsSafeWebName(operatorName.View())) {
    const std::vector<uint8_t> png =
        DrawSampleGraph(pairs.GetInt("template_colorscheme"), pairs);
    const TString path = TString::Formatted("/usr/%s/graphsample.png", operatorName.CStr());
    if (!png.empty() &&
        store->StoreUserFile(path.View(), png.data(), static_cast<uint32_t>(png.size()))) {
      variables.AddValue("graphFilename", path.View());
      variables.AddValue("haschart", 1);
    }
  }
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->AddHistory(TString::Formatted("report.template_info.xsi?templateid=%u", templateId),
                        TString::Formatted("Template %s", pairs.GetText("template_name").CStr()));
  }
  Render(server, connection, request, variables, "report_templateinfo.xsi");
}

void TReportPages::ShowTemplateForm(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request, const TString& message) {
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return;
  const int id = request.GetParamInt("templateid");
  const uint32_t templateId = id > 0 ? static_cast<uint32_t>(id) : 0;
  TTemplateParams variables;
  TString name = "Orvanta report";
  TString description;
  TString header;
  TString footer;
  TString logo;
  TString placement = "2";
  TString scheme;
  TString colors[kFormColors];
  for (int n = 0; n < kFormColors; ++n) colors[n] = kNewColors[n];
  bool isDefault = false;
  if (templateId == 0) {
    variables.AddValue("newtemplate", 1);
  } else {
    TNameValueList pairs;
    TString error;
    if (!GetTemplate(templateId, pairs, error)) {
      ShowMessagePage(server, connection, request, error.View(), kHomePage);
      return;
    }
    name = pairs.GetText("template_name");
    description = pairs.GetText("template_description");
    header = pairs.GetText("template_header");
    footer = pairs.GetText("template_footer");
    logo = pairs.GetText("template_logo");
    placement = pairs.GetText("template_logoplacement");
    scheme = pairs.GetText("template_colorscheme");
    for (int n = 0; n < kFormColors; ++n) {
      colors[n] = pairs.GetText(TString::Formatted("template_color_%d", n + 1).CStr());
    }
    isDefault = pairs.GetInt("template_default") != 0;
    variables.AddValue("templateid", static_cast<int>(templateId));
  }
  // What the operator posted stays on a form shown again.
  request.GetParamText("lstPlacement", placement);
  request.GetParamText("txtReportName", name);
  request.GetParamText("txtReportDescription", description);
  request.GetParamText("txtReportHeading", header);
  request.GetParamText("txtReportFooter", footer);
  request.GetParamText("lstLogo", logo);
  request.GetParamText("lstScheme", scheme);
  for (int n = 0; n < kFormColors; ++n) {
    request.GetParamText(TString::Formatted("txtGC%d", n + 1).CStr(), colors[n]);
  }
  variables.AddValue("templatename", name.View());
  variables.AddValue("templatedescription", description.View());
  variables.AddValue("templateheader", header.View());
  variables.AddValue("templatefooter", footer.View());
  if (request.FindParam("chkDefault", 0) != nullptr || isDefault) {
    variables.AddValue("default_checked", "checked");
  }

  TNameValueList logos;
  TString error;
  ListImageFiles(LogoFolder(server), kLogoExtensions, logos, error);
  TTemplateVariable* rows = variables.AddLoop("l1");
  for (int i = 0; i < logos.GetRecords().GetCount(); ++i) {
    const TString file = logos.GetRecords().GetAt(i).GetText("logo_file");
    TTemplateLoopRow* row = rows->AddRow();
    row->AddValue("logo_filename", file.View());
    if (file == logo) row->AddValue("logo_selected", "selected");
  }
  variables.AddValue(TString::Formatted("logoplacement_%d_sel", std::atoi(placement.CStr())).View(),
                     "selected");
  variables.AddValue(TString::Formatted("SCHEME_%d_SEL", std::atoi(scheme.CStr())).View(), "selected");
  for (int n = 0; n < kFormColors; ++n) {
    variables.AddValue(TString::Formatted("graphcolor%d", n + 1).View(), colors[n].View());
  }
  // Where the store and the Cancel lead: the page the form came from, else the list.
  variables.AddValue("lasturl", GetLocalLastUrl(request, kReportList).View());
  if (!message.IsEmpty()) {
    variables.AddValue("error", 1);
    variables.AddValue("report_error", message.View());
  }
  Render(server, connection, request, variables, "report_templateprop.xsi");
}

bool TReportPages::ValidateTemplateForm(THttpServer& server, THttpConnection&,
                                        THttpRequest& request, TString& message) {
  TString name;
  if (!request.GetParamText("txtReportName", name)) {
    message = "Template name missing";
    return false;
  }
  name.Trim();
  if (name.IsEmpty()) {
    message = "Template name can't be empty";
    return false;
  }
  for (int n = 1; n <= kFormColors; ++n) {
    TString color;
    if (!request.GetParamText(TString::Formatted("txtGC%d", n).CStr(), color)) {
      message = "Template data missing";
      return false;
    }
    color.Trim();
    if (!color.IsEmpty() && !IsHexColor(color.View())) {
      message = "Invalid color specified, specify color in hex-format";
      return false;
    }
  }
  // The logo is copied into every report by its name: only a file of the logo folder may be
  // named, never a path that leads elsewhere.
  TString logo;
  request.GetParamText("lstLogo", logo);
  if (!logo.IsEmpty()) {
    TNameValueList logos;
    TString error;
    ListImageFiles(LogoFolder(server), kLogoExtensions, logos, error);
    bool found = false;
    for (int i = 0; i < logos.GetRecords().GetCount() && !found; ++i) {
      found = logos.GetRecords().GetAt(i).GetText("logo_file") == logo;
    }
    if (!found) {
      message = "Logo file not found";
      return false;
    }
  }
  return true;
}

bool TReportPages::StoreTemplatePage(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request) {
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return false;
  const TString target = GetLocalLastUrl(request, kHomePage);
  TString error;
  if (!StoreTemplate(request.m_params, error)) {
    ShowMessagePage(server, connection, request, error.View(), target.View());
    return false;
  }
  SendRedirect(server, connection, target.View());
  return true;
}

void TReportPages::ConfirmTemplateDelete(THttpServer& server, THttpConnection& connection,
                                         THttpRequest& request) {
  uint32_t templateId = 0;
  if (!GetRequiredId(server, connection, request, "templateid", templateId)) return;
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return;
  TTemplateParams variables;
  AddReturnLinks(request, variables,
                 TString::Formatted("report.template_delete.xsi?templateid=%u&lasturl=%s",
                                    templateId, kReportList));
  TNameValueList pairs;
  TString error;
  if (!GetTemplateName(templateId, pairs, error)) {
    ShowMessagePage(server, connection, request, error.View(), kReportList);
    return;
  }
  variables.AddValue("templatename", pairs.GetText("template_name").View());
  variables.AddValue("templateid", static_cast<int>(templateId));
  Render(server, connection, request, variables, "report_templateconfirmdelete.xsi");
}

void TReportPages::DeleteTemplatePage(THttpServer& server, THttpConnection& connection,
                                      THttpRequest& request) {
  uint32_t templateId = 0;
  if (!GetRequiredId(server, connection, request, "templateid", templateId)) return;
  if (!CheckPageAccess(server, connection, request, kWriteRights)) return;
  const TString target = GetLocalLastUrl(request, kReportList);
  TString error;
  if (!CanDeleteTemplate(templateId, error) || !DeleteTemplate(templateId, error)) {
    ShowMessagePage(server, connection, request, error.View(), target.View());
    return;
  }
  SendRedirect(server, connection, target.View());
}

}  // namespace ov
