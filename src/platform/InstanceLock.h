// The single-instance lock of the server (in place of a named global mutex): an exclusive
// advisory lock (flock) on a file, held while the object lives. The kernel drops it when the
// process ends in any way, so a killed server never blocks the next start. One owner; not
// thread-safe.
#pragma once

#include <string>

#include "platform/Error.h"

namespace ov::platform {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Opens (creating when needed, mode 0644) the file and takes the lock without waiting;
  // on success the file then holds this process's id. The error code is EWOULDBLOCK when
  // another process holds the lock.
  Error Acquire(const std::string& path);
  void Release();
  bool IsHeld() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

}  // namespace ov::platform
