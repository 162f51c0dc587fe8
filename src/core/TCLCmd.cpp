#include "core/TCLCmd.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/ActionJobQueue.h"
#include "core/CTestThread.h"
#include "core/IActionJobBuilder.h"
#include "core/IHttpServer.h"
#include "core/IObjectModule.h"
#include "core/IPerfDataReader.h"
#include "core/IStatisticsDatabase.h"
#include "core/ISyslogServer.h"
#include "core/TCoreFactory.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "core/TTestRoad.h"
#include "core/TXmlSystemLog.h"
#include "foundation/AsciiCase.h"
#include "foundation/Escaping.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TReadGuard.h"
#include "foundation/TReadWriteLock.h"
#include "foundation/TWriteGuard.h"
#include "platform/ComputerName.h"
#include "platform/ProcessFigures.h"

namespace ov {

namespace {

TString Escaped(const TString& text) { return HtmlEscape(text.View()); }

// The text with a line feed at its end, unless it has one.
void AppendLine(TString& output, const TString& line) {
  output += line;
  if (line.IsEmpty() || line[line.GetLength() - 1] != '\n') output += "\n";
}

// Every "%s" of the format, left to right, replaced by the next value (escaped); missing
// values are empty. The format is the command's own text, never printf'ed.
TString FillFormat(const TString& format, const TPtrArray<TString>& values) {
  std::string out;
  const std::string_view text = format.View();
  int next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      if (next < values.GetCount()) out += Escaped(values[next]).Str();
      ++next;
      ++i;
    } else {
      out += text[i];
    }
  }
  return TString(std::move(out));
}

// ---- The commands, in table order ----

class TListCommand : public TCLCommand {
 public:
  explicit TListCommand(TTavrixCore& core)
      : TCLCommand("list", "list object/agent/network", "%s (%s) - %s",
                   "objectname;objecttarget;objectdescription"),
        m_core(core) {}

  void Execute(const TPtrArray<TString>& args, TString, TString& output, const TString& login,
               int) override {
    if (args.GetCount() == 0) {
      output = "<b>missing parameters</b>";
      return;
    }
    TString sub = args[0];
    sub.MakeLower();
    if (sub != "object") {
      output = TString("<b>Unknown sub command \"") + Escaped(sub) + "\"</b>";
      return;
    }
    IObjectModule* module = m_core.GetObjectModule();
    if (module == nullptr) {
      output = "<b>Object pages not available</b>";
      return;
    }
    TPropertyRecord result;
    TString message;
    if (module->GetObjectList(result, login, message) != 0) {
      output += Escaped(message);
      return;
    }
    TPtrArray<TString> fields;
    GetFields().MakeTokenList(&fields, ";");
    for (int i = 0; i < result.GetChildCount(); ++i) {
      const TRefPtr<TPropertyRecord> record = result.GetChild(i);
      TPtrArray<TString> values;
      for (const TString& field : fields) {
        TString value;
        for (int p = 0; record && p < record->GetPairCount(); ++p) {
          const TNameValue& pair = record->GetPair(p);
          if (EqualsIgnoreCase(pair.GetName().View(), field.View())) {
            value = pair.GetValue();
            break;
          }
        }
        values.Add(value);
      }
      output += FillFormat(GetFormat(), values);
      output += "\n";
    }
  }

 private:
  TTavrixCore& m_core;
};

class TGrepCommand : public TCLCommand {
 public:
  TGrepCommand() : TCLCommand("grep", "Extracts strings that match parameter") {}

  void Execute(const TPtrArray<TString>& args, TString input, TString& output, const TString&,
               int) override {
    const TString pattern = args.GetCount() > 0 ? args[0] : TString();
    TPtrArray<TString> lines;
    TCLCmd::SplitLines(input, lines);
    for (const TString& line : lines) {
      if (pattern.IsEmpty() || line.View().find(pattern.View()) != std::string_view::npos) {
        output += line;
        output += "\n";
      }
    }
  }
};

