#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <utility>

namespace ov::platform {

namespace {

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void CloseQuietly(int fd) {
  // close(2) must not be retried on EINTR on Linux: the descriptor is gone either way.
  (void)::close(fd);
}

Error SyncPath(const std::string& path, int flags) {
  const int fd = OpenRetrying(path, flags);
  if (fd < 0) return Error::FromErrno("open", path, errno);
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  const int error = errno;
  CloseQuietly(fd);
  if (result != 0) return Error::FromErrno("fsync", path, error);
  return Error();
}

FileInfo InfoOf(const struct stat& status) {
  FileInfo info;
  info.size = static_cast<std::uint64_t>(status.st_size);
  info.modified = static_cast<std::int64_t>(status.st_mtime);
  info.mode = status.st_mode & 07777;
  info.directory = S_ISDIR(status.st_mode);
  info.regular = S_ISREG(status.st_mode);
  return info;
}

// write(2) or, with an offset, pwrite(2) until every byte is written.
Error WriteAll(int fd, const std::string& path, const void* data, std::size_t size,
               std::int64_t offset) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n =
        offset < 0 ? ::write(fd, bytes + done, size - done)
                   : ::pwrite(fd, bytes + done, size - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::FromErrno(offset < 0 ? "write" : "pwrite", path, errno);
    }
    // A regular file takes at least one byte or says why not; anything else is a full disk.
    if (n == 0) return Error::FromErrno(offset < 0 ? "write" : "pwrite", path, ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return Error();
}

}  // namespace

File::~File() {
  if (m_descriptor >= 0) CloseQuietly(m_descriptor);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (m_descriptor >= 0) CloseQuietly(m_descriptor);
    m_descriptor = std::exchange(other.m_descriptor, -1);
    m_path = std::move(other.m_path);
  }
  return *this;
}

Error FileSystem::CheckWrite(const std::string&, std::size_t) { return Error(); }

Error FileSystem::Open(const std::string& path, int flags, mode_t mode, bool setMode,
                       File& file) {
  file = File();
  const int fd = OpenRetrying(path, flags, mode);
  if (fd < 0) return Error::FromErrno("open", path, errno);
  // Best effort, as the owner allows: the file is usable either way.
  if (setMode && (flags & O_CREAT) != 0) (void)::fchmod(fd, mode);
  file = File(fd, path);
  return Error();
}

