// The file operations that keep the settings file safe on disk: durable whole-file writes,
// fsync of files and folders, atomic renames, hard links and removals. The methods are virtual
// so that a test can hand the settings save a file system that fails or stops at a chosen
// operation; FileSystem::Real() is the operating system's. Returns errors, never throws.
// Thread-safe (it keeps no state).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace ov::platform {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Asked before each block of bytes that a writer of this file system's files hands to the
  // disk (the settings streams and WriteFile). The real file system always lets it pass; a
  // test's refuses it (a full disk) or ends the process there (a crash).
  virtual Error CheckWrite(const std::string& path, std::size_t size);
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
  // unlink(2); a missing file is no error.
  virtual Error Remove(const std::string& path);
  // mkdir(2) with mode 0700; an existing folder is no error.
  virtual Error MakeDirectory(const std::string& path);
  virtual bool Exists(const std::string& path);

  static constexpr std::size_t kWriteBlock = 64 * 1024;

  // The operating system's file system.
  static FileSystem& Real();
};

}  // namespace ov::platform
