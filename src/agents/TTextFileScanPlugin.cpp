#include "agents/TTextFileScanPlugin.h"

#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TDataFile.h"
#include "foundation/TException.h"
#include "foundation/TFile.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TPtrArray.h"

namespace ov {

TTextFileScanPlugin::TTextFileScanPlugin() : TTavrixPlugin(kActive | kNoLogonFields) {
  SetName("Text file scan");
  SetTypeName("Text file scan");
  SetIcon("sym_event.gif");
  SetTextIcon("txt_textfilescan.gif");
  SetHelpPage("doc.xsi?docpage=284.htm");
  SetDescriptionText(kDescriptionText);
}

void TTextFileScanPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kSearchKey) {
    m_searchStrings = ReadTextValue(*file);
  } else if (key == kPathKey) {
    m_path = ReadTextValue(*file);
  } else if (key == kInvertKey) {
    m_invert = ReadByteValue(*file);
  }
}

void TTextFileScanPlugin::SaveSettings(TDataFile* file) {
  WriteTextEntry(*file, kSearchKey, m_searchStrings);
  WriteTextEntry(*file, kPathKey, m_path);
  WriteByteEntry(*file, kInvertKey, m_invert);
}

void TTextFileScanPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* scan = dynamic_cast<const TTextFileScanPlugin*>(&other)) {
    m_path = scan->m_path;
    m_searchStrings = scan->m_searchStrings;
    m_lastLength = scan->m_lastLength;
    m_referenceTaken = scan->m_referenceTaken;
    m_invert = scan->m_invert;
  }
}

void TTextFileScanPlugin::CopyStatisticsFrom(const TTavrixPlugin& other) {
  // The reference the test took returns to the agent with the results.
  if (const auto* scan = dynamic_cast<const TTextFileScanPlugin*>(&other)) {
    m_lastLength = scan->m_lastLength;
    m_referenceTaken = scan->m_referenceTaken;
  }
  TTavrixPlugin::CopyStatisticsFrom(other);
}

uint32_t TTextFileScanPlugin::GetSize() const {
  return TTavrixPlugin::GetSize() + static_cast<uint32_t>(m_path.GetLength()) +
         static_cast<uint32_t>(m_searchStrings.GetLength());
}

void TTextFileScanPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitleText));
  TPropertyGroup group;
  group.AddDescriptor(TPropertyDescriptor::Field("txtPath", LanguageText(kPathLabelText),
                                                 LanguageText(kPathHelpText),
                                                 TPropertyDescriptor::kText, 100, 30, 0, m_path));
  group.AddDescriptor(TPropertyDescriptor::Field(
      "txtSearchString", LanguageText(kSearchLabelText), LanguageText(kSearchHelpText),
      TPropertyDescriptor::kText, 100, 30, 0, m_searchStrings));
  group.AddDescriptor(TPropertyDescriptor::Field(
      "chkInvert", "Invert function",
      "The agent will generate an alarm if the file not has changed since last test",
      TPropertyDescriptor::kCheckBox, 0, 0, 0, m_invert != 0 ? "1" : ""));
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TTextFileScanPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                              bool store) {
  TString search;
  TString path;
  if (!form.GetValue("txtSearchString", &search) || !form.GetValue("txtPath", &path)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  TString invert;
  const bool invertPosted = form.GetValue("chkInvert", &invert);
  // Only the inverted mode needs no search string.
  if (!invertPosted && search.IsEmpty()) {
    error = LanguageText(kNoSearchStringText);
    return false;
  }
  if (path.IsEmpty()) {
    error = LanguageText(kEmptyPathText);
    return false;
  }
  if (store) {
    m_searchStrings = search;
    m_path = path;
    m_invert = invertPosted && invert == "1" ? 1 : 0;
  }
  return true;
}

bool TTextFileScanPlugin::Fail(bool regular, const TString& message, uint32_t resultText) {
  if (regular) AddError(message);
  SetResultText(LanguageText(resultText));
  return false;
}

bool TTextFileScanPlugin::FindAppended(TFile& file, int64_t from, TString& found) {
  file.Seek(from, 0);
  TPtrArray<TString> searches;
  // The whole list is trimmed, its pieces are not: a blank after a comma belongs to the
  // next search string.
  m_searchStrings.MakeTokenList(&searches, ",");
  if (searches.GetCount() == 0) return false;
  TString line;
  while (file.ReadLine(&line)) {
    for (const TString& search : searches) {
      if (line.View().find(search.View()) != std::string_view::npos) {
        found = search;
        return true;
      }
    }
  }
  return false;
}

bool TTextFileScanPlugin::Test(bool regular) {
  TFile file;
  file.DisableEncryption();
  try {
    // Read-only: watching needs no more, and a log file the service may only read (through
    // a group such as adm) must open too.
    file.Open(m_path, "r");
    const int64_t length = file.GetLength();
    const uint64_t reference = m_lastLength;
    if (!m_referenceTaken) {
      m_lastLength = static_cast<uint64_t>(length);
      m_referenceTaken = true;
    } else if (m_invert != 0) {
      if (static_cast<uint64_t>(length) == reference) {
        return Fail(regular, TString::Formatted(kUnchangedFormat, m_path.CStr()), kUnchangedText);
      }
      m_lastLength = static_cast<uint64_t>(length);
    } else {
      TString found;
      // A file that shrank (a rotated log) is not read: its length is the new reference.
      const bool hit = static_cast<uint64_t>(length) > reference &&
                       FindAppended(file, static_cast<int64_t>(reference), found);
      // The rest of the new lines is passed over, now and later.
      m_lastLength = static_cast<uint64_t>(length);
      if (hit) {
        return Fail(
            regular,
            TString::Formatted(LanguageText(kFoundFormat).CStr(), found.CStr(), m_path.CStr()),
            kFoundText);
      }
    }
  } catch (const TException&) {
    return Fail(regular, TString::Formatted(LanguageText(kCannotOpenFormat).CStr(), m_path.CStr()),
                kUnreadableText);
  }
  SetResultText(LanguageText(m_invert != 0 ? kChangedText : kNothingFoundText));
  return true;
}

}  // namespace ov
