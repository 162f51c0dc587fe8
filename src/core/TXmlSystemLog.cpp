#include "core/TXmlSystemLog.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "core/TSemaphoreGuard.h"
#include "foundation/Escaping.h"
#include "foundation/TTime.h"

namespace ov {

namespace {

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
    "<?xml-stylesheet type=\"text/xsl\" href=\"systemlog.xsl\"?>\r\n"
    "<TAVRIXLOG>\r\n";

// A file larger than this is not read by a search (a rotated file is about 10 MiB).
constexpr int64_t kMaxReadSize = int64_t{256} << 20;

// A local time value from calendar fields (month 1-12); nullopt when they make none.
std::optional<std::time_t> MakeLocalTime(long year, long month, long day, long hour, long minute,
                                         long second) {
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 61) {
    return std::nullopt;
  }
  TTime time(0);
  if (!time.SetDateTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                        static_cast<int>(hour), static_cast<int>(minute),
                        static_cast<int>(second))) {
    return std::nullopt;
  }
  return static_cast<std::time_t>(time.GetValue());
}

// A decimal number of at most 9 digits, nothing else.
std::optional<long> ParseNumber(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Splits text at any of the delimiter characters; empty pieces are dropped.
std::vector<std::string_view> Split(std::string_view text, std::string_view delimiters) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of(delimiters, start);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    if (stop > start) pieces.push_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return pieces;
}

