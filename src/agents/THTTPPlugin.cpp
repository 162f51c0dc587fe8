#include "agents/THTTPPlugin.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "clients/HttpUrl.h"
#include "clients/TWinHttpClient.h"
#include "core/IAgentContext.h"
#include "core/TInitSettings.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/ErrorText.h"
#include "foundation/LineBreaks.h"
#include "foundation/PageContent.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"
#include "platform/Cancellation.h"

namespace ov {

namespace {

constexpr uint32_t kInitialFlags =
    TTavrixPlugin::kActive | TTavrixPlugin::kAutoScan | TTavrixPlugin::kNoLogonFields;
// A stored links list is read as far as it goes, but never beyond this many links.
constexpr uint32_t kMaxStoredLinks = 100000;
constexpr const char* kRequestFailed = "Failed to request page from server";

TPropertyDescriptor MakeField(const char* fieldName, const TString& label, const TString& help,
                              uint32_t type, const TString& value) {
  return TPropertyDescriptor::Field(fieldName, label, help, type, 100, 30, 0, value);
}

bool Posted(const TPropertyRecord& form, const char* name) {
  TString value;
  return form.GetValue(name, &value) && !value.IsEmpty();
}

int FindLink(const TPtrArray<THtmlLink>& links, const TString& url) {
  for (int i = 0; i < links.GetCount(); ++i) {
    if (links[i].url == url) return i;
  }
  return -1;
}

}  // namespace

THTTPPlugin::THTTPPlugin() : TTavrixPlugin(kInitialFlags) {
  SetName("HTTP Agent");
  SetPort(80);
  SetTypeName("HTTP");
  SetIcon("sym_http.gif");
  SetTextIcon("txt_http.gif");
  SetHelpPage("doc.xsi?docpage=262.htm");
  SetDescriptionText(kDescriptionText);
}

void THTTPPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kCertStoreKey) {
    m_certificateStore = ReadTextValue(*file);
  } else if (key == kCertSubjectKey) {
    m_certificateSubject = ReadTextValue(*file);
  } else if (key == kProxyPortKey) {
    m_proxyPort = ReadLongValue(*file);
  } else if (key == kProxyAddressKey) {
    m_proxyAddress = ReadTextValue(*file);
  } else if (key == kSecureKey) {
    m_https = ReadByteValue(*file);
  } else if (key == kPageKey) {
    m_page = ReadTextValue(*file);
  } else if (key == kSearchStringKey) {
    m_searchString = ReadTextValue(*file);
  } else if (key == kChecksumKey) {
    m_checksumOption = ReadByteValue(*file);
  } else if (key == kChecksumValueKey) {
    m_checksumValue = ReadLongValue(*file);
  } else if (key == kLinksKey) {
    m_links.DeleteData();
    uint32_t count = 0;
    if (file->GetFile()->ReadLong(&count) == 0) return;
    for (uint32_t i = 0; i < count && i < kMaxStoredLinks; ++i) {
      THtmlLink link;
      file->GetFile()->ReadString(&link.url);
      // A list cut short (a damaged file) ends where its bytes end.
      if (file->GetFile()->ReadByte(&link.flag) == 0) break;
      m_links.Add(link);
    }
  }
}

void THTTPPlugin::SaveSettings(TDataFile* file) {
  WriteTextEntry(*file, kCertStoreKey, m_certificateStore);
  WriteTextEntry(*file, kCertSubjectKey, m_certificateSubject);
  WriteLongEntry(*file, kProxyPortKey, m_proxyPort);
  WriteTextEntry(*file, kProxyAddressKey, m_proxyAddress);
  WriteByteEntry(*file, kSecureKey, m_https);
  WriteTextEntry(*file, kPageKey, m_page);
  WriteTextEntry(*file, kSearchStringKey, m_searchString);
  WriteByteEntry(*file, kChecksumKey, m_checksumOption);
  if (m_checksumOption == 0) m_checksumValue = 0;
  WriteLongEntry(*file, kChecksumValueKey, m_checksumValue);
  file->BeginEntry(kLinksKey);
  const uint32_t count = static_cast<uint32_t>(m_links.GetCount());
  file->GetFile()->WriteLong(&count);
  for (const THtmlLink& link : m_links) {
    file->GetFile()->WriteString(link.url);
    file->GetFile()->WriteByte(&link.flag);
  }
  file->EndEntry(0, 0);
}

