#include "web/ModuleLocks.h"
#include "web/pages/reports/TReportModule.h"

#include <cstdlib>
#include <vector>

#include "core/IAgentContext.h"
#include "core/IGraphRenderer.h"
#include "core/IOperatorModule.h"
#include "core/IStatisticsDatabase.h"
#include "core/TModel.h"
#include "core/TReportStore.h"
#include "core/TStatisticsParameter.h"
#include "foundation/FileNames.h"
#include "foundation/TPropertyRecord.h"
#include "model/TReport.h"
#include "model/TReportColorScheme.h"
#include "model/TReportTemplate.h"
#include "web/PageUtil.h"
#include "web/pages/reports/ReportFields.h"

namespace ov {

using namespace reportfields;

namespace {

using TLocks = TListLocks;

// The form's text: absent counts as empty; trimmed and cut to `limit` characters.
TString FormText(const TNameValueList& form, const char* name, int limit) {
  TString text = form.GetText(name);
  text.Trim();
  if (text.GetLength() > limit) text = text.Left(limit);
  return text;
}

// "1" when the template is the one reports without their own get: the stored default, or the
// first template while that names none.
TString DefaultFlag(const TReportStore& store, uint32_t templateId) {
  const TRefPtr<TReportTemplate> standard = store.GetDefaultReportTemplate();
  return standard && standard->GetId() == templateId ? "1" : "0";
}

// "Graph", "Availability", "Comment", "Image"; empty for any other type.
TString ItemTypeText(uint32_t type) {
  constexpr uint32_t kAvailability = 2;
  return type == kAvailability ? TString("Availability") : TReportItem::TypeName(type);
}

}  // namespace

bool TReportModule::GetReportList(TNameValueList& result, int sortColumn, TString& error) {
  std::vector<TPropertyRecord> records;
  {
    TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kRead}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    const TReportStore& store = m_context.GetModel().GetReportStore();
    for (int i = 0; i < store.GetReportCount(); ++i) {
      const TRefPtr<TReport> report = store.GetReport(i);
      TPropertyRecord record;
      record.AddValue("report_name", report->GetName());
      record.AddValue("report_description", report->GetDescription());
      record.AddValue("report_template_id", Decimal(report->GetTemplateId()));
      record.AddValue("report_id", Decimal(report->GetId()));
      if (const TRefPtr<TReportTemplate> used = store.FindReportTemplate(report->GetTemplateId())) {
        record.AddValue("report_template_name", used->GetName());
      }
      records.push_back(std::move(record));
    }
  }
  const char* column = sortColumn == -1  ? ""
                       : sortColumn == 1 ? "report_template_name"
                       : sortColumn == 2 ? "report_description"
                                         : "report_name";
  AddRecordsSorted(records, column, result);
  return true;
}

bool TReportModule::GetReport(uint32_t reportId, TNameValueList& result, TString& error) {
  TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  const TReportStore& store = m_context.GetModel().GetReportStore();
  const TRefPtr<TReport> report = store.FindReport(reportId);
  if (!report) {
    error = "Report not found";
    return false;
  }
  if (const TRefPtr<TReportTemplate> used = store.FindReportTemplate(report->GetTemplateId())) {
    // The built-in scheme the template names; its own colours when there is none (99).
    const TReportColorScheme* builtIn = TReportStore::FindReportColorScheme(used->GetSchemeId());
    const TReportColorScheme& scheme = builtIn != nullptr ? *builtIn : used->GetScheme();
    for (int slot = 0; slot <= 6; ++slot) {
      const TColor& color = scheme.GetColor(slot);
      const uint8_t parts[3] = {color.red, color.green, color.blue};
      const char letters[3] = {'r', 'g', 'b'};
      for (int p = 0; p < 3; ++p) {
        const TString name =
            slot <= 1   ? TString::Formatted("report_color_bg%d_%c", slot + 1, letters[p])
            : slot == 2 ? TString::Formatted("report_color_grid_%c", letters[p])
                        : TString::Formatted("report_color_line%d_%c", slot - 2, letters[p]);
        result.AddPair(name, static_cast<int>(parts[p]));
      }
    }
  }
  result.AddPair("report_name", report->GetName());
  result.AddPair("report_description", report->GetDescription());
  result.AddPair("report_id", Decimal(report->GetId()));
  result.AddPair("report_templateid", Decimal(report->GetTemplateId()));
  return true;
}

