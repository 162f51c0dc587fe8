// The administration page with its switches, the version check and the shutdown, and the
// small pages: the setup guide's selection and close, the command line of the debug page,
// the documentation search and the about and credits pages.
#include <string_view>

#include "core/ProgramVersion.h"
#include "foundation/TPtrArray.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/WebPageHelpers.h"
#include "web/pages/settings/TSettingsPages.h"

namespace ov {

namespace {

constexpr const char* kAdminTemplate = "settings_admin.xsi";
constexpr const char* kAdminPage = "settings.admin.xsi";
constexpr const char* kDebugTemplate = "settings_debug.xsi";
constexpr const char* kSearchTemplate = "settings_search.xsi";
constexpr const char* kNoDebugUser = "Failed to find current user session";

bool HasParam(const THttpRequest& request, const char* name) {
  return request.FindParam(name, 0) != nullptr;
}

const char* SwitchText(bool disabled) { return disabled ? "Disabled" : "Enabled"; }

}  // namespace

// The switches' states, added by the administration and the version page alike.
static void AddAdminStatus(TSettingsPages& pages, TTemplateParams& variables) {
  TNameValueList status;
  TString error;
  if (!pages.GetAdminStatus(status, error)) return;
  variables.AddValue("curstatus_tests", SwitchText(status.GetInt("tests_disabled") != 0));
  variables.AddValue("curstatus_actions", SwitchText(status.GetInt("actions_disabled") != 0));
  variables.AddValue("curstatus_stat", SwitchText(status.GetInt("stat_disabled") != 0));
  if (status.GetInt("is_rebuilding") != 0) {
    variables.AddValue("toggletext_rebuild", "In progress");
    // The template's condition (TMPL_IF tests numbers, not texts).
    variables.AddValue("rebuilding", 1);
  }
}

void TSettingsPages::Administration(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  TTemplateParams variables;
  AddAdminStatus(*this, variables);
  server.RenderPage(connection, request, variables, kAdminTemplate, nullptr, nullptr);
}

void TSettingsPages::StoreAdminSwitches(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  TString error;
  // A rebuild runs here, in the request's thread: the answer comes once it has ended.
  SetAdminSwitches(HasParam(request, "chkToggleTests"), HasParam(request, "chkToggleActions"),
                   HasParam(request, "chkToggleRebuild"), HasParam(request, "chkToggleStat"),
                   error);
  SendRedirect(server, connection, kAdminPage);
}

void TSettingsPages::AdminShutdown(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request) {
  if (HasParam(request, "chkShutdown1") && HasParam(request, "chkShutdown2")) {
    TString error;
    RequestShutdown(error);
  }
  SendRedirect(server, connection, kHomePage);
}

void TSettingsPages::VersionCheck(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  TTemplateParams variables;
  variables.AddValue("VERSION_CHECK", 1);
  TVersionAnswer answer;
  TString error;
  CheckForNewVersion(answer, error);
  if (answer.newer) {
    variables.AddValue("NEW_VERSION", 1);
    // The note is the check's markup with the published version escaped in it.
    variables.Add(TTemplateVariable::FromMarkup("NEW_VERSION_INFO", answer.note.View()));
    // The announcement comes from another host: each line a plain value of its own row.
    TPtrArray<TString> lines;
    TCLCmd::SplitLines(answer.message, lines);
    TTemplateVariable* loop = variables.AddLoop("lVersionMessage");
    for (int i = 0; i < lines.GetCount(); ++i) {
      loop->AddRow()->AddValue("message_line", lines.GetAt(i).View());
    }
    if (!answer.downloadLink.IsEmpty()) {
      variables.AddValue("VERSION_DOWNLOAD_INFO", answer.downloadLink.View());
      variables.AddValue("has_download", 1);
    }
    if (!answer.releaseNoteLink.IsEmpty()) {
      variables.AddValue("VERSION_RELEASE_INFO", answer.releaseNoteLink.View());
      variables.AddValue("has_release", 1);
    }
  } else if (answer.failed) {
    variables.AddValue(
        "NO_NEW_VERSION_MESSAGE",
        TString::Formatted("Connection to the update host %s failed.",
                           answer.updateHost.IsEmpty() ? "(none set)" : answer.updateHost.CStr())
            .View());
  } else {
    variables.AddValue("NO_NEW_VERSION_MESSAGE", "No new version is currently available.");
  }
  AddAdminStatus(*this, variables);
  server.RenderPage(connection, request, variables, kAdminTemplate, nullptr, nullptr);
}

void TSettingsPages::SetupGuideStep(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  const int guide = request.GetParamInt("s", -1);
  const int step = request.GetParamInt("sub", -1);
  TRefPtr<THttpSession> session = server.FindSession(request);
  if (session && HasParam(request, "close")) session->SetShowSetupGuide(false);
  // A new start (no step) clears the guide's steps, shared by every operator.
  if (guide < 0 || !SelectSetupGuide(guide, step == -1)) {
    SendRedirect(server, connection, kHomePage);
    return;
  }
  // The session follows the guide before the browser asks for the next page; an operator
  // who chose a guide (the Help menu) wants to see its panel.
  if (session) {
    session->SetGuideIndex(guide);
    session->SetGuideStep(step);
    if (!HasParam(request, "close")) session->SetShowSetupGuide(true);
  }
  SendRedirect(server, connection, GetLocalLastUrl(request, kHomePage).View());
}

void TSettingsPages::CloseSetupGuide(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request) {
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->SetShowSetupGuide(false);
    SwitchOffSetupGuide(session->GetUserName());
  }
  SendRedirect(server, connection, GetLocalLastUrl(request, kHomePage).View());
}