Error FileSystem::Read(File& file, void* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  ssize_t n;
  do {
    n = ::read(file.GetDescriptor(), buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Error::FromErrno("read", file.GetPath(), errno);
  got = static_cast<std::size_t>(n);
  return Error();
}

Error FileSystem::ReadAt(File& file, void* buffer, std::size_t size, std::int64_t offset,
                         std::size_t& got) {
  got = 0;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  while (got < size) {
    const ssize_t n = ::pread(file.GetDescriptor(), bytes + got, size - got,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::FromErrno("pread", file.GetPath(), errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return Error();
}

Error FileSystem::Write(File& file, const void* data, std::size_t size) {
  return WriteAll(file.GetDescriptor(), file.GetPath(), data, size, -1);
}

Error FileSystem::WriteAt(File& file, const void* data, std::size_t size, std::int64_t offset) {
  if (offset < 0) return Error::FromErrno("pwrite", file.GetPath(), EINVAL);
  return WriteAll(file.GetDescriptor(), file.GetPath(), data, size, offset);
}

Error FileSystem::Truncate(File& file, std::int64_t length) {
  int result;
  do {
    result = ::ftruncate(file.GetDescriptor(), static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result != 0) return Error::FromErrno("ftruncate", file.GetPath(), errno);
  return Error();
}

Error FileSystem::Seek(File& file, std::int64_t offset, int origin, std::int64_t& position) {
  const off_t result = ::lseek(file.GetDescriptor(), static_cast<off_t>(offset), origin);
  if (result < 0) return Error::FromErrno("lseek", file.GetPath(), errno);
  position = static_cast<std::int64_t>(result);
  return Error();
}

Error FileSystem::GetLength(File& file, std::int64_t& length) {
  struct stat status {};
  if (::fstat(file.GetDescriptor(), &status) != 0) {
    return Error::FromErrno("fstat", file.GetPath(), errno);
  }
  length = static_cast<std::int64_t>(status.st_size);
  return Error();
}

Error FileSystem::GetOpenFileInfo(File& file, FileInfo& info) {
  struct stat status {};
  if (::fstat(file.GetDescriptor(), &status) != 0) {
    return Error::FromErrno("fstat", file.GetPath(), errno);
  }
  info = InfoOf(status);
  return Error();
}

Error FileSystem::SyncFile(File& file) {
  int result;
  do {
    result = ::fsync(file.GetDescriptor());
  } while (result != 0 && errno == EINTR);
  if (result != 0) return Error::FromErrno("fsync", file.GetPath(), errno);
  return Error();
}

Error FileSystem::StartWriteBack(File& file, std::int64_t offset, std::int64_t length) {
  if (!file.IsOpen()) return Error::FromErrno("sync_file_range", file.GetPath(), EBADF);
  int result;
  do {
    result = ::sync_file_range(file.GetDescriptor(), static_cast<off64_t>(offset),
                               static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return Error::FromErrno("sync_file_range", file.GetPath(), errno);
  return Error();
}

Error FileSystem::Close(File& file) {
  if (!file.IsOpen()) return Error();
  // close(2) must not be retried on EINTR on Linux: the descriptor is gone either way.
  if (::close(file.Release()) != 0 && errno != EINTR) {
    return Error::FromErrno("close", file.GetPath(), errno);
  }
  return Error();
}

Error FileSystem::WriteFile(const std::string& path, const std::vector<std::uint8_t>& data,
                            mode_t mode) {
  const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) return Error::FromErrno("open", path, errno);
  // An existing file keeps its old bits through O_CREAT; settings files must not.
  if (::fchmod(fd, mode) != 0) {
    const int error = errno;
    CloseQuietly(fd);
    return Error::FromErrno("fchmod", path, error);
  }
  std::size_t done = 0;
  while (done < data.size()) {
    const std::size_t block = std::min(kWriteBlock, data.size() - done);
    if (Error e = CheckWrite(path, block)) {
      CloseQuietly(fd);
      return e;
    }
    if (Error e = WriteAll(fd, path, data.data() + done, block, -1)) {
      CloseQuietly(fd);
      return e;
    }
    done += block;
  }
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    CloseQuietly(fd);
    return Error::FromErrno("fsync", path, error);
  }
  if (::close(fd) != 0 && errno != EINTR) return Error::FromErrno("close", path, errno);
  return Error();
}

Error FileSystem::ReadFile(const std::string& path, std::vector<std::uint8_t>& data) {
  data.clear();
  const int fd = OpenRetrying(path, O_RDONLY);
  if (fd < 0) return Error::FromErrno("open", path, errno);
  // Read straight into a block of the file's size: a settings file of a large model is over
  // 100 MiB, and growing the vector piece by piece copied it several times.
  struct stat status;
  std::size_t expected = 0;
  if (::fstat(fd, &status) == 0 && status.st_size > 0) {
    expected = static_cast<std::size_t>(status.st_size);
  }
  std::size_t done = 0;
  // One byte more than the file holds, so that the read which finds the end needs no growth.
  data.resize(std::max(expected + 1, kWriteBlock));
  for (;;) {
    // A file that grew since the fstat is read whole too.
    if (done == data.size()) data.resize(data.size() + kWriteBlock);
    const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      CloseQuietly(fd);
      data.clear();
      return Error::FromErrno("read", path, error);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  data.resize(done);
  CloseQuietly(fd);
  return Error();
}

Error FileSystem::Sync(const std::string& path) { return SyncPath(path, O_RDONLY); }

Error FileSystem::SyncDirectory(const std::string& path) {
  return SyncPath(path.empty() ? std::string(".") : path, O_RDONLY | O_DIRECTORY);
}

Error FileSystem::Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return Error::FromErrno("rename", from + " " + to, errno);
  }
  return Error();
}

Error FileSystem::Link(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) {
    return Error::FromErrno("link", from + " " + to, errno);
  }
  return Error();
}

Error FileSystem::Remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return Error::FromErrno("unlink", path, errno);
  }
  return Error();
}

Error FileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  int result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (result != 0 && errno == EINVAL) {
    if (Exists(to)) return Error::FromErrno("rename", from + " " + to, EEXIST);
    result = ::rename(from.c_str(), to.c_str());
  }
  if (result != 0) return Error::FromErrno("rename", from + " " + to, errno);
  return Error();
}

Error FileSystem::Unlink(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return Error::FromErrno("unlink", path, errno);
  return Error();
}

Error FileSystem::MakeDirectory(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
    return Error::FromErrno("mkdir", path, errno);
  }
  return Error();
}

bool FileSystem::Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

Error FileSystem::ChangeMode(const std::string& path, mode_t mode) {
  if (::chmod(path.c_str(), mode) != 0) return Error::FromErrno("chmod", path, errno);
  return Error();
}

Error FileSystem::GetInfo(const std::string& path, FileInfo& info) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return Error::FromErrno("stat", path, errno);
  info = InfoOf(status);
  return Error();
}

Error FileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return Error::FromErrno("opendir", path, errno);
  errno = 0;
  while (const dirent* entry = ::readdir(directory)) names.emplace_back(entry->d_name);
  const int error = errno;
  ::closedir(directory);
  if (error != 0) return Error::FromErrno("readdir", path, error);
  return Error();
}

Error FileSystem::ResolvePath(const std::string& path, std::string& resolved) {
  char* result = ::realpath(path.c_str(), nullptr);
  if (result == nullptr) return Error::FromErrno("realpath", path, errno);
  resolved.assign(result);
  std::free(result);
  return Error();
}

Error FileSystem::CurrentDirectory(std::string& path) {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      path.assign(buffer.c_str());
      return Error();
    }
    if (errno != ERANGE) return Error::FromErrno("getcwd", "", errno);
    buffer.resize(buffer.size() * 2);
  }
}

FileSystem& FileSystem::Real() {
  static FileSystem real;
  return real;
}

}  // namespace ov::platform
