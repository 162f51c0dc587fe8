// The program's one door to files: open files with positioned reads, writes and fsync, durable
// whole-file writes, fsync of folders, atomic renames, hard links, removals, folders and file
// information. The methods are virtual so that a test can hand a writer a file system that
// fails or stops at a chosen operation; FileSystem::Real() is the operating system's. Returns
// errors, never throws; retries interrupted calls. Thread-safe (it keeps no state).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/File.h"

namespace ov::platform {

// What stat(2) tells of a file.
struct FileInfo {
  std::uint64_t size = 0;
  // Seconds since 1970, UTC.
  std::int64_t modified = 0;
  // The permission bits (07777).
  mode_t mode = 0;
  bool directory = false;
  bool regular = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Asked before each block of bytes that a writer of this file system's files hands to the
  // disk (each write call of a file stream, each block of WriteFile). The real file system
  // always lets it pass; a test's refuses it (a full disk) or ends the process there (a crash).
  virtual Error CheckWrite(const std::string& path, std::size_t size);

  // open(2) with `flags` (close-on-exec is added). A file that O_CREAT makes gets the
  // permission bits `mode` (less the umask); with setMode they are also set on a file that
  // already existed, as far as the owner allows (a settings file must not stay readable by
  // others because an older copy was).
  virtual Error Open(const std::string& path, int flags, mode_t mode, bool setMode, File& file);
  // One read(2) at the file's position; `got` is 0 at the end of the file.
  virtual Error Read(File& file, void* buffer, std::size_t size, std::size_t& got);
  // pread(2) until `size` bytes are read or the file ends: `got` < size only at the end (or
  // before an error, which `got` then counts up to).
  virtual Error ReadAt(File& file, void* buffer, std::size_t size, std::int64_t offset,
                       std::size_t& got);
  // write(2) of all `size` bytes at the file's position (at its end when opened O_APPEND).
  virtual Error Write(File& file, const void* data, std::size_t size);
  // pwrite(2) of all `size` bytes at `offset`.
  virtual Error WriteAt(File& file, const void* data, std::size_t size, std::int64_t offset);
  // ftruncate(2).
  virtual Error Truncate(File& file, std::int64_t length);
  // lseek(2); origin SEEK_SET, SEEK_CUR or SEEK_END; `position` is the new position.
  virtual Error Seek(File& file, std::int64_t offset, int origin, std::int64_t& position);
  // The file's length now (fstat).
  virtual Error GetLength(File& file, std::int64_t& length);
  // fstat(2) of an open file.
  virtual Error GetOpenFileInfo(File& file, FileInfo& info);
  // fsync(2) of an open file.
  virtual Error SyncFile(File& file);
  // Early write-back (sync_file_range(2), SYNC_FILE_RANGE_WRITE): the kernel starts putting a
  // range of the file's dirty pages on the disk now, without waiting for it. A large file
  // written and then synced makes the sync wait for every byte; started while the rest is
  // still being written, most of it is on the disk by the time the sync comes. Only a hint:
  // SyncFile still decides what is durable. A closed file is refused (EBADF).
  virtual Error StartWriteBack(File& file, std::int64_t offset, std::int64_t length);
  // close(2); the file is closed afterwards in any case.
  virtual Error Close(File& file);

  // Creates or empties `path` with the permission bits `mode` (also set on an existing file),
  // writes `data` in blocks of at most kWriteBlock bytes, fsyncs and closes it.
  virtual Error WriteFile(const std::string& path, const std::vector<std::uint8_t>& data,
                          mode_t mode);
  // The whole content of a file.
  virtual Error ReadFile(const std::string& path, std::vector<std::uint8_t>& data);
  // fsync of a written file, so its bytes are on disk before a rename publishes it.
  virtual Error Sync(const std::string& path);
  // fsync of a folder, so the renames and links made in it survive a power loss.
  virtual Error SyncDirectory(const std::string& path);
  // rename(2): atomically replaces an existing target.
  virtual Error Rename(const std::string& from, const std::string& to);
  // link(2): a second name for a file; refuses an existing target.
  virtual Error Link(const std::string& from, const std::string& to);
  // rename(2) that refuses an existing target (EEXIST). Where the file system has no such
  // rename, the target is checked first: racy, but only there.
  virtual Error RenameNoReplace(const std::string& from, const std::string& to);
  // unlink(2); a missing file is no error.
  virtual Error Remove(const std::string& path);
  // unlink(2); a missing file is an error too.
  virtual Error Unlink(const std::string& path);
  // mkdir(2) with `mode` (less the umask); an existing folder is no error.
  virtual Error MakeDirectory(const std::string& path, mode_t mode = 0700);
  virtual bool Exists(const std::string& path);
  // chmod(2) of the permission bits.
  virtual Error ChangeMode(const std::string& path, mode_t mode);
  // stat(2), following symbolic links.
  virtual Error GetInfo(const std::string& path, FileInfo& info);
  // The names in a folder, "." and ".." included, in the order the system gives them.
  virtual Error ListDirectory(const std::string& path, std::vector<std::string>& names);
  // The process's current folder (getcwd), without a trailing "/" except for "/" itself.
  virtual Error CurrentDirectory(std::string& path);
  // The absolute path with every symbolic link, "." and ".." resolved (realpath(3)); the
  // path must exist.
  virtual Error ResolvePath(const std::string& path, std::string& resolved);

  static constexpr std::size_t kWriteBlock = 64 * 1024;

  // The operating system's file system.
  static FileSystem& Real();
};

}  // namespace ov::platform