// "YYYY-MM-DD HH:MM:SS" (any of ':', '-' and blank between the six numbers).
std::optional<std::time_t> ParseTimeText(const char* text) {
  if (text == nullptr) return std::nullopt;
  const std::vector<std::string_view> tokens = Split(text, ":- ");
  if (tokens.size() != 6) return std::nullopt;
  long values[6];
  for (size_t i = 0; i < 6; ++i) {
    const std::optional<long> value = ParseNumber(tokens[i]);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  return MakeLocalTime(values[0], values[1], values[2], values[3], values[4], values[5]);
}

// The time an item is compared by: its date and hour, minutes and seconds as zero.
std::optional<std::time_t> ItemTime(const TLogEntry& entry) {
  const auto year = ParseNumber(entry.m_year.View());
  const auto month = ParseNumber(entry.m_month.View());
  const auto day = ParseNumber(entry.m_day.View());
  const auto hour = ParseNumber(entry.m_hour.View());
  if (!year || !month || !day || !hour) return std::nullopt;
  return MakeLocalTime(*year, *month, *day, *hour, 0, 0);
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Builds an entry from the lines of one LOGITEM element.
TRefPtr<TLogEntry> ParseItem(const std::vector<std::string_view>& lines, size_t first,
                             size_t last) {
  TRefPtr<TLogEntry> entry(new TLogEntry());
  TLogEntry& e = *entry.Get();
  static const struct {
    std::string_view name;
    TString TLogEntry::*field;
  } kTextElements[] = {
      {"YEAR", &TLogEntry::m_year},
      {"MONTH", &TLogEntry::m_month},
      {"DAY", &TLogEntry::m_day},
      {"HOUR", &TLogEntry::m_hour},
      {"MINUTE", &TLogEntry::m_minute},
      {"SECOND", &TLogEntry::m_second},
      {"OBJECTNAME", &TLogEntry::m_objectName},
      {"AGENTNAME", &TLogEntry::m_agentName},
      {"OBJECTDESTINATION", &TLogEntry::m_objectAddress},
      {"NETWORK", &TLogEntry::m_networkName},
  };
  bool inMessage = false;
  bool messageHasText = false;
  std::string message;
  for (size_t line = first; line < last; ++line) {
    // Lines are not trimmed: blanks at either end of a message line are part of the message
    // (command output is indented); only element names are matched trimmed.
    const std::vector<std::string_view> tokens = Split(lines[line], "<>");
    if (inMessage && messageHasText) message.push_back('\n');
    for (size_t i = 0; i < tokens.size(); ++i) {
      const std::string_view token = tokens[i];
      const std::string_view name = Trimmed(token);
      if (inMessage) {
        if (name == "/MESSAGE") {
          inMessage = false;
          e.m_message = DecodeLogText(message);
        } else {
          message.append(token);
          messageHasText = true;
        }
        continue;
      }
      if (name == "MESSAGE") {
        inMessage = true;
        messageHasText = false;
        message.clear();
        continue;
      }
      const bool hasValue = i + 1 < tokens.size() && tokens[i + 1].front() != '/';
      bool known = false;
      for (const auto& element : kTextElements) {
        if (name == element.name) {
          known = true;
          if (hasValue) e.*element.field = DecodeLogText(tokens[i + 1]);
          break;
        }
      }
      if (!known && (name == "OBJECTID" || name == "AGENTID")) {
        known = true;
        if (hasValue) {
          const std::optional<long> id = ParseNumber(tokens[i + 1]);
          (name == "OBJECTID" ? e.m_objectId : e.m_agentId) = id ? static_cast<int32_t>(*id) : 0;
        }
      }
      if (known && hasValue) i += 2;  // the value and the closing tag
    }
  }
  if (inMessage) e.m_message = DecodeLogText(message);
  return entry;
}

}  // namespace

TXmlSystemLog::TXmlSystemLog(int flushInterval, TString logDirectory, const platform::Clock& clock)
    : m_flushInterval(flushInterval), m_directory(logDirectory.Str()), m_clock(&clock) {
  if (m_directory.empty() || m_directory.back() != '/') m_directory.push_back('/');
}

TXmlSystemLog::~TXmlSystemLog() = default;

std::time_t TXmlSystemLog::Now() const {
  return std::chrono::system_clock::to_time_t(m_clock.load()->SystemNow());
}

TRefPtr<TLogEntry> TXmlSystemLog::MakeStampedEntry(const TLogEntry& source, std::time_t now) const {
  TRefPtr<TLogEntry> entry(new TLogEntry());
  TLogEntry& e = *entry.Get();
  e.m_objectId = source.m_objectId;
  e.m_agentId = source.m_agentId;
  e.m_networkName = source.m_networkName;
  e.m_objectAddress = source.m_objectAddress;
  e.m_objectName = source.m_objectName;
  e.m_agentName = source.m_agentName;
  e.m_message = source.m_message;
  e.m_operatorGroupId = source.m_operatorGroupId;
  e.m_kind = source.m_kind;
  const TTime time(now);
  e.m_year.Format("%d", time.GetYear() + 1900);
  e.m_month.Format("%02d", time.GetMonth() + 1);
  e.m_day.Format("%02d", time.GetDay());
  e.m_hour.Format("%02d", time.GetHour());
  e.m_minute.Format("%02d", time.GetMinute());
  e.m_second.Format("%02d", time.GetSecond());
  return entry;
}

void TXmlSystemLog::Add(const TLogEntry& entry) {
  TSemaphoreGuard lock(m_lock, m_lockTimeout);
  if (!lock.IsHeld()) return;
  TRefPtr<TLogEntry> stamped = MakeStampedEntry(entry, Now());
  m_pending.push_back(stamped);
  // An unwritable disk must not grow memory without end: keep the newest lines.
  while (m_pending.size() > m_pendingLimit) {
    m_pending.pop_front();
    ++m_droppedCount;
  }
  m_recent.Add(stamped);
  if (m_recent.GetCount() > kRecentEntries) m_recent.RemoveAt(0);
}

size_t TXmlSystemLog::GetPendingCount() {
  TSemaphoreGuard lock(m_lock);
  return m_pending.size();
}

void TXmlSystemLog::Flush(bool force) {
  const std::time_t now = Now();
  if (!force) {
    const std::time_t last = m_lastFlushTime.load();
    if (last == 0) {  // the first request after start-up only starts the interval
      m_lastFlushTime.store(now);
      return;
    }
    if (now <= last + m_flushInterval) return;
  }
  TSemaphoreGuard lock(m_lock, m_lockTimeout);
  if (lock.IsHeld()) {
    WritePendingLocked(now);
    RotateIfLargeLocked(now);
  }
  // A flush whose lock wait timed out counts as an attempt.
  m_lastFlushTime.store(now);
}

namespace {

std::string FormatEntry(const TLogEntry& e) {
  const auto esc = [](const TString& text) { return EscapeLogText(text.View()).Str(); };
  const auto id = [](int32_t value) { return value != 0 ? std::to_string(value) : std::string(); };
  std::string out;
  out.reserve(400 + e.m_message.GetLength());
  out += "\t<LOGITEM>\r\n\t\t<TIME><YEAR>";
  out += esc(e.m_year);
  out += "</YEAR><MONTH>";
  out += esc(e.m_month);
  out += "</MONTH><DAY>";
  out += esc(e.m_day);
  out += "</DAY><HOUR>";
  out += esc(e.m_hour);
  out += "</HOUR><MINUTE>";
  out += esc(e.m_minute);
  out += "</MINUTE><SECOND>";
  out += esc(e.m_second);
  out += "</SECOND></TIME>\r\n\t\t<NETWORK>";
  out += esc(e.m_networkName);
  out += "</NETWORK>\r\n\t\t<OBJECTNAME>";
  out += esc(e.m_objectName);
  out += "</OBJECTNAME>\r\n\t\t<OBJECTID>";
  out += id(e.m_objectId);
  out += "</OBJECTID>\r\n\t\t<OBJECTDESTINATION>";
  out += esc(e.m_objectAddress);
  out += "</OBJECTDESTINATION>\r\n\t\t<AGENTNAME>";
  out += esc(e.m_agentName);
  out += "</AGENTNAME>\r\n\t\t<AGENTID>";
  out += id(e.m_agentId);
  out += "</AGENTID>\r\n\t\t<MESSAGE>";
  out += esc(e.m_message);
  out += "</MESSAGE>\r\n\t</LOGITEM>\r\n";
  return out;
}

// True when the file's last bytes are the closing root line.
bool EndsWithClosingLine(platform::FileSystem& fileSystem, platform::File& file,
                         std::int64_t size) {
  const std::string_view closing = TXmlSystemLog::kClosingLine;
  if (size < static_cast<std::int64_t>(closing.size())) return false;
  char tail[16];
  std::size_t got = 0;
  if (fileSystem.ReadAt(file, tail, closing.size(),
                        size - static_cast<std::int64_t>(closing.size()), got)) {
    return false;
  }
  return got == closing.size() && std::string_view(tail, closing.size()) == closing;
}

platform::Error OpenLogFile(platform::FileSystem& fileSystem, const std::string& path,
                            platform::File& file) {
  return fileSystem.Open(path, O_RDWR | O_CREAT, 0644, false, file);
}

// The bytes at offset, each block first cleared with the file system.
platform::Error WriteAt(platform::FileSystem& fileSystem, platform::File& file,
                        std::string_view data, std::int64_t offset) {
  if (platform::Error e = fileSystem.CheckWrite(file.GetPath(), data.size())) return e;
  return fileSystem.WriteAt(file, data.data(), data.size(), offset);
}

}  // namespace

void TXmlSystemLog::WritePendingLocked(std::time_t now) {
  platform::FileSystem& fileSystem = *m_fileSystem;
  // The folder alone, never its parents: a root folder that is gone stays gone.
  (void)fileSystem.MakeDirectory(m_directory, 0755);
  const std::string path = m_directory + kFileName;

  platform::File file;
  if (platform::Error e = OpenLogFile(fileSystem, path, file)) {
    if (!m_writeFailing)
      std::fprintf(stderr, "Cannot open the system log %s: %s\n", path.c_str(),
                   std::strerror(e.Code()));
    m_writeFailing = true;
    return;
  }
  std::int64_t size = 0;
  std::int64_t offset = 0;
  bool needsHeader = false;
  if (fileSystem.GetLength(file, size)) {
    (void)fileSystem.Close(file);
    m_writeFailing = true;
    return;
  }
  if (size == 0) {
    needsHeader = true;
  } else if (EndsWithClosingLine(fileSystem, file, size)) {
    // Append over the closing root line.
    offset = size - static_cast<std::int64_t>(kClosingLine.size());
  } else {
    // Left broken by a crash or a full disk: writing into it would keep it broken, so it is
    // kept aside under its dated name and a new file is started.
    (void)fileSystem.Close(file);
    if (!MoveToDatedName(path, now)) {
      if (!m_writeFailing)
        std::fprintf(stderr, "Cannot move the damaged system log %s aside\n", path.c_str());
      m_writeFailing = true;
      return;
    }
    if (OpenLogFile(fileSystem, path, file)) {
      m_writeFailing = true;
      return;
    }
    needsHeader = true;
  }

  std::string chunk;
  if (needsHeader) chunk.append(kHeader);
  TRefPtr<TLogEntry> droppedNotice;
  if (m_droppedCount > 0) {
    TLogEntry notice;
    notice.m_message.Format(
        "%llu log lines were dropped because the system log could not be written",
        static_cast<unsigned long long>(m_droppedCount));
    droppedNotice = MakeStampedEntry(notice, now);
    chunk += FormatEntry(*droppedNotice.Get());
  }
  for (const TRefPtr<TLogEntry>& entry : m_pending) chunk += FormatEntry(*entry.Get());
  chunk.append(kClosingLine);

  if (platform::Error e = WriteAt(fileSystem, file, chunk, offset)) {
    // Take back what was written, so the file stays well-formed and no line is written twice
    // when the queued lines go out with a later flush.
    bool restored = !fileSystem.Truncate(file, offset);
    if (restored && offset > 0) restored = !WriteAt(fileSystem, file, kClosingLine, offset);
    (void)fileSystem.Close(file);
    if (!m_writeFailing) {
      std::fprintf(stderr, "Cannot write the system log %s: %s%s\n", path.c_str(),
                   std::strerror(e.Code()), restored ? "" : " (file left damaged)");
    }
    m_writeFailing = true;
    return;
  }
  (void)fileSystem.Close(file);
  m_pending.clear();
  if (droppedNotice.Get() != nullptr) {
    m_droppedCount = 0;
    m_recent.Add(droppedNotice);
    if (m_recent.GetCount() > kRecentEntries) m_recent.RemoveAt(0);
  }
  m_writeFailing = false;
}

void TXmlSystemLog::RotateIfLargeLocked(std::time_t now) {
  const std::string path = m_directory + kFileName;
  platform::FileInfo info;
  if (m_fileSystem->GetInfo(path, info)) return;
  if (info.size > static_cast<std::uint64_t>(m_rotateSize)) MoveToDatedName(path, now);
}

bool TXmlSystemLog::MoveToDatedName(const std::string& path, std::time_t now) {
  const TTime time(now);
  const TString stamp =
      TString::Formatted("%d%02d%02d_%02d%02d%02d", time.GetYear() + 1900, time.GetMonth() + 1,
                         time.GetDay(), time.GetHour(), time.GetMinute(), time.GetSecond());
  // Two moves within one second (a damaged file, then a large one) get a counter suffix
  // rather than overwriting the first.
  for (int attempt = 1; attempt < 1000; ++attempt) {
    std::string target = m_directory + "systemlog_" + stamp.Str();
    if (attempt > 1) target += "_" + std::to_string(attempt);
    target += ".xml";
    const platform::Error moved = m_fileSystem->RenameNoReplace(path, target);
    if (moved.Code() == EEXIST) continue;
    return !moved;
  }
  return false;
}

std::vector<std::string> TXmlSystemLog::ListLogFiles() const {
  struct TNamedFile {
    int order;          // 0 other files, 1 rotated files, 2 the current file
    std::string stamp;  // date and time of a rotated file, "YYYYMMDD_HHMMSS"
    long counter;       // suffix of a rotated file moved twice in one second
    std::string name;
  };
  std::vector<TNamedFile> files;
  std::vector<std::string> names;
  (void)m_fileSystem->ListDirectory(m_directory, names);
  for (const std::string& name : names) {
    platform::FileInfo info;
    if (m_fileSystem->GetInfo(m_directory + name, info) || !info.regular) continue;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
    TNamedFile file{0, std::string(), 0, name};
    const std::string_view stem(name.data(), name.size() - 4);
    if (name == kFileName) {
      file.order = 2;
    } else if (stem.size() >= 25 && stem.substr(0, 10) == "systemlog_" && stem[18] == '_' &&
               ParseNumber(stem.substr(10, 8)) && ParseNumber(stem.substr(19, 6))) {
      const std::string_view rest = stem.substr(25);
      std::optional<long> counter = 1;
      if (!rest.empty()) counter = rest[0] == '_' ? ParseNumber(rest.substr(1)) : std::nullopt;
      if (counter) {
        file.order = 1;
        file.stamp = std::string(stem.substr(10, 15));
        file.counter = *counter;
      }
    }
    files.push_back(std::move(file));
  }
  std::sort(files.begin(), files.end(), [](const TNamedFile& a, const TNamedFile& b) {
    return std::tie(a.order, a.stamp, a.counter, a.name) <
           std::tie(b.order, b.stamp, b.counter, b.name);
  });
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const TNamedFile& file : files) paths.push_back(m_directory + file.name);
  return paths;
}

