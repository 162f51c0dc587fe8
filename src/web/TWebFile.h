// TWebFile: one file entry of the web file store (a template, a picture, a document, a
// generated report page or chart). Reference-counted: the directory that holds it and every
// caller that resolved it share it. The bytes are held as an immutable snapshot that is
// swapped whole, so a reader that took GetContent() keeps valid bytes even when another
// thread replaces the data meanwhile; Lock() is kept for the entries that ask for it (flag
// bit 0) so that loading on demand and replacing stay one at a time. Thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class TFile;

class TWebFile : public TRefCounted {
 public:
  // Flag bit 0: a user of the data takes the entry's lock while it uses the data.
  static constexpr std::uint32_t kFlagLocked = 1;
  // Flag bit 1: the data lives in a disk file and is loaded on demand.
  static constexpr std::uint32_t kFlagOnDisk = 2;
  // A disk file of this many bytes or more is not loaded.
  static constexpr std::int64_t kMaxDiskFileSize = 1048576;

  explicit TWebFile(const TString& name, std::uint32_t offset = 0, std::uint32_t size = 0,
                    std::uint32_t flags = 0);

  const TString& GetName() const { return m_name; }
  std::uint32_t GetOffset() const { return m_offset; }
  std::uint32_t GetSize() const;
  std::uint32_t GetFlags() const { return m_flags; }
  void SetFlags(std::uint32_t flags) { m_flags = flags; }
  const TString& GetDiskPath() const { return m_diskPath; }
  void SetDiskPath(const TString& path) { m_diskPath = path; }

  // The bytes while they are in memory (null when there are none). The text stays valid as
  // long as the returned holder lives; it is followed by a zero byte, so a template can be
  // used as text.
  std::shared_ptr<const std::string> GetContent() const;
  bool HasData() const { return GetContent() != nullptr; }

  // Replaces the data with n zero bytes (size becomes n) and stamps the last use; false when
  // there is no memory for them.
  bool AllocateData(std::uint32_t n);
  // Replaces the data with a copy of the bytes; false when there is no memory for them.
  bool SetData(const void* bytes, std::uint32_t n);
  // Drops the data; the size becomes 0.
  void FreeData();

  // Reads size bytes at the entry's offset from www.dat, opened (enciphered) by the caller.
  // A range that does not lie inside the file gives false and leaves the entry without data.
  bool ReadFileData(TFile* wwwDat, std::int64_t wwwDatLength);
  // Loads the whole disk file (plain) when it is shorter than kMaxDiskFileSize; a larger file
  // is not loaded and the entry keeps no data. An unreadable file gives false.
  bool LoadFromDisk();

  // The entry's lock (a semaphore of one). Lock waits at most the time-out.
  bool Lock(std::chrono::milliseconds timeout);
  void Lock();
  void Unlock();

  // Last use in seconds since 1970; every reader and loader stamps it.
  void Touch();
  std::int64_t GetLastUse() const { return m_lastUse.load(std::memory_order_relaxed); }

  // Holds the entry's lock for a scope when the entry asks for it (flag bit 0), without a
  // time-out, as page rendering and static-file replies do.
  class TScopedUse {
   public:
    explicit TScopedUse(TWebFile* file);
    ~TScopedUse();
    TScopedUse(const TScopedUse&) = delete;
    TScopedUse& operator=(const TScopedUse&) = delete;

   private:
    TWebFile* m_file;
  };

 private:
  void Publish(std::shared_ptr<const std::string> content);

  TString m_name;
  std::uint32_t m_offset;
  std::uint32_t m_flags;
  TString m_diskPath;
  std::atomic<std::uint32_t> m_size;
  mutable std::mutex m_contentMutex;
  std::shared_ptr<const std::string> m_content;
  std::timed_mutex m_lock;
  std::atomic<std::int64_t> m_lastUse{0};
};

}  // namespace ov