bool THTTPPlugin::IsSameAgent(const TTavrixPlugin& other) const {
  if (!TTavrixPlugin::IsSameAgent(other)) return false;
  const auto* http = dynamic_cast<const THTTPPlugin*>(&other);
  return http != nullptr && m_page == http->m_page && m_searchString == http->m_searchString &&
         m_checksumOption == http->m_checksumOption;
}

void THTTPPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  const auto* http = dynamic_cast<const THTTPPlugin*>(&other);
  if (http == nullptr) return;
  m_links.DeleteData();
  for (const THtmlLink& link : http->m_links) m_links.Add(link);
  m_https = http->m_https;
  m_page = http->m_page;
  m_searchString = http->m_searchString;
  m_checksumOption = http->m_checksumOption;
  m_checksumValue = http->m_checksumValue;
  m_proxyAddress = http->m_proxyAddress;
  m_proxyPort = http->m_proxyPort;
  m_certificateStore = http->m_certificateStore;
  m_certificateSubject = http->m_certificateSubject;
}

void THTTPPlugin::CopyStatisticsFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyStatisticsFrom(other);
  const auto* http = dynamic_cast<const THTTPPlugin*>(&other);
  if (http == nullptr) return;
  m_checksumValue = http->m_checksumValue;
  for (int i = m_links.GetCount() - 1; i >= 0; --i) {
    if (FindLink(http->m_links, m_links[i].url) < 0) m_links.RemoveAt(i);
  }
  for (const THtmlLink& link : http->m_links) {
    if (FindLink(m_links, link.url) < 0) m_links.Add(link);
  }
}

uint32_t THTTPPlugin::GetSize() const {
  return TTavrixPlugin::GetSize() + static_cast<uint32_t>(m_page.GetLength()) +
         static_cast<uint32_t>(m_searchString.GetLength());
}

void THTTPPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitleText));
  TPropertyGroup group;
  AddLogonFields(group, false);
  AddPortField(group, nullptr, nullptr);
  group.AddDescriptor(MakeField("txtURL", "URL", LanguageText(kUrlHelpText),
                                TPropertyDescriptor::kText,
                                TString::Formatted("%s", m_page.CStr())));
  group.AddDescriptor(MakeField("txtSearchString", LanguageText(kSearchLabelText),
                                LanguageText(kSearchHelpText), TPropertyDescriptor::kText,
                                m_searchString));
  group.AddDescriptor(MakeField("chkUseChecksum", LanguageText(kChecksumLabelText),
                                LanguageText(kChecksumHelpText), TPropertyDescriptor::kCheckBox,
                                m_checksumOption ? "1" : ""));
  group.AddDescriptor(MakeField("chkUseHTTPS", LanguageText(kHttpsLabelText),
                                LanguageText(kHttpsHelpText), TPropertyDescriptor::kCheckBox,
                                m_https ? "1" : ""));
  group.AddDescriptor(MakeField("txtCertStore", "Cert. store",
                                "Name of the system certificate store",
                                TPropertyDescriptor::kText, m_certificateStore));
  group.AddDescriptor(MakeField("txtCertName", "Cert. subject",
                                "String in subject line of certificate",
                                TPropertyDescriptor::kText, m_certificateSubject));
  group.AddDescriptor(MakeField("txtProxyAddress", LanguageText(kProxyAddressLabelText),
                                LanguageText(kProxyAddressHelpText), TPropertyDescriptor::kText,
                                m_proxyAddress));
  group.AddDescriptor(MakeField("txtProxyPort", LanguageText(kProxyPortLabelText),
                                LanguageText(kProxyPortHelpText), TPropertyDescriptor::kText,
                                TString::Formatted("%d", static_cast<int>(m_proxyPort))));
  page.AddGroup(group);
  pages->AddPage(page);

  TPropertyPage linksPage;
  linksPage.SetTitle(LanguageText(kLinksPageTitleText));
  TPropertyGroup links;
  for (int i = 0; i < m_links.GetCount(); ++i) {
    const TString& url = m_links[i].url;
    const TString label = url.GetLength() > kLinkLabelLength
                              ? TString(url.Str().substr(0, kLinkLabelLength) + "...")
                              : url;
    const std::string name = "chkLink" + std::to_string(i);
    links.AddDescriptor(MakeField(name.c_str(), label, LanguageText(kLinkHelpText),
                                  TPropertyDescriptor::kLinkCheckBox,
                                  m_links[i].flag ? "1" : ""));
  }
  linksPage.AddGroup(links);
  pages->AddPage(linksPage);
}

