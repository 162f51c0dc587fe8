// THostResourcePlugin: what the agents that examine a host's resources share: the Windows
// step of their test (the share connection with the agent's credentials, the host's
// performance-data record, the agent's query, and the texts, error record and no-value
// marker of each way it can fail), for the agents that can also examine a Unix host the
// choice of the variant by the owner's host type and the Unix step (one command over SSH2 or
// Telnet, its output cut into lines and fields), their own statistics parameter with its
// threshold line, and the storing of a measured value. Has no class record and is never made
// by name. Like every agent: one thread at a time (the caller holds the agent's lock; a test
// runs on its own working copy).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/TPerfHost.h"
#include "core/TPropertyGroup.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class THostResourcePlugin : public TTavrixPlugin {
 public:
  // Active, not tried by the auto-scan, no common logon fields (they show the Windows ones).
  static constexpr uint32_t kHostAgentFlags = kActive | kNoLogonFields;
  // Why a value could not be read from a host this program can read.
  static constexpr const char* kAccessDenied = "Access denied";
  static constexpr uint32_t kMissingFieldText = 123;
  // The process report of the memory agents' error records.
  static constexpr uint32_t kMemoryReportFailedText = 300;
  static constexpr uint32_t kMemoryReportHeading = 301;
  // Neither variant could examine a host whose type was not known.
  static constexpr uint32_t kNoVariantText = 5;
  // The owner's host types.
  static constexpr uint32_t kUnknownHost = 0;
  static constexpr uint32_t kWindowsHost = 1;
  static constexpr uint32_t kUnixHost = 2;
  // The port of the Unix variant a new agent uses, SSH2's (Telnet's must be entered).
  static constexpr uint32_t kUnixPort = 22;
  // Where a field of command output ends.
  static constexpr const char* kFieldDelimiters = " \t\r\n";

  // The language texts of the Windows step: the format of the logon failure's error record
  // and the format of the message of a value that could not be read.
  struct TWindowsTexts {
    uint32_t logonFormat;
    uint32_t failureFormat;
    // The result text of a failure is the bare failure text, not the formatted message.
    bool bareResultText = false;
    // The failure text of a query that found nothing.
    const char* queryFailure = kAccessDenied;
  };
  // The query of an agent: reads its value from the host record; false when it cannot.
  using TQuery = std::function<bool(TPerfHost& host, const TString& hostName)>;

  // The base binding, then the own parameter to its store with its threshold.
  void AttachStatistics(bool spreadFirstTest) override;

  // Stores the value in the own parameter's store, stamped now; nothing without a store or
  // without an own parameter.
  void StoreStatisticsValue(float value);

  // The variants of the agents that can examine a Unix host too (each fails in the base).
  virtual bool TestWindowsHost(bool regular);
  virtual bool TestUnixHost(bool regular);
  // Judges the output of the Unix command.
  virtual bool ParseUnixOutput(const TString& output, bool regular);

  // The lines of command output after its first (the column header) up to the first empty
  // one; a last line without a line feed is not read (it may have been cut off).
  static void TakeOutputLines(TString output, TPtrArray<TString>& lines);
  // The fields of each line of a host list's output after its first, up to the first empty
  // line (runs of blanks, tabs and LF separate them; CR ends no field but is trimmed).
  static void TakeListLines(const TString& output, TPtrArray<TPtrArray<TString>>& lines);

 protected:
  // parameterId: the own statistics parameter (declared with flag bits 4 and sub-id 0); 0
  // for an agent that stores no value of its own.
  THostResourcePlugin(const char* displayName, uint32_t descriptionText, uint8_t parameterId);

  // The Unix variant of an agent: its command and the language texts that format the error
  // of a Telnet session and of the SSH2 client.
  struct TUnixStep {
    const char* command;
    uint32_t telnetFormat;
    uint32_t sshFormat;
    // The result text of a failure is the bare error text, not the formatted message.
    bool bareResultText = false;
  };

  // The variant by the owner's host type: Windows, Unix, or for a host not yet known the
  // Windows variant and then the Unix one, both without an error record (so a reading beyond
  // the limit still passes), the first that works fixing the type. When neither works text
  // 5 goes to the error record (when `regular`) and, when `noVariantResult`, to the result
  // text (else it stays as the Unix variant left it). Any other type fails silently.
  bool TestByHostType(bool regular, bool noVariantResult);
  // The Unix step: the command on the owner's host over Telnet (the Telnet option) or SSH2
  // at the agent's port with its user name and password; the output goes to ParseUnixOutput
  // once the command ran (and the host is then known as a Unix host). A failed session or
  // log-on ends the test with the step's text, the error record and the no-value marker.
  bool RunUnixStep(bool regular, const TUnixStep& step);
  // A failed reading: the no-value marker, `message` to the error record (when `regular`)
  // and to the result text; returns false.
  bool FailReading(bool regular, const TString& message);

  // Appends "\r\n", language text 301, "\r\n", one line per process with its working set
  // and "\r\n" to an error record; "\r\n" and language text 300 when the host's process
  // list cannot be read.
  void AppendMemoryReport(TString& entry, TPerfHost& host, const TString& hostName);
  // The logon fields of the Unix variant: the credentials are needed there, not optional.
  void AddUnixLogonFields(TPropertyGroup& group, bool blankFields);

  // Where the form of an agent with both variants shows the Unix logon fields: on the Unix
  // page (blank while the Windows variant is in use) or on a page of the agent's own.
  enum class TUnixLogon { kShown, kBlank, kElsewhere };
  // A variant's name field (a text field) whose value the form's enumeration window picks
  // from the host's list `selector` (its disks, processes, paging files).
  static TPropertyDescriptor PickedNameField(const char* fieldName, const TString& name,
                                             const TString& label, uint32_t width,
                                             uint32_t size, const TString& value,
                                             const char* selector);
  // Exactly one of the two variants' names is given; else the language text `noNameText`
  // (neither) or `bothNamesText` (both) as the error.
  bool CheckOneVariantName(const TString& windowsName, const TString& unixName,
                           uint32_t noNameText, uint32_t bothNamesText, TString& error);
  // The page of the Windows variant: its own `fields`, then the Windows logon fields (blank
  // while the Unix variant is in use).
  void AddWindowsVariantPage(TPropertyPageList& pages, uint32_t title, TPropertyGroup fields,
                             bool blankLogon);
  // The page of the Unix variant: its own `fields`, the Unix logon fields as `logon` says,
  // the SSH2 port and the Telnet option.
  void AddUnixVariantPage(TPropertyPageList& pages, uint32_t title, TPropertyGroup fields,
                          TUnixLogon logon);
  // The posted fields of the variant the form was filled in for: the Windows logon, or the
  // SSH2 port, the Unix logon and the Telnet option, in that order; the first refusal ends it.
  bool ParseVariantFields(const TPropertyRecord& form, bool windows, TString& error,
                          bool store);
  // The variant the form was filled in for becomes the owner's host type, unless the owner
  // has one already.
  void SetOwnerHostTypeIfUnset(bool windows);

  // The fields of a text (runs of blanks, tabs, CR and LF separate them).
  static void SplitFields(const TString& text, TPtrArray<TString>& fields);

  // The command of a host list (the enumeration window's, without an agent) on a Unix host:
  // over Telnet through a session of the context's (with its prompts), else over SSH2 with
  // the agents' client. False when the session, the connection or the log-on failed.
  static bool RunListCommand(IAgentContext& context, const TString& host, uint32_t port,
                             const TString& userName, const TString& password,
                             const char* command, bool telnet, TString& output);

  // The configured limit as the own parameter's threshold line shows it.
  virtual double GetStatisticsThreshold() const = 0;
  // Sets the own parameter's threshold line to the limit (after the form changed it).
  void ApplyStatisticsThreshold();

  // The Windows step: the record of the owner's host, held for the caller's further reads,
  // once the query read its value; null when the test failed here, with the result text,
  // error record and no-value marker set. A logon failure is recorded whatever `regular`
  // says; a host whose data this platform cannot read fails with the text saying so.
  TRefPtr<TPerfHost> RunWindowsStep(bool regular, const TWindowsTexts& texts,
                                    const TQuery& query);

  // Digits and points only: no sign, no exponent, no unit (the limits of the forms).
  static bool IsDecimalText(std::string_view text);
  // The clock the queries pause on between their samples.
  const platform::Clock& GetQueryClock() const;

 private:
  uint8_t m_parameterId;
};

}  // namespace ov
