#include "platform/EventStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ov::platform {

namespace {

std::string LogPath(const std::string& folder, const std::string& log) {
  return folder + "/" + log + ".evt";
}

void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

void PutText(std::string& out, const std::string& text) {
  PutU32(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

bool GetU32(const std::string& in, size_t* pos, std::uint32_t* value) {
  if (in.size() - *pos < 4) {
    return false;
  }
  *value = 0;
  for (int i = 0; i < 4; ++i) {
    *value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[*pos + i])) << (8 * i);
  }
  *pos += 4;
  return true;
}

bool GetText(const std::string& in, size_t* pos, std::string* text) {
  std::uint32_t length = 0;
  if (!GetU32(in, pos, &length) || in.size() - *pos < length) {
    return false;
  }
  text->assign(in, *pos, length);
  *pos += length;
  return true;
}

std::string Encode(const EventRecord& r) {
  std::string out;
  PutU32(out, r.recordNumber);
  PutU32(out, static_cast<std::uint32_t>(static_cast<std::uint64_t>(r.timeWritten) & 0xFFFFFFFF));
  PutU32(out, static_cast<std::uint32_t>(static_cast<std::uint64_t>(r.timeWritten) >> 32));
  PutU32(out, r.eventType);
  PutU32(out, r.eventId);
  PutU32(out, r.category);
  PutText(out, r.source);
  PutText(out, r.computer);
  PutText(out, r.user);
  PutText(out, r.message);
  return out;
}

// The records of a file's content, oldest first, up to the first incomplete one.
std::vector<EventRecord> Decode(const std::string& in) {
  std::vector<EventRecord> records;
  size_t pos = 0;
  while (pos < in.size()) {
    EventRecord r;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    if (!GetU32(in, &pos, &r.recordNumber) || !GetU32(in, &pos, &low) ||
        !GetU32(in, &pos, &high) || !GetU32(in, &pos, &r.eventType) ||
        !GetU32(in, &pos, &r.eventId) || !GetU32(in, &pos, &r.category) ||
        !GetText(in, &pos, &r.source) || !GetText(in, &pos, &r.computer) ||
        !GetText(in, &pos, &r.user) || !GetText(in, &pos, &r.message)) {
      break;
    }
    r.timeWritten = static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
    records.push_back(std::move(r));
  }
  return records;
}

// The open, locked log file; closed (and unlocked) when it goes.
class LockedLog {
 public:
  LockedLog(const std::string& path, bool create) : m_path(path) {
    m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (m_fd < 0) {
      m_error = errno == ENOENT && !create ? Error() : Error::FromErrno("open", path, errno);
      return;
    }
    if (::flock(m_fd, LOCK_EX) != 0) {
      m_error = Error::FromErrno("flock", path, errno);
    }
  }
  ~LockedLog() {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
  }
  LockedLog(const LockedLog&) = delete;
  LockedLog& operator=(const LockedLog&) = delete;

  const Error& GetError() const { return m_error; }
  bool IsOpen() const { return m_fd >= 0 && !m_error; }

  Error ReadAll(std::string* content) {
    content->clear();
    if (::lseek(m_fd, 0, SEEK_SET) < 0) {
      return Error::FromErrno("lseek", m_path, errno);
    }
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(m_fd, buffer, sizeof(buffer));
      if (n < 0) {
        if (errno == EINTR) {
          continue;
        }
        return Error::FromErrno("read", m_path, errno);
      }
      if (n == 0) {
        return Error();
      }
      content->append(buffer, static_cast<size_t>(n));
    }
  }

  Error ReplaceAll(const std::string& content) {
    if (::ftruncate(m_fd, 0) != 0) {
      return Error::FromErrno("ftruncate", m_path, errno);
    }
    size_t done = 0;
    while (done < content.size()) {
      const ssize_t n = ::pwrite(m_fd, content.data() + done, content.size() - done,
                                 static_cast<off_t>(done));
      if (n < 0) {
        if (errno == EINTR) {
          continue;
        }
        return Error::FromErrno("write", m_path, errno);
      }
      done += static_cast<size_t>(n);
    }
    return Error();
  }

 private:
  std::string m_path;
  int m_fd = -1;
  Error m_error;
};

Error BadName(const std::string& log) {
  return Error(EINVAL, "invalid event log name " + log);
}

// The records of the open, locked log, oldest first.
Error LoadRecords(LockedLog& file, std::vector<EventRecord>* records) {
  if (!file.IsOpen()) {
    records->clear();
    return file.GetError();
  }
  std::string content;
  if (Error e = file.ReadAll(&content)) {
    return e;
  }
  *records = Decode(content);
  return Error();
}

}  // namespace

