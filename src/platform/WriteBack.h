// Early write-back of a file being written: asks the kernel to start putting a range of the
// file's dirty pages on the disk now, without waiting for it. A large file written and then
// synced makes the sync wait for every byte; started while the rest is still being written,
// most of it is on the disk by the time the sync comes. Only a hint: the sync still decides
// what is durable.
#pragma once

#include <cstdint>

#include "platform/Error.h"
#include "platform/File.h"

namespace ov::platform {

Error StartWriteBack(File& file, std::int64_t offset, std::int64_t length);

}  // namespace ov::platform
