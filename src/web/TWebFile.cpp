#include "web/TWebFile.h"

#include <cstdio>
#include <exception>
#include <new>

#include "foundation/TFile.h"
#include "platform/Clock.h"

namespace ov {

namespace {

std::int64_t NowSeconds() { return platform::Clock::Real().SystemSeconds(); }

}  // namespace

TWebFile::TWebFile(const TString& name, std::uint32_t offset, std::uint32_t size,
                   std::uint32_t flags)
    : m_name(name), m_offset(offset), m_flags(flags), m_size(size) {}

std::uint32_t TWebFile::GetSize() const { return m_size.load(std::memory_order_acquire); }

std::shared_ptr<const std::string> TWebFile::GetContent() const {
  std::lock_guard<std::mutex> guard(m_contentMutex);
  return m_content;
}

void TWebFile::Publish(std::shared_ptr<const std::string> content) {
  std::lock_guard<std::mutex> guard(m_contentMutex);
  m_size.store(content ? static_cast<std::uint32_t>(content->size()) : 0,
               std::memory_order_release);
  m_content = std::move(content);
}

bool TWebFile::AllocateData(std::uint32_t n) {
  try {
    Publish(std::make_shared<const std::string>(n, '\0'));
  } catch (const std::bad_alloc&) {
    return false;
  }
  Touch();
  return true;
}

bool TWebFile::SetData(const void* bytes, std::uint32_t n) {
  try {
    Publish(std::make_shared<const std::string>(static_cast<const char*>(bytes), n));
  } catch (const std::bad_alloc&) {
    return false;
  }
  Touch();
  return true;
}

void TWebFile::FreeData() { Publish(nullptr); }

bool TWebFile::ReadFileData(TFile* wwwDat, std::int64_t wwwDatLength) {
  Touch();
  const std::uint32_t size = GetSize();
  // The offset and size come from the file itself; a damaged record must not make us
  // allocate or read beyond what the file holds.
  if (static_cast<std::int64_t>(m_offset) + size > wwwDatLength) return false;
  try {
    auto bytes = std::make_shared<std::string>(size, '\0');
    if (size > 0) {
      wwwDat->Seek(m_offset, 0);
      if (wwwDat->Read(bytes->data(), size) == 0) return false;
    }
    Publish(std::move(bytes));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TWebFile::LoadFromDisk() {
  if (m_diskPath.IsEmpty()) return false;
  try {
    TFile file;
    file.DisableEncryption();
    file.Open(m_diskPath, "rb");
    const std::int64_t length = file.GetLength();
    if (length >= kMaxDiskFileSize) return true;  // served without data, as designed
    auto bytes = std::make_shared<std::string>(static_cast<size_t>(length), '\0');
    if (length > 0 && file.Read(bytes->data(), static_cast<std::uint32_t>(length)) != 1) {
      return false;
    }
    Publish(std::move(bytes));
    Touch();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TWebFile::Lock(std::chrono::milliseconds timeout) { return m_lock.try_lock_for(timeout); }

void TWebFile::Lock() { m_lock.lock(); }

void TWebFile::Unlock() { m_lock.unlock(); }

void TWebFile::Touch() { m_lastUse.store(NowSeconds(), std::memory_order_relaxed); }

TWebFile::TScopedUse::TScopedUse(TWebFile* file)
    : m_file(file != nullptr && (file->GetFlags() & kFlagLocked) != 0 ? file : nullptr) {
  if (m_file != nullptr) m_file->Lock();
  if (file != nullptr) file->Touch();
}

TWebFile::TScopedUse::~TScopedUse() {
  if (m_file != nullptr) m_file->Unlock();
}

}  // namespace ov
