// THTTPPlugin: tests a web page on the object's host over HTTP or HTTPS (optionally through a
// proxy, with a user name and password and a client certificate): any status outside 400-599
// passes; then the page may have to contain a search string, must keep its learned checksum,
// and the links the operator marked must answer. Keeps the page's links between tests for
// marking. The test runs in steps (BeginTest): its transfers wait on curl's multi interface
// with no thread. One thread at a time, like every agent.
#pragma once

#include <cstdint>
#include <memory>

#include "core/IHttpAgentFields.h"
#include "core/TTavrixPlugin.h"
#include "foundation/THtmlLink.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

struct THttpTarget;

class THTTPPlugin : public TTavrixPlugin, public IHttpAgentFields {
  OV_DECLARE_CLASS(THTTPPlugin, "TTavrixPlugin")

 public:
  // Language texts.
  static constexpr uint32_t kConnectFailedText = 0;
  static constexpr uint32_t kNoBodyText = 2;
  static constexpr uint32_t kStatusFailedText = 7;
  static constexpr uint32_t kSearchFailedText = 8;
  static constexpr uint32_t kChecksumFailedText = 9;
  static constexpr uint32_t kEmptyUrlText = 76;
  static constexpr uint32_t kUrlHelpText = 77;
  static constexpr uint32_t kSearchHelpText = 78;
  static constexpr uint32_t kChecksumLabelText = 79;
  static constexpr uint32_t kChecksumHelpText = 80;
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kSearchLabelText = 125;
  static constexpr uint32_t kDescriptionText = 209;
  static constexpr uint32_t kLinksPageTitleText = 273;
  static constexpr uint32_t kLinkHelpText = 274;
  static constexpr uint32_t kPageTitleText = 275;
  static constexpr uint32_t kBrokenLinkText = 285;
  static constexpr uint32_t kHttpsLabelText = 321;
  static constexpr uint32_t kHttpsHelpText = 322;
  static constexpr uint32_t kProxyAddressLabelText = 323;
  static constexpr uint32_t kProxyAddressHelpText = 324;
  static constexpr uint32_t kProxyPortLabelText = 325;
  static constexpr uint32_t kProxyPortHelpText = 326;
  static constexpr uint32_t kBrokenLinksText = 492;
  // Settings keys, in the order they are written.
  static constexpr const char* kCertStoreKey = "HTTP_CERTS";
  static constexpr const char* kCertSubjectKey = "HTTP_CERTN";
  static constexpr const char* kProxyPortKey = "HTTP_PROXYP";
  static constexpr const char* kProxyAddressKey = "HTTP_PROXYA";
  static constexpr const char* kSecureKey = "HTTP_SECURE";
  static constexpr const char* kPageKey = "HTTP_PAGE";
  static constexpr const char* kSearchStringKey = "HTTP_STRING";
  static constexpr const char* kChecksumKey = "HTTP_CHECKSUM";
  static constexpr const char* kChecksumValueKey = "HTTP_CHECKSUMV";
  static constexpr const char* kLinksKey = "HTTP_LINKS";
  // The form's refusal of a value that would break a request line or header.
  static constexpr const char* kInvalidCharacterText = "Invalid character entered";
  // A link's label on the links page: its address cut to this many characters plus "...".
  static constexpr int kLinkLabelLength = 40;
  // A transfer silent this long fails.
  static constexpr int kSilenceSeconds = 30;

  THTTPPlugin();
  ~THTTPPlugin() override;

  // The steps below, on this thread.
  bool Test(bool regular) override;
  // The page's fetch, then each marked link's, each transfer a wait.
  TTestStep BeginTest(bool regular, const TResume& resume) override;
  TTestStep ContinueTest(bool regular, const TResume& resume) override;
  // The work between the transfers (the page's checks and links) runs on a small pool of
  // threads of its own.
  TTestPool GetTestPool() const override { return TTestPool::kWeb; }
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  bool IsSameAgent(const TTavrixPlugin& other) const override;
  void CopyFrom(const TTavrixPlugin& other) override;
  void CopyStatisticsFrom(const TTavrixPlugin& other) override;
  uint32_t GetSize() const override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;

  // IHttpAgentFields.
  TString GetPage() const override { return m_page; }
  TString GetSearchString() const override { return m_searchString; }

  void SetPage(const TString& page) { m_page = page; }
  void SetSearchString(const TString& text) { m_searchString = text; }
  bool GetHttps() const { return m_https != 0; }
  void SetHttps(bool on) { m_https = on ? 1 : 0; }
  bool GetChecksumOption() const { return m_checksumOption != 0; }
  void SetChecksumOption(bool on) { m_checksumOption = on ? 1 : 0; }
  uint32_t GetChecksumValue() const { return m_checksumValue; }
  void SetChecksumValue(uint32_t value) { m_checksumValue = value; }
  TString GetProxyAddress() const { return m_proxyAddress; }
  void SetProxyAddress(const TString& address) { m_proxyAddress = address; }
  uint32_t GetProxyPort() const { return m_proxyPort; }
  void SetProxyPort(uint32_t port) { m_proxyPort = port; }
  TString GetCertificateStore() const { return m_certificateStore; }
  void SetCertificateStore(const TString& store) { m_certificateStore = store; }
  TString GetCertificateSubject() const { return m_certificateSubject; }
  void SetCertificateSubject(const TString& subject) { m_certificateSubject = subject; }
  const TPtrArray<THtmlLink>& GetLinks() const { return m_links; }
  TPtrArray<THtmlLink>& GetLinks() { return m_links; }
  // The page text of the last test (up to its first zero byte).
  const TString& GetPageText() const { return m_pageText; }

 private:
  struct TSteps;
  // One request of the target: started (its first transfer not yet), or false with the
  // failure recorded (regular) and set as result.
  bool StartFetch(int verb, const THttpTarget& target, bool own, bool regular);
  // The request's outcome (`sent`: a response arrived): false with the failure recorded and
  // set as result; the page's text into pageText when given.
  bool EndFetch(bool sent, TString* pageText, bool regular);
  // Takes the test on from its fetch under way until it waits or ends.
  TTestStep TakeOn(bool regular, const TResume& resume);
  TTestStep EndSteps(bool passed);
  // The page's links merged, its search string and checksum checked.
  bool CheckPage(bool regular);
  // Starts the fetch of the next marked link from the steps' link on; false when none is
  // left. Links that cannot be fetched count as broken on the way.
  bool StartNextLink(bool regular);
  void AddBrokenLink(int link);
  // The outcome of the link checks.
  bool EndLinks(bool regular);
  bool Fail(bool regular, const TString& text);
  // The agent's own page as a URL, the base of its relative links.
  TString PageUrl() const;
  void MergeLinks(const TPtrArray<THtmlLink>& found);

  TPtrArray<THtmlLink> m_links;
  uint8_t m_https = 0;
  TString m_page = "/";
  TString m_searchString;
  uint8_t m_checksumOption = 0;
  uint32_t m_checksumValue = 0;
  TString m_proxyAddress;
  uint32_t m_proxyPort = 80;
  TString m_certificateStore;
  TString m_certificateSubject;
  TString m_pageText;
  std::unique_ptr<TSteps> m_steps;  // the test under way
};

}  // namespace ov