class THelpCommand : public TCLCommand {
 public:
  explicit THelpCommand(const TCLCmd& owner)
      : TCLCommand("help", "Shows a summary of commands"), m_owner(owner) {}

  void Execute(const TPtrArray<TString>&, TString, TString& output, const TString&,
               int) override {
    output += "Command list \n";
    for (int i = 0; i < m_owner.GetCommandCount(); ++i) {
      const TCLCommand& command = m_owner.GetCommand(i);
      output += command.GetName();
      if (!command.GetHelp().IsEmpty()) {
        output += " - ";
        output += Escaped(command.GetHelp());
      }
      output += "\n";
    }
  }

 private:
  const TCLCmd& m_owner;
};

class TStatusCommand : public TCLCommand {
 public:
  explicit TStatusCommand(TTavrixCore& core)
      : TCLCommand("status", "Shows status information about Orvanta"), m_core(core) {}

  void Execute(const TPtrArray<TString>&, TString, TString& output, const TString&,
               int) override {
    TListLocks objects(m_core.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    objects.Lock(TReadWriteLock::kInfinite);
    int objectCount = 0;
    int agentCount = 0;
    int alarmCount = 0;
    int okCount = 0;
    int inTestCount = 0;
    TString inTest;
    const int64_t now = m_core.NowSeconds();
    for (int i = 0; i < m_core.GetModel().GetObjectStore().GetObjectCount(); ++i) {
      TTavrixObject* object = m_core.GetModel().GetObjectStore().GetObject(i);
      ++objectCount;
      TReadGuard own(object->GetLock());
      if (!own.Lock(TTavrixCore::kLockTimeoutMs)) continue;
      for (int a = 0; a < object->GetAgentCount(); ++a) {
        TTavrixPlugin* agent = object->GetAgent(a);
        ++agentCount;
        // The test thread pointer and the status change under the agent's lock.
        TReadGuard agentLock(agent->GetLock());
        if (!agentLock.Lock(TTavrixCore::kLockTimeoutMs)) continue;
        if (agent->GetStatus() == TTavrixPlugin::kStatusAlarm) ++alarmCount;
        if (agent->GetStatus() == TTavrixPlugin::kStatusOk) ++okCount;
        const auto* thread = static_cast<const CTestThread*>(agent->GetTestThread());
        if (thread == nullptr) continue;
        ++inTestCount;
        // Measured from the start of the running test: the last test time is the previous
        // test's end, which says nothing about how long this one runs.
        AppendLine(inTest, TString::Formatted(
                               "%s-%s (%s) test time %d s", Escaped(object->GetDestination()).CStr(),
                               Escaped(agent->GetName()).CStr(), Escaped(agent->GetTypeName()).CStr(),
                               static_cast<int>(now - thread->GetStartTime())));
      }
    }
    AppendLine(output, TString::Formatted(" Objects %d, Agents %d, Alarm %d, Ok %d, In Test %d",
                                          objectCount, agentCount, alarmCount, okCount,
                                          inTestCount));
    output += "Agents currently in test\n";
    output += inTest;

    if (IStatisticsDatabase* database = m_core.GetStatisticsDatabase()) {
      output += TString::Formatted("Bytes per hour stored by record manager %d bytes\n",
                                   static_cast<int>(database->GetBytesPerHour()));
      TString report;
      if (database->GetSizeReport(report)) AppendLine(output, Escaped(report));
    }
    if (IHttpServer* web = m_core.GetWebServerSlot().GetServer()) {
      output += TString::Formatted("Memory usage in pagecontainer: %d bytes\n",
                                   static_cast<int>(web->GetPageContainerMemory()));
    }
    AppendLine(output, TTavrixCore::FormatUptime(now - m_core.GetStartTime()));
    AppendHostData(output);
  }

 private:
  void AppendHostData(TString& output) {
    std::string computer;
    if (platform::GetComputerName(computer) || computer.empty()) return;
    const TString host(computer);
    output += "\n<hr>Host machine data\n";
    IPerfDataReader* perf = m_core.GetPerfDataReader();
    double value = 0;
    if (perf != nullptr &&
        perf->GetCounterValue(value, host, "Processor", "% Processor Time", "_Total")) {
      output += TString::Formatted("CPU Usage %.2f %%(Total)\n", value);
    }
    uint64_t bytesFree = 0;
    if (m_core.GetFreeDiskSpace(bytesFree)) {
      output += TString::Formatted("Free disk space %llu MB\n",
                                   static_cast<unsigned long long>(bytesFree / 1048576));
    }
    platform::HostMemory memory;
    if (!platform::ReadHostMemory(memory)) {
      output += TString::Formatted("Free memory %.1f mb\n",
                                   static_cast<double>(memory.availableBytes) / 1048576.0);
      if (memory.swapTotalBytes > 0) {
        output += TString::Formatted(
            "Pageing file usage %.1f %%\n",
            100.0 * static_cast<double>(memory.swapTotalBytes - memory.swapFreeBytes) /
                static_cast<double>(memory.swapTotalBytes));
      }
    }
    // The server's own figures come from its own process, whatever the host counters say.
    platform::ProcessFigures own;
    if (!platform::ReadOwnProcessFigures(own)) {
      if (own.runSeconds > 0) {
        output += TString::Formatted("Processor usage %.1f %%\n",
                                     100.0 * own.cpuSeconds / own.runSeconds);
      }
      output += TString::Formatted("Working set %.1f MB\n",
                                   static_cast<double>(own.workingSetBytes) / 1048576.0);
      output += TString::Formatted("Peak working set %.1f MB\n",
                                   static_cast<double>(own.peakWorkingSetBytes) / 1048576.0);
      output += TString::Formatted("Thread count %d\n", static_cast<int>(own.threadCount));
    }
    std::vector<std::string> processes;
    if (!platform::ListProcessNames(processes)) {
      output += "\n<hr>Processes running on machine\n";
      for (const std::string& name : processes) {
        output += Escaped(TString(name));
        output += "\n";
      }
    }
  }

  TTavrixCore& m_core;
};

class TTermAgentCommand : public TCLCommand {
 public:
  explicit TTermAgentCommand(TTavrixCore& core)
      : TCLCommand("term-agent",
                   "Terminates agent test threads (and deactivate agent) that have been "
                   "executing for more than 10 mins, "),
        m_core(core) {}

