// The page of a report run: the template variables of the heading, of every graph, comment and
// image and of the logo, in the mail list (inline parts, or the operator's store area in a
// named run) and the file list (bare file names), with the charts drawn into PNG images.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>

#include "core/IStatisticsContext.h"
#include "core/TStatisticsParameter.h"
#include "foundation/Escaping.h"
#include "foundation/FileNames.h"
#include "foundation/TTemplateVariable.h"
#include "platform/FileSystem.h"
#include "statistics/CReportThread.h"

namespace ov {

namespace {

const char* CommentAlign(uint32_t alignment) {
  if (alignment == 1) return "center";
  if (alignment == 2) return "right";
  return "left";
}

const char* CommentClass(uint32_t font) {
  if (font == 1) return "report_medium";
  if (font == 2) return "report_large";
  return "report_small";
}

const char* ImageAlign(uint16_t placement) {
  if (placement == 1) return "left";
  if (placement == 3) return "right";
  return "middle";
}

const char* LogoAlign(uint16_t position) {
  if (position == 1 || position == 4) return "left";
  if (position == 3 || position == 6) return "right";
  return "center";
}

// The user-area folder of a named run's files.
TString UserReportFolder(const TString& runName) {
  return TString::Formatted("/usr/%s/reports/immediate/", runName.CStr());
}

}  // namespace

bool CReportThread::CheckRunName() {
  if (!m_runNameChecked) {
    m_runNameChecked = true;
    // A login names one folder of the user area: "a/b" would write into operator a's.
    const std::string& name = m_settings.requester.Str();
    m_runNameOk = IsSafeWebName(name) && name.find('\\') == std::string::npos;
    if (!m_runNameOk) {
      m_context.LogSystemMessage(
          TString::Formatted("Invalid report run name %s", m_settings.requester.CStr()), 0);
    }
  }
  return m_runNameOk;
}

void CReportThread::AddHeadingVariables() {
  m_mailList.AddValue("report_header", m_template->GetHeader().View());
  m_mailList.AddValue("report_subheader", m_report->GetName().View());
  m_mailList.AddValue("report_footer", m_template->GetFooter().View());
  m_fileList.Append(m_mailList);
  // The store makes the folder with the first file; the name is checked (and a refusal
  // logged) once, here.
  if (IsNamedRun()) (void)CheckRunName();
}

bool CReportThread::LoadImageFile(const char* folder, const TString& fileName,
                                  std::vector<uint8_t>& data, bool& tooLarge) {
  namespace fs = std::filesystem;
  data.clear();
  tooLarge = false;
  platform::FileSystem& files = m_context.GetFileSystem();
  // Only a base name of a regular file that really lies inside the folder: no "..", no
  // symbolic link out of it, no device.
  const TString base = SafeBaseName(fileName.View());
  const std::string root = m_context.MakeRootPath().Str();
  std::string dir;
  bool ok = !files.ResolvePath((fs::path(root) / folder).string(), dir) && !base.IsEmpty() &&
            base == fileName && IsSafeWebName(base.View());
  std::string resolved;
  platform::FileInfo info;
  if (ok) {
    ok = !files.ResolvePath((fs::path(dir) / base.Str()).string(), resolved) &&
         fs::path(resolved).parent_path() == fs::path(dir) && !files.GetInfo(resolved, info) &&
         info.regular;
  }
  if (ok) {
    if (info.size >= kMaxImageBytes) {
      tooLarge = true;
      return true;
    }
    ok = !files.ReadFile(resolved, data);
  }
  if (!ok) {
    data.clear();
    m_context.LogSystemMessage(kLoadFailedText, 0);
  }
  return ok;
}

void CReportThread::AttachImage(const char* folder, const char* webFolder,
                                const TString& fileName, const TString& contentId) {
  std::vector<uint8_t> data;
  bool tooLarge = false;
  if (IsNamedRun()) {
    // Published only after the same checks: the store serves the disk file as it is.
    if (!LoadImageFile(folder, fileName, data, tooLarge)) return;
    if (!CheckRunName()) return;
    m_context.PublishDiskFile(TString::Formatted("%s/%s", webFolder, fileName.CStr()),
                           TString(folder) + fileName);
    return;
  }
  (void)LoadImageFile(folder, fileName, data, tooLarge);
  m_mailParts.Add(MakeRef<TMailPart>(contentId, SafeBaseName(fileName.View()),
                                     TMailPart::kInlineImage, std::move(data)));
}

void CReportThread::AddGraphVariables(TReportPageItem& item, const TString& name,
                                      TTemplateVariable& mailLoop, TTemplateVariable& fileLoop) {
  const bool named = IsNamedRun();
  try {
    item.renderer.Draw();
  } catch (const std::exception&) {
    // Written as far as it was drawn.
  }
  std::vector<uint8_t> png = item.renderer.WritePng();
  const TString fileName = name + ".png";
  if (named) {
    if (!png.empty() && CheckRunName()) {
      m_context.StoreUserFile(UserReportFolder(m_settings.requester) + fileName, png);
    }
  } else {
    m_mailParts.Add(
        MakeRef<TMailPart>(name, fileName, TMailPart::kInlineImage, std::move(png)));
  }

  const TReportGraph& graph = *item.graph;
  const uint32_t flags = graph.GetFlags();
  TTemplateLoopRow& row = *mailLoop.AddRow();
  row.AddValue("isGraph", 1);
  row.AddValue("graph_footer", graph.GetDescriptionText().View());
  if (named) {
    row.AddValue("graph_image_id",
                 (TString::Formatted("/usr/%s/reports/immediate/",
                                     UrlEncodeValue(m_settings.requester.View()).CStr()) +
                  UrlEncodeValue(fileName.View()))
                     .View());
  } else {
    row.AddValue("graph_image_id", ("cid:" + name).View());
  }
  row.AddValue("graph_header",
               TReportGraph::ExpandPeriod(graph.GetHeading(), item.periodText).View());
  TString inputType;
  if (IStatisticsDatabase* database = m_context.GetStatisticsDatabase()) {
    const TStatisticsParameter* parameter =
        graph.GetDataType() <= 0xFF
            ? database->FindParameterType(static_cast<uint8_t>(graph.GetDataType()))
            : nullptr;
    if (parameter != nullptr) {
      inputType = TString::Formatted("%s (%s)", parameter->GetDescription().CStr(),
                                     parameter->GetUnit().CStr());
    }
  }
  row.AddValue("inputType", inputType.View());
  const bool legend = (flags & 0x01) != 0;
  const bool perInput = (flags & 0x20) != 0;
  if (legend && perInput) row.AddValue("summary_input", 1);
  // The template engine's conditions test numbers: the page asks these whether the legend
  // and its rows are there.
  if (legend && graph.GetInputCount() > 0) row.AddValue("graph_legend", 1);
  if (legend) {
    for (int n = 0; n < graph.GetInputCount(); ++n) {
      const TRefPtr<TReportInput> input = graph.GetInput(n);
      const int i = n + 1;
      if (perInput) {
        TString average = "n/a", minimum = "n/a", maximum = "n/a";
        if (input->GetParameterType() != IStatisticsDatabase::kStatusType &&
            n < item.renderer.GetSeriesCount()) {
          item.renderer.GetSeries(n).GetSummaryTexts(average, minimum, maximum);
        }
        row.AddValue(TString::Formatted("summary_avg_%d", i).View(), average.View());
        row.AddValue(TString::Formatted("summary_min_%d", i).View(), minimum.View());
        row.AddValue(TString::Formatted("summary_max_%d", i).View(), maximum.View());
        row.AddValue(TString::Formatted("input_%d_available", i).View(), 1);
        TString up = "n/a", down = "n/a", unknown = "n/a";
        if (TRefPtr<TReportAvailability> record = FindAvailability(input->GetAgentId())) {
          record->FormatUptimeSummary(up, down, unknown,
                                      static_cast<uint32_t>(item.periodStart),
                                      static_cast<uint32_t>(item.periodEnd));
        }
        // Numbers around "<br>", made here: markup on purpose.
        row.Add(TTemplateVariable::FromMarkup(
            TString::Formatted("summary_uptime_%d", i).View(), up.View()));
        row.Add(TTemplateVariable::FromMarkup(
            TString::Formatted("summary_downtime_%d", i).View(), down.View()));
        row.Add(TTemplateVariable::FromMarkup(
            TString::Formatted("summary_unknown_%d", i).View(), unknown.View()));
      }
      row.AddValue(TString::Formatted("input_%d_shown", i).View(), 1);
      // The series colours are 3 to 6; more inputs than that share the last one.
      const int colour = std::min(2 + i, 6);
      row.AddValue(TString::Formatted("input_color_%d", i).View(),
                   ("#" + m_scheme.GetColor(colour).ToHex()).View());
      row.AddValue(TString::Formatted("input_name_%d", i).View(), input->GetName().View());
    }
  }

  TTemplateLoopRow& fileRow = *fileLoop.AddRow();
  fileRow.Append(row);
  fileRow.SetValue("graph_image_id", UrlEncodeValue(fileName.View()).View());
}

void CReportThread::AddCommentVariables(const TReportPageItem& item,
                                        TTemplateVariable& mailLoop,
                                        TTemplateVariable& fileLoop) {
  if (!item.comment) return;
  TTemplateLoopRow& row = *mailLoop.AddRow();
  row.AddValue("isComment", 1);
  // A comment may hold HTML on purpose: its author is an operator with the reports right.
  row.Add(TTemplateVariable::FromMarkup("comment_text", item.comment->GetText().View()));
  row.AddValue("comment_align", CommentAlign(item.comment->GetAlignment()));
  row.AddValue("comment_text_class", CommentClass(item.comment->GetFont()));
  fileLoop.AddRow()->Append(row);
}

void CReportThread::AddImageVariables(const TReportPageItem& item,
                                      TTemplateVariable& mailLoop, TTemplateVariable& fileLoop,
                                      int imageNumber) {
  if (!item.image) return;
  const TString fileName = item.image->GetImage();
  const TString contentId = TString::Formatted("image_%d", imageNumber);
  AttachImage(kImageFolder, "/tmp/image", fileName, contentId);
  TTemplateLoopRow& row = *mailLoop.AddRow();
  row.AddValue("isImage", 1);
  if (IsNamedRun()) {
    row.AddValue("imageSource", ("/tmp/image/" + UrlEncodeValue(fileName.View())).View());
  } else {
    row.AddValue("imageSource", ("cid:" + contentId).View());
  }
  row.AddValue("imageAlign", ImageAlign(item.image->GetPlacement()));
  TTemplateLoopRow& fileRow = *fileLoop.AddRow();
  fileRow.Append(row);
  fileRow.SetValue("imageSource", UrlEncodeValue(SafeBaseName(fileName.View()).View()).View());
}

void CReportThread::AddPageVariables() {
  TTemplateVariable& mailLoop = *m_mailList.AddLoop("lGraph");
  TTemplateVariable& fileLoop = *m_fileList.AddLoop("lGraph");
  int graphs = 0;
  int images = 0;
  for (const TRefPtr<TReportPageItem>& item : m_pageItems) {
    switch (item->itemType) {
      case TReportItem::kGraph:
        AddGraphVariables(*item, TString::Formatted("graph_%d", graphs++), mailLoop, fileLoop);
        break;
      case TReportItem::kComment:
        AddCommentVariables(*item, mailLoop, fileLoop);
        break;
      case TReportItem::kImage:
        AddImageVariables(*item, mailLoop, fileLoop, images++);
        break;
      default:
        break;
    }
  }

  const TString logo = m_template->GetLogo();
  if (logo.IsEmpty()) return;
  // The named run's page adds the published folder itself; the mail refers to the inline
  // part and the file copy to the logo file beside it.
  AttachImage(kLogoFolder, "/tmp/logo", logo, "logo");
  const TString logoName = IsNamedRun() ? UrlEncodeValue(logo.View()) : TString("cid:logo");
  const uint16_t position = m_template->GetLogoPosition();
  const char* enable = position <= 3 ? "logo_top_enable" : "logo_bottom_enable";
  for (TTemplateParams* list : {&m_mailList, &m_fileList}) {
    list->AddValue(enable, 1);
    list->AddValue("logo_align", LogoAlign(position));
  }
  m_mailList.AddValue("report_logo_name", logoName.View());
  // The file copy lies beside the logo under its own name.
  m_fileList.AddValue("report_logo_name", UrlEncodeValue(SafeBaseName(logo.View()).View()).View());
}

}  // namespace ov