bool TReportModule::GetReportInfo(uint32_t reportId, TNameValueList& result, TString& error) {
  // Everything is copied under the lock: a store may rewrite the item list once it is given
  // back.
  TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  const TReportStore& store = m_context.GetModel().GetReportStore();
  const TRefPtr<TReport> report = FindReportOrFail(store, reportId, error);
  if (!report) return false;
  const TRefPtr<TReportTemplate> used = store.FindReportTemplate(report->GetTemplateId());
  if (!used) {
    error = "The report's template has been deleted";
    return false;
  }
  result.AddPair("report_description", report->GetDescription());
  result.AddPair("report_name", report->GetName());
  result.AddPair("report_template_name", used->GetName());
  result.AddPair("report_template_id", Decimal(used->GetId()));
  result.AddPair("report_id", Decimal(report->GetId()));
  // A graph names its data type by the catalogue's name.
  const IStatisticsDatabase* catalogue = m_context.GetAgentContext().GetStatisticsDatabase();
  const TReportItem::TParameterName typeName = [catalogue](uint16_t type) {
    const TStatisticsParameter* entry =
        catalogue != nullptr && type <= 0xFF
            ? catalogue->FindParameterType(static_cast<uint8_t>(type))
            : nullptr;
    return entry != nullptr ? entry->GetName() : TString();
  };
  for (int i = 0; i < report->GetItemCount(); ++i) {
    const TRefPtr<TReportItem> item = report->GetItem(i);
    TPropertyRecord record;
    record.AddValue("item_id", Decimal(item->GetId()));
    record.AddValue("item_type", Decimal(item->GetType()));
    record.AddValue("item_type_s", ItemTypeText(item->GetType()));
    record.AddValue("item_description", item->GetDescription(typeName));
    record.AddValue("item_infolink", item->GetInfoLink(reportId));
    record.AddValue("item_editlink", item->GetEditLink(reportId));
    result.GetRecords().AddTail(std::move(record));
  }
  return true;
}