  void Execute(const TPtrArray<TString>&, TString, TString& output, const TString&,
               int) override {
    TListLocks objects(m_core.GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
    objects.Lock(TReadWriteLock::kInfinite);
    output += "Terminating agents threads that have hung\n";
    const int64_t now = m_core.NowSeconds();
    for (int i = 0; i < m_core.GetModel().GetObjectStore().GetObjectCount(); ++i) {
      TTavrixObject* object = m_core.GetModel().GetObjectStore().GetObject(i);
      TReadGuard own(object->GetLock());
      if (!own.Lock(TTavrixCore::kLockTimeoutMs)) continue;
      for (int a = 0; a < object->GetAgentCount(); ++a) {
        TTavrixPlugin* agent = object->GetAgent(a);
        TWriteGuard agentLock(agent->GetLock());
        if (!agentLock.Lock(TTavrixCore::kLockTimeoutMs)) continue;
        const auto* thread = static_cast<const CTestThread*>(agent->GetTestThread());
        // A healthy test of an agent with a long interval is not cut: the running time counts
        // from this test's start.
        if (thread == nullptr || now - thread->GetStartTime() <= TCLCmd::kHungTestSeconds) {
          continue;
        }
        AppendLine(output, TString::Formatted("%s-%s (%s) test thread terminated",
                                              Escaped(object->GetDestination()).CStr(),
                                              Escaped(agent->GetName()).CStr(),
                                              Escaped(agent->GetTypeName()).CStr()));
        // The thread runs to its end on its own; its result is no longer written back.
        m_core.GetTestRoad().AbandonTestThread(*agent);
        agent->SetActive(false);
      }
    }
  }

 private:
  TTavrixCore& m_core;
};

class TSaveSettingsCommand : public TCLCommand {
 public:
  explicit TSaveSettingsCommand(TTavrixCore& core)
      : TCLCommand("save-settings", "Saves the settings"), m_core(core) {}
  void Execute(const TPtrArray<TString>&, TString, TString& output, const TString&,
               int) override {
    m_core.SaveSettings(false);
    output += "Save of settings will begin within 2 seconds\n";
  }