bool THTTPPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) {
  TString url, search, proxyAddress, proxyPort, certStore, certName;
  if (!form.GetValue("txtURL", &url) || !form.GetValue("txtSearchString", &search) ||
      !form.GetValue("txtProxyAddress", &proxyAddress) ||
      !form.GetValue("txtProxyPort", &proxyPort) || !form.GetValue("txtCertStore", &certStore) ||
      !form.GetValue("txtCertName", &certName)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  if (!ParseServiceLogonFields(form, error, store)) return false;
  if (!ParsePortField(form, error, store)) return false;
  const bool https = Posted(form, "chkUseHTTPS");
  if (!store) {
    // These go into the request line and the proxy's address: a line break or a zero byte
    // would add headers or end the text early.
    if (HasLineBreakOrNul(url.View()) || HasLineBreakOrNul(proxyAddress.View())) {
      error = kInvalidCharacterText;
      return false;
    }
    if (https && !(certStore.IsEmpty() && certName.IsEmpty())) {
      if (certName.IsEmpty()) {
        error = "Certificate name cannot be empty";
        return false;
      }
      if (certStore.IsEmpty()) {
        error = "Certificate store cannot be empty";
        return false;
      }
      const IAgentContext* context = GetContext();
      const TString root = context != nullptr ? context->MakeRootPath() : TString();
      if (!TWinHttpClient::FindClientCertificate(root, certStore, certName)) {
        error = TString::Formatted("Certificate %s not found in store %s", certName.CStr(),
                                   certStore.CStr());
        return false;
      }
    }
    if (url.IsEmpty()) {
      error = LanguageText(kEmptyUrlText);
      return false;
    }
    return true;
  }
  m_page = url;
  m_searchString = search;
  m_proxyAddress = proxyAddress;
  m_certificateStore = certStore;
  m_certificateSubject = certName;
  m_proxyPort = static_cast<uint32_t>(std::atoi(proxyPort.CStr()));
  m_https = https ? 1 : 0;
  if (!https) m_checksumValue = 0;
  m_checksumOption = Posted(form, "chkUseChecksum") ? 1 : 0;
  for (int n = 0;; ++n) {
    TString number;
    if (!form.GetValue(("hLinkNum" + std::to_string(n)).c_str(), &number)) break;
    if (n < m_links.GetCount()) {
      TString checked;
      m_links[n].flag = form.GetValue(("chkLink" + std::to_string(n)).c_str(), &checked) ? 1 : 0;
    }
  }
  return true;
}

bool THTTPPlugin::Fail(bool regular, const TString& text) {
  if (regular) AddError(text);
  SetResultText(text);
  return false;
}

TString THTTPPlugin::PageUrl() const {
  std::string url = std::string(m_https ? "https://" : "http://") + GetHostAddress().Str() +
                    ":" + std::to_string(GetPort());
  if (m_page.IsEmpty() || m_page.Str().front() != '/') url += '/';
  return TString(url + m_page.Str());
}

// Where a test stands between its transfers.
struct THTTPPlugin::TSteps {
  enum class TStage : uint8_t { kPage, kLinks };
  TStage stage = TStage::kPage;
  THttpTarget own;
  // The fetch under way: its target, its client and the text its failures begin with.
  THttpTarget target;
  std::unique_ptr<TWinHttpClient> client;
  TString connectText;
  // The marked links: the next one to look at, the page's URL they resolve against, and the
  // failures so far.
  int link = 0;
  TString base;
  TString linkErrors;
};

THTTPPlugin::~THTTPPlugin() = default;

bool THTTPPlugin::StartFetch(int verb, const THttpTarget& target, bool own, bool regular) {
  TSteps& steps = *m_steps;
  steps.target = target;
  steps.client.reset();
  // "<text 0>. <the client's text>": text 0's own full stop is not doubled.
  TString connectText = LanguageText(kConnectFailedText);
  if (connectText.Str().ends_with('.')) {
    connectText = TString(connectText.Str().substr(0, connectText.Str().size() - 1));
  }
  steps.connectText = connectText;
  const IAgentContext* context = GetContext();
  auto client = std::make_unique<TWinHttpClient>();
  client->SetTimeouts(GetConnectTimeout(), std::chrono::seconds(kSilenceSeconds),
                      std::chrono::milliseconds(0));
  if (context != nullptr) {
    const TInitSettings& settings = context->GetInitSettings();
    client->SetMaxBodyBytes(static_cast<size_t>(settings.GetHttpMaxBody()));
    client->SetCaFile(settings.GetHttpCaFile());
    client->SetRootFolder(context->MakeRootPath());
    IAgentContext* log = GetContext();
    client->SetLogger([log](const TString& text) { log->LogSystemMessage(text, 0); });
  }
  // User name, password and client certificate go only to the agent's own target.
  if (own) {
    client->SetCertificateStore(m_certificateStore);
    client->SetCertificateSubject(m_certificateSubject);
  }
  // A stored value with a line break or zero byte is never sent.
  if (HasLineBreakOrNul(target.path.View()) || HasLineBreakOrNul(m_proxyAddress.View()) ||
      (own && (HasLineBreakOrNul(GetUserName().View()) ||
               HasLineBreakOrNul(GetPassword().View())))) {
    return Fail(regular, connectText + ". " + kRequestFailed);
  }
  if (!client->Open(m_proxyAddress, m_proxyAddress.IsEmpty() ? 0 : m_proxyPort)) {
    return Fail(regular, LanguageText(kConnectFailedText));
  }
  const bool withUser = own && !GetUserName().IsEmpty();
  if (!client->Connect(target.host, target.port, withUser ? GetUserName() : TString(),
                       withUser ? GetPassword() : TString())) {
    return Fail(regular, connectText + ". " + client->GetErrorText());
  }
  if (!client->BeginRequest(verb, target.path, target.secure, nullptr)) {
    return Fail(regular, connectText + ". " + client->GetErrorText());
  }
  steps.client = std::move(client);
  return true;
}

bool THTTPPlugin::EndFetch(bool sent, TString* pageText, bool regular) {
  TSteps& steps = *m_steps;
  // The client goes with this fetch; the next one has a client of its own.
  const std::unique_ptr<TWinHttpClient> client = std::move(steps.client);
  if (!sent) return Fail(regular, steps.connectText + ". " + client->GetErrorText());
  const int status = client->GetStatusCode();
  const TString phrase = GetHttpStatusText(status);
  if (status >= 400 && status <= 599) {
    if (regular) {
      AddError(TString::Formatted(LanguageText(kStatusFailedText).CStr(),
                                  steps.target.path.CStr(), phrase.CStr(), status));
    }
    SetResultText(TString::Formatted("%d %s", status, phrase.CStr()));
    return false;
  }
  std::string body;
  if (!client->ReadBody(body)) return Fail(regular, LanguageText(kNoBodyText));
  if (pageText != nullptr && !body.empty()) {
    // The page is text: it ends at its first zero byte.
    *pageText = TString(body.substr(0, body.find('\0')));
  }
  SetResultText(TString::Formatted("%d %s", status, phrase.CStr()));
  return true;
}

void THTTPPlugin::MergeLinks(const TPtrArray<THtmlLink>& found) {
  for (int i = m_links.GetCount() - 1; i >= 0; --i) {
    const int at = FindLink(found, m_links[i].url);
    if (at < 0) {
      m_links.RemoveAt(i);
    } else {
      m_links[i].text = found[at].text;
    }
  }
  for (const THtmlLink& link : found) {
    if (FindLink(m_links, link.url) < 0) m_links.Add(THtmlLink{link.url, link.text, 0});
  }
}

bool THTTPPlugin::Test(bool regular) { return TestInSteps(regular); }

TTavrixPlugin::TTestStep THTTPPlugin::BeginTest(bool regular, const TResume& resume) {
  m_pageText = TString();
  m_steps = std::make_unique<TSteps>();
  if (GetOwner() == nullptr) return EndSteps(Fail(regular, LanguageText(kConnectFailedText)));
  THttpTarget& own = m_steps->own;
  own.secure = m_https != 0;
  own.host = GetHostAddress();
  own.port = GetPort();
  own.path = m_page;
  if (!StartFetch(1, own, true, regular)) return EndSteps(false);
  return TakeOn(regular, resume);
}

TTavrixPlugin::TTestStep THTTPPlugin::ContinueTest(bool regular, const TResume& resume) {
  if (!m_steps || !m_steps->client) return EndSteps(false);
  return TakeOn(regular, resume);
}

TTavrixPlugin::TTestStep THTTPPlugin::EndSteps(bool passed) {
  m_steps.reset();
  return passed ? TTestStep::kPassed : TTestStep::kFailed;
}

TTavrixPlugin::TTestStep THTTPPlugin::TakeOn(bool regular, const TResume& resume) {
  for (;;) {
    TSteps& steps = *m_steps;
    // The fetch's next transfer waits on the shared transfer loop, with no thread.
    if (steps.client->ContinueRequest(platform::CurrentCancelSource(), resume)) {
      return TTestStep::kWaiting;
    }
    const bool sent = steps.client->EndRequest();
    if (steps.stage == TSteps::TStage::kPage) {
      if (!EndFetch(sent, &m_pageText, regular) || !CheckPage(regular)) return EndSteps(false);
      steps.stage = TSteps::TStage::kLinks;
      steps.base = PageUrl();
      steps.link = 0;
    } else {
      if (!EndFetch(sent, nullptr, regular)) AddBrokenLink(steps.link);
      ++steps.link;
    }
    if (!StartNextLink(regular)) return EndSteps(EndLinks(regular));
  }
}

bool THTTPPlugin::CheckPage(bool regular) {
  TPtrArray<THtmlLink> found;
  ExtractHtmlLinks(m_pageText, &found);
  MergeLinks(found);

  if (!m_searchString.IsEmpty()) {
    TPtrArray<TString> keywords;
    keywords.Add(m_searchString);
    if (CheckKeywords(m_pageText, &keywords) != 0) {
      return Fail(regular, TString::Formatted(LanguageText(kSearchFailedText).CStr(),
                                              m_searchString.CStr(), m_page.CStr()));
    }
  }
  if (m_checksumOption != 0) {
    const uint32_t checksum = ComputeContentChecksum(m_pageText);
    if (m_checksumValue == 0) {
      m_checksumValue = checksum;
    } else if (m_checksumValue != checksum) {
      return Fail(regular, TString::Formatted(LanguageText(kChecksumFailedText).CStr(),
                                              m_page.CStr(), m_checksumValue, checksum));
    }
  }
  return true;
}

bool THTTPPlugin::StartNextLink(bool regular) {
  TSteps& steps = *m_steps;
  for (; steps.link < m_links.GetCount(); ++steps.link) {
    const THtmlLink& link = m_links[steps.link];
    if (link.flag == 0) continue;
    THttpTarget target;
    // A link that is neither http nor https cannot be checked: it fails rather than passing
    // unseen.
    if (ResolveHttpTarget(steps.base.View(), link.url.View(), &target)) {
      const bool same = target.secure == steps.own.secure && target.host == steps.own.host &&
                        target.port == steps.own.port;
      if (StartFetch(TWinHttpClient::kVerbHead, target, same, regular)) return true;
    }
    AddBrokenLink(steps.link);
  }
  return false;
}

void THTTPPlugin::AddBrokenLink(int link) {
  TString& errors = m_steps->linkErrors;
  if (!errors.IsEmpty()) errors += "\n";
  errors += TString::Formatted(LanguageText(kBrokenLinkText).CStr(), m_links[link].url.CStr());
}

bool THTTPPlugin::EndLinks(bool regular) {
  const TString& errors = m_steps->linkErrors;
  if (errors.IsEmpty()) return true;
  if (regular) AddError(errors);
  SetResultText(LanguageText(kBrokenLinksText));
  return false;
}

}  // namespace ov