bool IsValidEventLogName(const std::string& log) {
  if (log.empty() || log.size() > 255) {
    return false;
  }
  for (const char c : log) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == ' ' || c == '-' || c == '_';
    if (!ok) {
      return false;
    }
  }
  return true;
}

Error AppendEventRecord(const std::string& folder, const std::string& log, EventRecord* record) {
  if (!IsValidEventLogName(log)) {
    return BadName(log);
  }
  ::mkdir(folder.c_str(), 0700);
  LockedLog file(LogPath(folder, log), true);
  std::vector<EventRecord> records;
  if (!file.IsOpen()) {
    return file.GetError();
  }
  if (Error e = LoadRecords(file, &records)) {
    return e;
  }
  record->recordNumber = records.empty() ? 1 : records.back().recordNumber + 1;
  std::string added = Encode(*record);
  if (added.size() > kMaxLogBytes) {
    return Error(EMSGSIZE, "event record larger than the log " + log);
  }
  // Re-encode what stays, dropping the oldest records until the new one fits.
  std::vector<std::string> encoded;
  encoded.reserve(records.size());
  std::uint64_t total = added.size();
  for (const EventRecord& r : records) {
    encoded.push_back(Encode(r));
    total += encoded.back().size();
  }
  size_t first = 0;
  while (total > kMaxLogBytes && first < encoded.size()) {
    total -= encoded[first].size();
    ++first;
  }
  std::string out;
  out.reserve(total);
  for (size_t i = first; i < encoded.size(); ++i) {
    out += encoded[i];
  }
  out += added;
  return file.ReplaceAll(out);
}

bool EventLogExists(const std::string& folder, const std::string& log) {
  if (!IsValidEventLogName(log)) {
    return false;
  }
  struct stat st {};
  return stat(LogPath(folder, log).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Error ReadEventRecords(const std::string& folder, const std::string& log,
                       std::vector<EventRecord>* newestFirst) {
  newestFirst->clear();
  if (!IsValidEventLogName(log)) {
    return BadName(log);
  }
  LockedLog file(LogPath(folder, log), false);
  std::vector<EventRecord> records;
  if (Error e = LoadRecords(file, &records)) {
    return e;
  }
  newestFirst->assign(std::make_move_iterator(records.rbegin()),
                      std::make_move_iterator(records.rend()));
  return Error();
}

Error GetEventLogRange(const std::string& folder, const std::string& log,
                       std::uint32_t* oldest, std::uint32_t* count) {
  std::vector<EventRecord> records;
  *oldest = 0;
  *count = 0;
  if (Error e = ReadEventRecords(folder, log, &records)) {
    return e;
  }
  if (!records.empty()) {
    *oldest = records.back().recordNumber;
    *count = static_cast<std::uint32_t>(records.size());
  }
  return Error();
}

std::string EventLogBackupPath(const std::string& folder, const std::string& backupName) {
  const std::size_t slash = backupName.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? backupName : backupName.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") {
    return std::string();
  }
  return folder + "/" + base;
}

namespace {

// Writes content to a new file; refuses an existing one.
Error WriteNewFile(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return Error::FromErrno("open", path, errno);
  }
  size_t done = 0;
  Error error;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      error = Error::FromErrno("write", path, errno);
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (!error && ::fsync(fd) != 0) {
    error = Error::FromErrno("fsync", path, errno);
  }
  ::close(fd);
  if (error) {
    ::unlink(path.c_str());
  }
  return error;
}

}  // namespace

Error ClearEventLog(const std::string& folder, const std::string& log,
                    const std::string& backupName) {
  if (!IsValidEventLogName(log)) {
    return BadName(log);
  }
  std::string backupPath;
  if (!backupName.empty()) {
    backupPath = EventLogBackupPath(folder, backupName);
    if (backupPath.empty()) {
      return Error(EINVAL, "invalid backup file name " + backupName);
    }
  }
  LockedLog file(LogPath(folder, log), false);
  if (!file.IsOpen()) {
    // A standard log that was never written has no file yet: nothing to clear, but a backup
    // asked for is still made (empty).
    if (file.GetError() || backupPath.empty()) {
      return file.GetError();
    }
    return WriteNewFile(backupPath, std::string());
  }
  if (!backupPath.empty()) {
    std::string content;
    if (Error e = file.ReadAll(&content)) {
      return e;
    }
    if (Error e = WriteNewFile(backupPath, content)) {
      return e;
    }
  }
  return file.ReplaceAll(std::string());
}

}  // namespace ov::platform