 private:
  TTavrixCore& m_core;
};

class TSendMailCommand : public TCLCommand {
 public:
  explicit TSendMailCommand(TTavrixCore& core)
      : TCLCommand("send-mail", "Sends the input to Zentrova (mailserver must be configured)"),
        m_core(core) {}
  void Execute(const TPtrArray<TString>&, TString input, TString& output, const TString&,
               int) override {
    TString recipient = m_core.GetInitSettings().GetDebugMailRecipient();
    recipient.Trim();
    if (recipient.IsEmpty()) {
      output += "<b>No debug mail recipient set in init.cfg</b>\n";
      return;
    }
    IActionJobBuilder* jobs = m_core.GetFactory().GetActionJobBuilder();
    if (jobs == nullptr) {
      output += "<b>Mail cannot be sent: no action thread</b>\n";
      return;
    }
    TPtrArray<TString> addresses;
    addresses.Add(recipient);
    HandToActionThread(m_core.GetActionThread(),
                       jobs->MakeMailToAddressesJob(addresses, "OVT debug output", input, 0),
                       [this](const TString& line) { m_core.LogSystemMessage(line, 0); });
    TString confirmation = m_core.GetInitSettings().GetDebugMailConfirmation();
    confirmation.Trim();
    if (confirmation.IsEmpty()) confirmation = recipient;
    output += "Mail sent to ";
    output += Escaped(confirmation);
    output += "\n";
  }

 private:
  TTavrixCore& m_core;
};

class TShowLogCommand : public TCLCommand {
 public:
  explicit TShowLogCommand(TTavrixCore& core)
      : TCLCommand("show-log",
                   "Search the xml log, show-log \"from-date\" \"to-date\" , date format "
                   "YYYY-MM-DD HH:MM:SS"),
        m_core(core) {}
  void Execute(const TPtrArray<TString>& args, TString, TString& output, const TString&,
               int) override {
    if (args.GetCount() < 4) {
      output = "<b>Wrong number of parameters</b>";
      return;
    }
    const TString from = args[0] + " " + args[1];
    const TString to = args[2] + " " + args[3];
    TXmlSystemLog::TEntryList entries;
    // On a reader of its own: logging threads never wait while it reads every file, and the
    // lines still queued are written first, so a line of the last minute is found too.
    m_core.GetSystemLog().GetLog().GetXmlLog().MakeReader()->Search(
        &entries, from.CStr(), to.CStr(), nullptr, nullptr, nullptr, nullptr);
    for (const TRefPtr<TLogEntry>& entry : entries) {
      // Entries are plain text once read back; each field is escaped here, once.
      output += TString::Formatted(
          "<hr>%s-%s-%s %s:%s:%s %s-%s-%s-%s\n%s\n", Escaped(entry->m_year).CStr(),
          Escaped(entry->m_month).CStr(), Escaped(entry->m_day).CStr(),
          Escaped(entry->m_hour).CStr(), Escaped(entry->m_minute).CStr(),
          Escaped(entry->m_second).CStr(), Escaped(entry->m_networkName).CStr(),
          Escaped(entry->m_objectAddress).CStr(), Escaped(entry->m_objectName).CStr(),
          Escaped(entry->m_agentName).CStr(), Escaped(entry->m_message).CStr());
    }
  }