namespace {

// The whole file, or nullopt when it cannot be read or is too large.
std::optional<std::string> ReadWholeFile(platform::FileSystem& fileSystem,
                                         const std::string& path) {
  platform::File file;
  if (fileSystem.Open(path, O_RDONLY, 0, false, file)) return std::nullopt;
  std::int64_t size = 0;
  if (fileSystem.GetLength(file, size) || size > kMaxReadSize) return std::nullopt;
  std::string text;
  text.resize(static_cast<size_t>(size));
  // A file that shrank (rotated while read) gives what was read.
  std::size_t done = 0;
  (void)fileSystem.ReadAt(file, text.data(), text.size(), 0, done);
  (void)fileSystem.Close(file);
  text.resize(done);
  return text;
}

}  // namespace

void TXmlSystemLog::ParseLogText(std::string_view text, const std::time_t* from,
                                 const std::time_t* to, std::vector<TRefPtr<TLogEntry>>* out) {
  const std::vector<std::string_view> lines = Split(text, "\t\r\n");
  // Each item runs from a line containing "LOGITEM" up to and including the next line
  // containing "/LOGITEM"; a file that ends inside an item ends it with its last line.
  std::vector<std::pair<size_t, size_t>> items;
  for (size_t i = 0; i < lines.size();) {
    if (lines[i].find("LOGITEM") == std::string_view::npos) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < lines.size() && lines[end].find("/LOGITEM") == std::string_view::npos) ++end;
    if (end < lines.size()) ++end;
    items.emplace_back(i, end);
    i = end;
  }
  if (items.empty()) return;

  std::vector<TRefPtr<TLogEntry>> parsed(items.size());
  const auto parse = [&](size_t index) -> TLogEntry& {
    if (parsed[index].Get() == nullptr) {
      parsed[index] = ParseItem(lines, items[index].first, items[index].second);
    }
    return *parsed[index].Get();
  };

  // A file whose dated items all lie outside the range is passed over; only its first and
  // last dated items are looked at.
  if (from != nullptr && to != nullptr && items.size() > 2) {
    std::optional<std::time_t> first;
    std::optional<std::time_t> last;
    size_t firstIndex = 0;
    for (; firstIndex < items.size() && !first; ++firstIndex) {
      if (!parse(firstIndex).m_year.IsEmpty()) first = ItemTime(*parsed[firstIndex].Get());
    }
    for (size_t i = items.size(); i > firstIndex && !last; --i) {
      if (!parse(i - 1).m_year.IsEmpty()) last = ItemTime(*parsed[i - 1].Get());
    }
    if (first && last && ((*first < *from && *last < *from) || (*first > *to && *last > *to))) {
      return;
    }
  }
  for (size_t i = 0; i < items.size(); ++i) {
    parse(i);
    out->push_back(std::move(parsed[i]));
  }
}

