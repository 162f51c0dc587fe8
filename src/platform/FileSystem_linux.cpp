#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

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

}  // namespace

Error FileSystem::CheckWrite(const std::string&, std::size_t) { return Error(); }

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
    std::size_t blockDone = 0;
    while (blockDone < block) {
      const ssize_t n = ::write(fd, data.data() + done + blockDone, block - blockDone);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        CloseQuietly(fd);
        return Error::FromErrno("write", path, error);
      }
      blockDone += static_cast<std::size_t>(n);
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

Error FileSystem::MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return Error::FromErrno("mkdir", path, errno);
  }
  return Error();
}

bool FileSystem::Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

FileSystem& FileSystem::Real() {
  static FileSystem real;
  return real;
}

}  // namespace ov::platform