bool TReportModule::StoreReport(const TNameValueList& form, TString& error) {
  const uint32_t reportId = FormId(form, "reportid");
  const TString name = FormText(form, "txtReportName", kMaxName);
  const TString description = FormText(form, "txtReportDescription", kMaxText);
  const uint32_t templateId = FormId(form, "lstTemplate");
  {
    TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kWrite}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    TReportStore& store = m_context.GetModel().GetReportStore();
    TRefPtr<TReport> report;
    if (reportId != 0) {
      report = FindReportOrFail(store, reportId, error);
      if (!report) return false;
    }
    if (!store.FindReportTemplate(templateId)) {
      error = "Template no longer exists";
      return false;
    }
    if (!report) {
      report = MakeRef<TReport>();
      store.AddReport(report, true);
    }
    report->SetName(name);
    report->SetDescription(description);
    report->SetTemplateId(templateId);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TReportModule::DuplicateReport(uint32_t reportId, TString& error) {
  {
    TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kWrite}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    TReportStore& store = m_context.GetModel().GetReportStore();
    const TRefPtr<TReport> report = FindReportOrFail(store, reportId, error);
    if (!report) return false;
    const TRefPtr<TReport> copy = report->Clone(false);
    if (!copy) {
      error = "Failed to duplicate report";
      return false;
    }
    store.AddReport(copy, false);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TReportModule::DeleteReport(uint32_t reportId, TString& error) {
  {
    TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kWrite}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    m_context.GetModel().GetReportStore().DeleteReport(reportId);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TReportModule::GetTemplateList(TNameValueList& result, int sortColumn, TString& error) {
  std::vector<TPropertyRecord> records;
  {
    TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kRead}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    const TReportStore& store = m_context.GetModel().GetReportStore();
    for (int i = 0; i < store.GetReportTemplateCount(); ++i) {
      const TRefPtr<TReportTemplate> entry = store.GetReportTemplate(i);
      TPropertyRecord record;
      record.AddValue("template_name", entry->GetName());
      record.AddValue("template_description", entry->GetDescription());
      record.AddValue("template_id", Decimal(entry->GetId()));
      record.AddValue("template_default", DefaultFlag(store, entry->GetId()));
      records.push_back(std::move(record));
    }
  }
  const char* column = sortColumn == -1  ? ""
                       : sortColumn == 1 ? "template_description"
                                         : "template_name";
  AddRecordsSorted(records, column, result);
  return true;
}

bool TReportModule::GetTemplate(uint32_t templateId, TNameValueList& result, TString& error) {
  TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  const TReportStore& store = m_context.GetModel().GetReportStore();
  const TRefPtr<TReportTemplate> entry = store.FindReportTemplate(templateId);
  if (!entry) {
    error = "Template not found";
    return false;
  }
  result.AddPair("template_name", entry->GetName());
  result.AddPair("template_description", entry->GetDescription());
  result.AddPair("template_logo", entry->GetLogo());
  result.AddPair("template_header", entry->GetHeader());
  result.AddPair("template_footer", entry->GetFooter());
  result.AddPair("template_colorscheme", static_cast<int>(entry->GetSchemeId()));
  result.AddPair("template_id", Decimal(entry->GetId()));
  result.AddPair("template_logoplacement", static_cast<int>(entry->GetLogoPosition()));
  result.AddPair("template_default", DefaultFlag(store, templateId));
  // Form colours 1-7 are slots 0-6, colour 8 is slot 8; slot 7 has no field.
  const TReportColorScheme& scheme = entry->GetScheme();
  for (int field = 1; field <= 8; ++field) {
    result.AddPair(TString::Formatted("template_color_%d", field),
                   scheme.GetColor(field <= 7 ? field - 1 : 8).ToHex());
  }
  return true;
}

bool TReportModule::GetTemplateName(uint32_t templateId, TNameValueList& result,
                                    TString& error) {
  TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  const TRefPtr<TReportTemplate> entry =
      m_context.GetModel().GetReportStore().FindReportTemplate(templateId);
  if (!entry) {
    error = "Template does not exist";
    return false;
  }
  result.AddPair("template_name", entry->GetName());
  return true;
}

bool TReportModule::StoreTemplate(const TNameValueList& form, TString& error) {
  const uint32_t templateId = FormId(form, "templateid");
  const TString logo = form.GetText("lstLogo");
  // The logo is a file name inside the logo folder, never a path (the form's check lists the
  // folder; this holds for every caller).
  if (!logo.IsEmpty() && !IsSafeWebName(logo.View())) {
    error = "Logo file not found";
    return false;
  }
  {
    TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kWrite}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    TReportStore& store = m_context.GetModel().GetReportStore();
    TRefPtr<TReportTemplate> entry;
    if (templateId == 0) {
      entry = MakeRef<TReportTemplate>();
      store.AddReportTemplate(entry);
    } else {
      entry = store.FindReportTemplate(templateId);
      if (!entry) {
        error = "Template has been deleted";
        return false;
      }
    }
    entry->SetLogoPosition(static_cast<uint16_t>(form.GetInt("lstPlacement")));
    entry->SetName(FormText(form, "txtReportName", kMaxName));
    entry->SetDescription(FormText(form, "txtReportDescription", kMaxText));
    entry->SetHeader(FormText(form, "txtReportHeading", kMaxText));
    entry->SetFooter(FormText(form, "txtReportFooter", kMaxText));
    entry->SetFlags(0);
    entry->SetLogo(logo);
    entry->SetSchemeId(static_cast<uint16_t>(form.GetInt("lstScheme")));
    TReportColorScheme scheme = entry->GetScheme();
    for (int field = 1; field <= 8; ++field) {
      const int slot = field <= 7 ? field - 1 : 8;
      TString text = form.GetText(TString::Formatted("txtGC%d", field).CStr());
      text.Trim();
      TColor color = scheme.GetColor(slot);
      // Anything but six hex digits (an empty field) keeps the stored colour.
      if (color.FromHex(text)) scheme.SetColor(slot, color);
    }
    entry->SetScheme(scheme);
    if (form.FindNth("chkDefault", 0) != nullptr) store.SetDefaultReportTemplateId(entry->GetId());
  }
  m_context.SaveSettings(false);
  return true;
}

bool TReportModule::CanDeleteTemplate(uint32_t templateId, TString& error) {
  TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  const TReportStore& store = m_context.GetModel().GetReportStore();
  if (!store.FindReportTemplate(templateId)) {
    error = "Template has been deleted";
    return false;
  }
  if (DefaultFlag(store, templateId) == "1") {
    error = "Illegal to remove the default template";
    return false;
  }
  return true;
}

bool TReportModule::DeleteTemplate(uint32_t templateId, TString& error) {
  {
    TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kWrite}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    m_context.GetModel().DeleteReportTemplate(templateId);
  }
  m_context.SaveSettings(false);
  return true;
}

std::unique_ptr<IGraphRenderer> TReportModule::CreateGraphRenderer() {
  return m_context.GetAgentContext().CreateGraphRenderer();
}

bool TReportModule::GetOperatorList(TNameValueList& result, TString& error) {
  IOperatorModule* operators = m_context.GetOperatorModule();
  if (operators == nullptr) {
    error = IOperatorModule::kNotAvailable;
    return false;
  }
  return operators->GetOperatorList(result, 0, error);
}

bool TReportModule::GetGroupList(TNameValueList& result, TString& error) {
  IOperatorModule* operators = m_context.GetOperatorModule();
  if (operators == nullptr) {
    error = IOperatorModule::kNotAvailable;
    return false;
  }
  return operators->GetGroupList(result, 0, error);
}

void TReportModule::GetGroupEmailAddresses(uint32_t groupId, uint32_t operatorId,
                                           TPtrArray<TString>& addresses) {
  if (IOperatorModule* operators = m_context.GetOperatorModule()) {
    operators->GetGroupEmailAddresses(groupId, operatorId, addresses);
  }
}

}  // namespace ov