namespace {

// The search's text test: no text, an empty field, or the field containing the text.
bool FieldPasses(const TString& field, const char* text) {
  return text == nullptr || field.IsEmpty() || field.View().find(text) != std::string_view::npos;
}

bool Contains(const TString& field, const char* text) {
  return field.View().find(text) != std::string_view::npos;
}

// Item times repeat from item to item; composing one is slow enough to remember the last.
class TItemTimeCache {
 public:
  std::optional<std::time_t> Get(const TLogEntry& e) {
    std::string key =
        e.m_year.Str() + '-' + e.m_month.Str() + '-' + e.m_day.Str() + ' ' + e.m_hour.Str();
    if (key != m_key) {
      m_key = std::move(key);
      m_value = ItemTime(e);
    }
    return m_value;
  }

 private:
  std::string m_key = "\n";
  std::optional<std::time_t> m_value;
};

}  // namespace

std::unique_ptr<TXmlSystemLog> TXmlSystemLog::MakeReader() {
  auto reader = std::make_unique<TXmlSystemLog>(m_flushInterval, GetLogDirectory(), *m_clock.load());
  reader->m_fileSystem = m_fileSystem;
  reader->m_lockTimeout = m_lockTimeout;
  reader->m_writer = this;
  return reader;
}

bool TXmlSystemLog::SearchItems(TEntryList* list, const char* fromText, const char* toText,
                                const std::function<bool(const TLogEntry&)>& matches,
                                TSearchScope* scope) {
  const std::optional<std::time_t> from = ParseTimeText(fromText);
  const std::optional<std::time_t> to = ParseTimeText(toText);
  if (!from || !to) return false;
  if (m_writer != nullptr) m_writer->Flush(true);
  TSemaphoreGuard lock(m_lock, m_lockTimeout);
  if (!lock.IsHeld()) return false;
  TSearchScope defaults;
  TSearchScope& limits = scope != nullptr ? *scope : defaults;
  limits.matchCount = 0;
  // The files come oldest first and each file in time order, so the newest matches are the
  // last ones: a window of them is kept while one file at a time is parsed.
  std::deque<TRefPtr<TLogEntry>> kept;
  TItemTimeCache times;
  for (const std::string& path : ListLogFiles()) {
    const std::optional<std::string> text = ReadWholeFile(*m_fileSystem, path);
    if (!text) continue;  // a file that cannot be read is passed over
    std::vector<TRefPtr<TLogEntry>> items;
    ParseLogText(*text, &*from, &*to, &items);
    for (TRefPtr<TLogEntry>& item : items) {
      const std::optional<std::time_t> when = times.Get(*item);
      if (!when || *when < *from || *when > *to) continue;
      if (limits.objectIds != nullptr && (item->m_objectId == 0 ||
                                          limits.objectIds->count(item->m_objectId) == 0)) {
        continue;
      }
      if (!matches(*item)) continue;
      ++limits.matchCount;
      kept.push_back(std::move(item));
      if (kept.size() > limits.maxMatches) kept.pop_front();
    }
  }
  for (TRefPtr<TLogEntry>& item : kept) list->Add(item);
  return true;
}

bool TXmlSystemLog::Search(TEntryList* list, const char* fromText, const char* toText,
                           const char* messageText, const char* agentText, const char* objectText,
                           const char* networkText, TSearchScope* scope) {
  return SearchItems(
      list, fromText, toText,
      [&](const TLogEntry& e) {
        return FieldPasses(e.m_message, messageText) && FieldPasses(e.m_networkName, networkText) &&
               FieldPasses(e.m_objectName, objectText) && FieldPasses(e.m_agentName, agentText);
      },
      scope);
}

bool TXmlSystemLog::SearchByObject(TEntryList* list, const char* fromText, const char* toText,
                                   const char* text, int32_t agentId, int32_t objectId,
                                   TSearchScope* scope) {
  if (text == nullptr) text = "";
  return SearchItems(
      list, fromText, toText,
      [&](const TLogEntry& e) {
        if (*text != '\0' && !Contains(e.m_objectAddress, text) && !Contains(e.m_agentName, text) &&
            !Contains(e.m_message, text) && !Contains(e.m_objectName, text)) {
          return false;
        }
        return (objectId == 0 || e.m_objectId == objectId) &&
               (agentId == 0 || e.m_agentId == agentId);
      },
      scope);
}

}  // namespace ov
