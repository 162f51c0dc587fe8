// Delivery of a finished report run: the operator's store area for a named run; mail, the
// output directory and an FTP upload for the scheduler's runs; and the export of an export
// run into two text files under reports/export/ and two ODBC tables.
#include <exception>
#include <string>
#include <vector>

#include "core/IActionJobBuilder.h"
#include "core/IStatisticsContext.h"
#include "core/TListLocks.h"
#include "core/TNetwork.h"
#include "core/TProgramSettings.h"
#include "core/TStatisticsParameter.h"
#include "core/TTavrixLogODBC.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/FileNames.h"
#include "foundation/TException.h"
#include "foundation/TFile.h"
#include "foundation/TReadGuard.h"
#include "foundation/TTime.h"
#include "statistics/CReportThread.h"

namespace ov {

namespace {

std::vector<uint8_t> BytesOf(const TString& text) {
  return std::vector<uint8_t>(text.Str().begin(), text.Str().end());
}

// Every line end of the text as CR LF, none doubled: the copy is read on other systems.
TString WithCrLf(const TString& text) {
  std::string out;
  out.reserve(text.Str().size() + text.Str().size() / 32);
  const std::string& in = text.Str();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;
    if (in[i] == '\n') out += '\r';
    out += in[i];
  }
  return TString(std::move(out));
}

void WriteWholeFile(const TString& path, const void* data, size_t size, const char* mode) {
  TFile file;
  file.DisableEncryption();
  file.Open(path, mode);
  if (size > 0) file.Write(data, static_cast<uint32_t>(size));
  file.Close();
}

// Appends one line to a file of reports/export/; false when it cannot be opened or written.
bool AppendExportLine(const TString& path, const TString& line) {
  try {
    TFile file;
    file.DisableEncryption();
    file.Open(path, "ab");
    file.WriteText(line + "\r\n");
    file.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

const char* MarkerText(float value) {
  if (value == TStatSample::kNoValue) return "Invalid record";
  if (value == TStatSample::kStarted) return "OVT started";
  if (value == TStatSample::kStopped) return "OVT stopped";
  return "";
}

}  // namespace

void CReportThread::Deliver() {
  m_context.RenderTemplate(m_settings.templateText, m_mailList, m_mailText);
  m_context.RenderTemplate(m_settings.templateText, m_fileList, m_fileText);

  if (IsNamedRun()) {
    if (CheckRunName()) {
      m_context.StoreUserFile(TString::Formatted("/usr/%s/reports/immediate/report_graph_data.ihtm",
                                              m_settings.requester.CStr()),
                           BytesOf(m_mailText));
    }
    return;
  }

  IActionJobBuilder* jobs = m_context.GetActionJobBuilder();
  if (m_recipients.GetCount() > 0 && jobs != nullptr) {
    const TProgramSettings& settings = m_context.GetProgramSettings();
    const TString subject =
        settings.IsServiceProviderOn()
            ? TString::Formatted("%s report", settings.GetServiceProviderName().CStr())
            : TString("Orvanta report");
    m_context.QueueActionJob(
        jobs->MakeMailJob(m_recipients, subject, m_mailText, m_mailParts, "text/html", 0));
  }

  StoreInOutputDirectory();

  TString ftpHost = m_settings.ftpHost;
  ftpHost.Trim();
  if (!ftpHost.IsEmpty() && jobs != nullptr) {
    TMailPartArray files;
    files.Add(MakeRef<TMailPart>("index.htm", "index.htm", TMailPart::kInlineImage,
                                 BytesOf(m_fileText)));
    for (const TRefPtr<TMailPart>& part : m_mailParts) {
      files.Add(MakeRef<TMailPart>(part->GetName(), SafeBaseName(part->GetFileName().View()),
                                   part->GetKind(), part->GetData()));
    }
    m_context.QueueActionJob(jobs->MakeFtpTransferJob(
        ftpHost, m_settings.ftpUser, m_settings.ftpPassword, m_settings.ftpPort, files));
  }
}

void CReportThread::StoreInOutputDirectory() {
  TString directory = m_settings.copyFolder;
  directory.Trim();
  if (directory.IsEmpty()) return;
  try {
    if (!TFile::Exists(directory.CStr())) TFile::MakeDirectory(directory.CStr());
    const std::string& d = directory.Str();
    const TString prefix = d.back() == '/' || d.back() == '\\' ? directory : directory + "/";
    const TString page = WithCrLf(m_fileText);
    WriteWholeFile(prefix + "index.htm", page.Str().data(), page.Str().size(), "w+b");
    for (const TRefPtr<TMailPart>& part : m_mailParts) {
      // Only base names: a part's name never leaves the directory.
      const TString name = SafeBaseName(part->GetFileName().View());
      if (name.IsEmpty()) continue;
      WriteWholeFile(prefix + name, part->GetData().data(), part->GetData().size(), "w+b");
    }
  } catch (const TException& e) {
    m_context.LogSystemMessage(
        TString::Formatted("Failed to store report in specified directory. %s", e.what()), 0);
  } catch (...) {
    m_context.LogSystemMessage("Failed to store report in specified directory", 0);
  }
}

// ---- Export ----

TString CReportThread::ExportPath(bool info) const {
  const TString name = SafeBaseName(m_settings.exportFileName.View());
  if (name.IsEmpty()) return TString();
  return m_context.MakeRootPath("reports/export/") + (info ? "info_" + name : name);
}

void CReportThread::RealBeginExport() {
  m_exportStopped = false;
  m_context.LogSystemMessage(m_report ? TString::Formatted("Start export of report %s",
                                                        m_report->GetName().CStr())
                                   : TString("Start of report export"),
                          0);
  if (m_settings.odbcDataSource.IsEmpty() || m_settings.odbcDatabase.IsEmpty()) return;
  m_odbc = platform::OdbcConnection::Create();
  const std::string connect = platform::MakeOdbcConnectString(
      m_settings.odbcDataSource.View(), m_settings.odbcUser.View(),
      m_settings.odbcPassword.View());
  if (!m_odbc || m_odbc->Open(connect, std::chrono::seconds(15))) {
    m_odbc.reset();
    m_context.LogSystemMessage("Failed to initialize odbc connection for data export", 0);
    return;
  }
  // The name enters the statement's text: only an identifier may (as the ODBC log does).
  if (TTavrixLogODBC::IsIdentifier(m_settings.odbcDatabase)) {
    (void)m_odbc->Execute(
        TString::Formatted("CREATE DATABASE \"%s\";", m_settings.odbcDatabase.CStr()).Str(), {});
  }
  (void)m_odbc->Execute("DROP TABLE exportdata;", {});
  (void)m_odbc->Execute(
      "CREATE TABLE exportdata (agentid integer, graphtype integer, graphid integer, timerec "
      "DATETIME, data float, comment char(32) );",
      {});
  (void)m_odbc->Execute("DROP TABLE exportinfo;", {});
  (void)m_odbc->Execute(
      "CREATE TABLE exportinfo (agentid integer, graphtype integer, graphid integer, unit "
      "char(255), description char(255), agent char(255), object char(255), network char(255) "
      ");",
      {});
}

void CReportThread::RealEndExport() {
  if (m_odbc) {
    m_odbc->Close();
    m_odbc.reset();
  }
  m_context.LogSystemMessage(m_report ? TString::Formatted("Export of report %s done",
                                                        m_report->GetName().CStr())
                                   : TString("Report export finished"),
                          0);
}

void CReportThread::ExportInfo(const TExportEntry& entry) {
  // The records are found under the objects lock and read under their own locks after it
  // (the lock order puts the list before the records).
  TRefPtr<TTavrixPlugin> agent;
  TRefPtr<TTavrixObject> object;
  TRefPtr<TNetwork> network;
  {
    TListLocks objects(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    if (objects.Lock(IStatisticsContext::kLockTimeoutMs)) {
      agent = m_context.FindPlugin(entry.agentId);
      if (agent && agent->GetOwner() != nullptr) {
        object = TRefPtr<TTavrixObject>(m_context.FindObject(agent->GetOwner()->GetOwnerId()));
        if (object) network = m_context.FindNetwork(object->GetNetworkId());
      }
    }
  }
  const char s = m_settings.separator;
  TString unit, description, agentName, objectName, networkName;
  bool haveParameter = false;
  bool haveObject = false;
  bool haveAgent = false;
  if (agent) {
    TReadGuard agentLock(agent->GetLock());
    if (agentLock.Lock(IStatisticsContext::kLockTimeoutMs)) {
      haveAgent = true;
      agentName = agent->GetName();
      if (const TStatisticsParameter* parameter =
              entry.parameterType <= 0xFF
                  ? agent->FindStatisticsParameter(static_cast<uint8_t>(entry.parameterType))
                  : nullptr) {
        haveParameter = true;
        unit = parameter->GetUnit();
        description = parameter->GetDescription();
      }
    }
  }
  if (haveAgent && object) {
    TReadGuard objectLock(object->GetLock());
    if (objectLock.Lock(IStatisticsContext::kLockTimeoutMs)) {
      haveObject = true;
      objectName = object->GetName();
      if (network) networkName = network->GetName();
    }
  }

  const TString path = ExportPath(true);
  if (!path.IsEmpty()) {
    TFile::MakeDirectory(m_context.MakeRootPath("reports/export").CStr());
    const TString line =
        haveAgent ? TString::Formatted("%u%c%u%c%u%c%s%c%s%c%s%c%s%c%s", entry.agentId, s,
                                       entry.parameterType, s, entry.itemIndex, s, unit.CStr(),
                                       s, description.CStr(), s, agentName.CStr(), s,
                                       objectName.CStr(), s, networkName.CStr())
                  : TString(std::string(6, s));
    if (!AppendExportLine(path, line)) return;
  }
  if (m_odbc && haveAgent && haveParameter && haveObject) {
    (void)m_odbc->Execute(
        "INSERT INTO exportinfo (agentid, graphtype, graphid, unit, description, agent, object, "
        "network) VALUES (?, ?, ?, ?, ?, ?, ?, ?);",
        {std::to_string(entry.agentId), std::to_string(entry.parameterType),
         std::to_string(entry.itemIndex), unit.Str(), description.Str(), agentName.Str(),
         objectName.Str(), networkName.Str()});
  }
}

bool CReportThread::ExportSample(const TDataRequest& request, uint32_t graphPosition,
                                 const TStatSample& sample) {
  const uint32_t agentId = request.agent ? request.range.agentId : 0;
  const unsigned type = request.range.parameterType;
  const TString time = TTime(sample.time).FormatIsoDateTime();
  const bool marker = sample.IsMarker();
  const TString value = marker ? TString() : TString::Formatted("%f", sample.value);
  const char* markerText = MarkerText(sample.value);
  if (m_exportStopped) return false;
  const TString path = ExportPath(false);
  if (!path.IsEmpty()) {
    TFile::MakeDirectory(m_context.MakeRootPath("reports/export").CStr());
    const char s = m_settings.separator;
    const TString line = TString::Formatted(
        "%u%c%u%c%u%c%s%c%s%c%s%c", agentId, s, type, s,
        graphPosition, s, time.CStr(), s, value.CStr(), s, markerText, s);
    if (!AppendExportLine(path, line)) {
      m_context.LogSystemMessage(
          TString::Formatted("Unable to open file %s, export of report cancelled", path.CStr()),
          0);
      m_exportStopped = true;
      return false;
    }
  }
  if (m_odbc) {
    (void)m_odbc->Execute("INSERT INTO exportdata VALUES (?, ?, ?, ?, ?, ?);",
                          {std::to_string(agentId), std::to_string(type), std::to_string(graphPosition),
                           time.Str(), marker ? std::string("0.0") : value.Str(), markerText});
  }
  return true;
}

}  // namespace ov