void TSettingsPages::DebugPage(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request) {
  TTemplateParams variables;
  server.RenderPage(connection, request, variables, kDebugTemplate, nullptr, nullptr);
}

void TSettingsPages::DebugCommand(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  TTemplateParams variables;
  TString commandLine;
  // Without a command line the form alone.
  if (!request.GetParamText("txtCmd", commandLine)) {
    server.RenderPage(connection, request, variables, kDebugTemplate, nullptr, nullptr);
    return;
  }
  commandLine.Trim();
  TString login;
  if (!server.GetSessionUser(request, login)) {
    ShowMessagePage(server, connection, request, kNoDebugUser, kHomePage);
    return;
  }
  TCLCmd::TResultLines lines;
  TString error;
  if (!RunCommandLine(commandLine, login, lines, error)) {
    ShowMessagePage(server, connection, request, error.View(), "settings.debug.xsi");
    return;
  }
  variables.AddValue("debug_result", 1);
  variables.AddValue("command_line", commandLine.View());
  TTemplateVariable* loop = variables.AddLoop("l1");
  for (int i = 0; i < lines.GetCount(); ++i) {
    const TCLCmd::TResultLine& line = lines.GetAt(i);
    TTemplateLoopRow* row = loop->AddRow();
    // The commands' own markup escapes what it embeds; a text line (the echoed command
    // line, a log line) is escaped here.
    if (line.markup) {
      row->Add(TTemplateVariable::FromMarkup("result_entry", line.text.View()));
    } else {
      row->AddValue("result_entry", line.text.View());
    }
  }
  server.RenderPage(connection, request, variables, kDebugTemplate, nullptr, nullptr);
}

void TSettingsPages::Search(THttpServer& server, THttpConnection& connection,
                            THttpRequest& request) {
  TTemplateParams variables;
  server.RenderPage(connection, request, variables, kSearchTemplate, nullptr, nullptr);
}

void TSettingsPages::DoSearch(THttpServer& server, THttpConnection& connection,
                              THttpRequest& request) {
  TTemplateParams variables;
  TString keywords;
  // Without keywords the form alone.
  if (!request.GetParamText("txtKeywords", keywords)) {
    server.RenderPage(connection, request, variables, kSearchTemplate, nullptr, nullptr);
    return;
  }
  const TNameValue* mode = request.FindParam("btnMode", 0);
  const bool anyWord = mode == nullptr || mode->GetValue() != "2";
  const bool wholeWords = HasParam(request, "chkWW");
  keywords.Trim();
  variables.AddValue("keywords", keywords.View());
  if (!anyWord) variables.AddValue("mode_all", 1);
  if (wholeWords) variables.AddValue("ww_checked", "checked");
  if (keywords.View().size() < 2) {
    variables.AddValue("search_error", 1);
    server.RenderPage(connection, request, variables, kSearchTemplate, nullptr, nullptr);
    return;
  }
  TPtrArray<TString> names;
  TPtrArray<TString> titles;
  TPtrArray<TString> snippets;
  server.SearchDocumentation(keywords.View(), anyWord, wholeWords, &names, &titles, &snippets);
  if (names.GetCount() == 0) {
    variables.AddValue("search_noitems", 1);
  } else {
    variables.AddValue("search_result", 1);
    TTemplateVariable* loop = variables.AddLoop("l1");
    for (int i = 0; i < names.GetCount(); ++i) {
      TTemplateLoopRow* row = loop->AddRow();
      if (i < snippets.GetCount()) row->AddValue("doc_text", snippets.GetAt(i).View());
      row->AddValue("docfile", names.GetAt(i).View());
      row->AddValue("docfile_title",
                    (i < titles.GetCount() ? titles.GetAt(i) : names.GetAt(i)).View());
    }
  }
  server.RenderPage(connection, request, variables, kSearchTemplate, nullptr, nullptr);
}

void TSettingsPages::About(THttpServer& server, THttpConnection& connection,
                           THttpRequest& request) {
  TTemplateParams variables;
  variables.AddValue("program_version", kProgramVersion);
  server.RenderPage(connection, request, variables, "settings_about.xsi", nullptr, nullptr);
}

void TSettingsPages::Credits(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request) {
  TTemplateParams variables;
  server.RenderPage(connection, request, variables, "settings_credits.xsi", nullptr, nullptr);
}

}  // namespace ov