 private:
  TTavrixCore& m_core;
};

class TImportObjectCommand : public TCLCommand {
 public:
  explicit TImportObjectCommand(TTavrixCore& core)
      : TCLCommand("import-object",
                   "Imports object from text file, import-object \"filename\""),
        m_core(core) {}
  void Execute(const TPtrArray<TString>& args, TString, TString& output, const TString&,
               int) override {
    if (args.GetCount() == 0) {
      output = "<b>Wrong number of parameters</b>";
      return;
    }
    TString message;
    if (!m_core.GetObjectImport().ImportObjectsFromFile(args[0], message)) {
      output = TString("<b>Cannot open file ") + Escaped(args[0]) + "</b>";
      return;
    }
    output = TString("<b>") + Escaped(message) + "</b>";
  }

 private:
  TTavrixCore& m_core;
};

class TDumpSyslogCommand : public TCLCommand {
 public:
  explicit TDumpSyslogCommand(TTavrixCore& core)
      : TCLCommand("dump-syslog",
                   "Dumps the content of the internal syslog server, dump-syslog [\"max "
                   "entries\"]"),
        m_core(core) {}
  void Execute(const TPtrArray<TString>& args, TString, TString& output, const TString&,
               int) override {
    int maximum = 0;
    if (args.GetCount() == 1) maximum = std::max(0, std::atoi(args[0].CStr()));
    if (!m_core.GetProgramSettings().IsSyslogServerOn()) {
      output = "Syslog server is not started, aborting";
      return;
    }
    TPtrArray<std::shared_ptr<const ISyslogServer::TMessage>> messages;
    if (!m_core.GetSystemLog().ReadSyslogMessages(messages, maximum)) {
      output = "Internal error, aborting";
      return;
    }
    output =
        "<table><tr class=\"textb\" bgcolor=\"#e0e0e0\"><td>Fac. code</td><td>Prio "
        "code</td><td>Time</td><td>Host</td><td>Port</td><td>Fac.</td><td>Prio</td></tr>\n";
    for (const std::shared_ptr<const ISyslogServer::TMessage>& message : messages) {
      // Any host can send these texts: every one is escaped.
      const std::time_t when = static_cast<std::time_t>(message->receiveTime);
      std::tm local{};
      localtime_r(&when, &local);
      const TString time = TString::Formatted(
          "%d-%.2d-%.2d %.2d:%.2d:%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour, local.tm_min, local.tm_sec);
      output += "<tr class=\"text\">";
      output += TString::Formatted(
          "<td>%s</td><td>%s</td><td>%s</td><td>%s</td><td>%d</td><td>%d</td><td>%d</td>",
          Escaped(message->facilityText).CStr(), Escaped(message->priorityText).CStr(),
          time.CStr(), Escaped(message->host).CStr(), static_cast<int>(message->port),
          static_cast<int>(message->facility), static_cast<int>(message->priority));
      output += "</tr>";
      output += "<tr class=\"text\">";
      output += TString::Formatted("<td colspan=7>&nbsp;&nbsp;&nbsp;&nbsp;%s</td>\n",
                                   Escaped(message->text).CStr());
      output += "</tr>";
    }
    if (messages.GetCount() == 0) {
      output += "<tr class=\"text\">";
      output += "<td colspan=7>No packets found</td>\n";
      output += "</tr>";
    }
    output += "</table>\n";
  }

 private:
  TTavrixCore& m_core;
};

class TFlushSettingsCommand : public TCLCommand {
 public:
  explicit TFlushSettingsCommand(TTavrixCore& core)
      : TCLCommand("flush-settings", "Flushes the settings to disk"), m_core(core) {}
  void Execute(const TPtrArray<TString>&, TString, TString& output, const TString&,
               int) override {
    m_core.GetSettingsFile().Flush();
    output = "Done.";
  }

 private:
  TTavrixCore& m_core;
};

class TUpdateUptimeCommand : public TCLCommand {
 public:
  explicit TUpdateUptimeCommand(TTavrixCore& core)
      : TCLCommand("update-agentuptime", "Updates uptime statistics for agents"), m_core(core) {}
  void Execute(const TPtrArray<TString>&, TString, TString& output, const TString&,
               int) override {
    const int64_t now = m_core.NowSeconds();
    const int updated = m_core.GetReportRuns().UpdateAgentUptime(now - 604800, now);
    output += TString::Formatted("Done - %d agents updated<br>", updated);
  }

 private:
  TTavrixCore& m_core;
};

class TFlushRecordManagerCommand : public TCLCommand {
 public:
  explicit TFlushRecordManagerCommand(TTavrixCore& core)
      : TCLCommand("flush-recordmgr", "Flush record manager content to disk"), m_core(core) {}
  void Execute(const TPtrArray<TString>&, TString, TString& output, const TString&,
               int) override {
    m_core.FlushStatisticsNow();
    output += "Flush done";
    output += "<br>";
  }

 private:
  TTavrixCore& m_core;
};

}  // namespace

TCLCmd::TCLCmd(TTavrixCore& core) : m_core(core) {
  m_commands.push_back(std::make_unique<TListCommand>(core));
  m_commands.push_back(std::make_unique<TGrepCommand>());
  m_commands.push_back(std::make_unique<THelpCommand>(*this));
  m_commands.push_back(std::make_unique<TStatusCommand>(core));
  m_commands.push_back(std::make_unique<TTermAgentCommand>(core));
  m_commands.push_back(std::make_unique<TSaveSettingsCommand>(core));
  m_commands.push_back(std::make_unique<TSendMailCommand>(core));
  m_commands.push_back(std::make_unique<TShowLogCommand>(core));
  m_commands.push_back(std::make_unique<TImportObjectCommand>(core));
  m_commands.push_back(std::make_unique<TDumpSyslogCommand>(core));
  m_commands.push_back(std::make_unique<TFlushSettingsCommand>(core));
  m_commands.push_back(std::make_unique<TUpdateUptimeCommand>(core));
  m_commands.push_back(std::make_unique<TFlushRecordManagerCommand>(core));
}

TCLCmd::~TCLCmd() = default;

void TCLCmd::SplitLines(const TString& text, TPtrArray<TString>& lines) {
  const std::string_view view = text.View();
  std::size_t start = 0;
  while (start <= view.size()) {
    const std::size_t end = view.find_first_of("\r\n", start);
    const std::size_t stop = end == std::string_view::npos ? view.size() : end;
    if (stop > start) lines.Add(TString(view.substr(start, stop - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

void TCLCmd::Parse(const TString& commandLine, const TString& login, int reserved,
                   TResultLines& lines) {
  TString trimmed = commandLine;
  trimmed.Trim();
  TPtrArray<TString> segments;
  trimmed.MakeTokenList(&segments, "|><");

  TString running;
  TString error;
  for (const TString& segment : segments) {
    TPtrArray<TString> words;
    segment.MakeTokenList(&words, " ");
    if (words.GetCount() == 0) continue;
    TString name = words[0];
    name.MakeLower();
    words.RemoveAt(0);
    TCLCommand* command = nullptr;
    for (const std::unique_ptr<TCLCommand>& candidate : m_commands) {
      if (candidate->GetName() == name) {
        command = candidate.get();
        break;
      }
    }
    if (command == nullptr) {
      error = TString("<b>Command ") + HtmlEscape(name.View()) + " not recognized</b>";
      continue;
    }
    TString output;
    try {
      command->Execute(words, running, output, login, reserved);
      running = output;
    } catch (...) {
      m_core.GetSystemLog().LogCaughtException("a debug command");
      running = kExceptionText;
    }
  }

  lines.Add(TResultLine{TString("> ") + commandLine, false});
  TPtrArray<TString> outputLines;
  SplitLines(running, outputLines);
  for (const TString& line : outputLines) lines.Add(TResultLine{line, true});
  lines.Add(TResultLine{"<hr>", true});
  if (!error.IsEmpty()) lines.Add(TResultLine{error, true});
  lines.Add(TResultLine{kBanner, true});
  lines.Add(TResultLine{"<br>", true});
}

}  // namespace ov
